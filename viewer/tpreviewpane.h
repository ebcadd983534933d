#pragma once

#include "tpreviewcontent.h"
#include "twzentryreader.h"

#include <QThreadPool>
#include <QTimer>
#include <QWidget>

#include <atomic>
#include <functional>
#include <memory>
#include <optional>

class TwzCMB;
namespace Ui {
class frmPreviewPane;
}

// Shows one entry of the archive beside the list: a picture, text in a
// chosen encoding, or a hex dump; or why the entry cannot be read. Reading
// and decoding run on worker threads. Another entry asked for shows its
// name and 読み込み中… at once, never what the last one showed; a load no
// longer wanted is told to stop and its result is dropped. The new load
// starts beside a stopping one; a request made while two run waits, and
// only the newest waits, so moving through a long list costs the window a
// few calls per step.
class TPreviewPane : public QWidget
{
    Q_OBJECT

public:
    // Reads and decodes an entry; asks Stop as it goes and returns kind
    // None once that says so. Runs on a worker thread.
    using TLoader =
        std::function<TPreviewContent(const TwzEntryRange &Range, TPreviewEncoding Encoding,
                                      QSize Box, const std::function<bool()> &Stop)>;

    explicit TPreviewPane(QWidget *Parent = nullptr);
    ~TPreviewPane() override;

    // The archive whose entries are shown; call again after it reloads. Clears
    // the pane. Null: nothing to show.
    void SetArchive(const TwzCMB *Archive);
    // Shows entry Index of the archive (-1 clears). The entry shown already
    // is not read again.
    void ShowEntry(int Index);
    void Clear();
    // Reads the current entry again, for a file that may have changed.
    void Reload();

    int CurrentEntry() const { return FIndex; }
    TPreviewEncoding Encoding() const { return FEncoding; }
    void SetEncoding(TPreviewEncoding Encoding);

    // How entries are read: TPreviewDecoder::Load unless a test puts
    // another in.
    void SetLoader(TLoader Loader) { FLoader = std::move(Loader); }

    // What is on screen now.
    const TPreviewContent &Content() const { return FContent; }
    // The tag of the newest request; a result carrying another one is stale.
    quint64 RequestSequence() const { return FSequence; }
    // Shows a finished load unless a newer request was made since; false
    // when the result was dropped.
    bool Apply(quint64 Sequence, int Index, const TPreviewContent &Content);

signals:
    // A result for entry Index is on screen.
    void Shown(int Index);
    // The user picked an encoding in the pane's box; the keyboard can go
    // back to wherever the entries are chosen.
    void EncodingPicked();

protected:
    void resizeEvent(QResizeEvent *Event) override;
    void changeEvent(QEvent *Event) override;

private:
    struct TRequest
    {
        quint64 Sequence = 0;
        int Index = -1;
        TwzEntryRange Range;
        TPreviewEncoding Encoding = TPreviewEncoding::Auto;
        QSize Box;
    };

    void Request(int Index);
    void StartPending();
    void Finished(quint64 Sequence, int Index, const TPreviewContent &Content);
    void ShowContent(int Index);
    void EncodingChosen();
    // The encodings' names and what is said about the entry shown, in the
    // language now spoken.
    void Retranslate();
    void ImageBoxChanged();
    // The picture area in device pixels.
    QSize ImageBox() const;

    std::unique_ptr<Ui::frmPreviewPane> ui;
    const TwzCMB *FArchive = nullptr;
    int FIndex = -1;
    TPreviewEncoding FEncoding = TPreviewEncoding::Auto;
    TPreviewContent FContent;

    quint64 FSequence = 0;
    // The newest sequence, for the worker to give up a load no longer wanted.
    std::shared_ptr<std::atomic<quint64>> FNewest;
    std::optional<TRequest> FPending;
    int FRunning = 0; // loads on the workers, a stopping one included
    TLoader FLoader;
    QThreadPool FPool;
    // A grown pane shows a picture again at its new size, once resizing rests.
    QTimer FResizeTimer;
};
