#pragma once

#include "tbusyscope.h"
#include "twzeditjob.h"

#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <sys/types.h>

class QWidget;
class TDesktopSeam;
class TwzCMB;

// Changing the archive shown in the window: add, replace, delete and
// rename by way of the core's edit job, kept in memory until a save. The
// window shows the archive as it will be saved (an archive made from the
// job's rows, handed over through ShowChanged), so that every view of it
// shows the change. The job is made on the first change, from the index on
// show; until then an open archive costs nothing more.
//
// Saving runs on a thread of its own while the window shows progress and
// 中止; the job's refusals come back as boxes: unreadable entries are left
// out only with consent, a change on disk offers a new archive instead.
class TEditController : public QObject
{
    Q_OBJECT

public:
    // Shows Archive in the window with Selected (its entries) selected and
    // Current the current one (-1: none).
    using TShowChanged = std::function<void(std::unique_ptr<TwzCMB> Archive,
                                            const QList<qsizetype> &Selected, qsizetype Current)>;
    // Opens IndexFile as it was just saved; empty: shows a new, empty archive.
    using TShowSaved = std::function<void(const QString &IndexFile)>;

    TEditController(QWidget &Window, TDesktopSeam &Seam, TBusyScope::TState &Busy,
                    TShowChanged ShowChanged, TShowSaved ShowSaved);
    ~TEditController() override;

    // IndexFile was opened with Encoding (or read again): changes start
    // from it, none made.
    void Opened(const QString &IndexFile, TwzEncoding Encoding);
    bool HasChanges() const { return FJob && FJob->HasChanges(); }
    // A new archive, not yet saved anywhere.
    bool IsNew() const { return FJob && FJob->IndexFile().isEmpty(); }

    // Before the archive shown goes (another opened, the window closed):
    // asks 保存 / 保存しない / キャンセル when there are changes. False when it
    // is to stay: cancelled, or the save did not succeed.
    bool MayDiscard(const TwzCMB &Shown, const QString &Caption);

    // An empty archive to add files to and save as.
    void New();
    // Asks for files, or a folder, and puts them into Folder ("img\\", or
    // empty for the top).
    void AddFiles(const TwzCMB &Shown, const QString &Folder, const QString &Start);
    void AddFolder(const TwzCMB &Shown, const QString &Folder, const QString &Start);
    // Files and folders given by path (a drop), into Folder.
    void AddPaths(const TwzCMB &Shown, const QStringList &Paths, const QString &Folder);
    // Asks for the file whose bytes Entry gets.
    void Replace(const TwzCMB &Shown, qsizetype Entry, const QString &Start);
    void Delete(const TwzCMB &Shown, const QList<qsizetype> &Entries);
    // Refused names are refused with the reason; the list shows the name
    // the archive has.
    // Says that Old was not renamed to Name, and Why.
    void RefuseRename(const QString &Old, const QString &Name, const QString &Why);
    void Rename(const TwzCMB &Shown, qsizetype Entry, const QString &Name);
    // Entries renamed to Names as one change and one showing: all of them,
    // or, when any new name is refused, none, with the box naming it and
    // why. Folder (empty: none) names the folder renamed, for the box.
    void Rename(const TwzCMB &Shown, const QList<qsizetype> &Entries, const QStringList &Names,
                const QString &Folder = QString());

    // Save (Compact: 最適化して保存), and 名前を付けて保存; true when saved.
    bool Save(const TwzCMB &Shown, bool Compact);
    bool SaveAs(const TwzCMB &Shown, const QString &Start);

    // Entries whose bytes are not saved yet cannot be written out from the
    // data file: a box names them and true is returned.
    bool RefuseUnsaved(const TwzCMB &Shown, const QList<qsizetype> &Entries);

signals:
    // There are changes now, or none: the caption and the actions follow.
    void ChangesChanged();

private:
    // The job for the archive shown, loaded on the first change; null after
    // a box has said why there is none, while other work runs, or when the
    // user stopped the load (Stopped, when given, tells).
    TwzEditJob *Job(const TwzCMB &Shown, bool *Stopped = nullptr);
    // Shows the job's rows with Selected selected.
    void ShowRows(const TwzCMB &Shown, const QList<qsizetype> &Selected, qsizetype Current);
    // How far work on the other thread has got, for the progress display.
    struct TDone
    {
        qint64 Items = 0;
        qint64 Count = -1; // items in all; -1: not known yet
        qint64 Bytes = 0;
    };
    // Runs Work on a thread of its own while the window shows progress as
    // Poll gives it; a stop (or a close of the window) calls Stop. What
    // Work throws is thrown here. Label, when given, says what the work is
    // in place of the counts, and Item what it works on.
    void RunWork(qint64 Items, qint64 Bytes, const std::function<void()> &Work,
                 const std::function<TDone()> &Poll, const std::function<void()> &Stop,
                 const QString &Label = {}, const QString &Item = {});
    // Runs Work (a save) that way; a stop asks the job to stop.
    TwzEditJob::TwzStatus
    RunSave(qint64 Items, qint64 Bytes,
            const std::function<TwzEditJob::TwzStatus(const TwzEditJob::TwzProgress &)> &Work);
    // What follows a save: the saved archive shown, or the refusal's boxes.
    // Retry is asked again with consent to drop unreadable entries.
    bool Saved(TwzEditJob::TwzStatus Status, const QString &Target, bool &Retry);
    void ShowProblems(const QString &Text, const QList<TwzPackNotice> &Problems);

    struct TStamp
    {
        dev_t Device = 0;
        ino_t Inode = 0;
        qint64 Size = -1;
        qint64 ModifiedNs = 0;
        bool operator==(const TStamp &) const = default;
    };
    static TStamp StampOf(const QString &Path);

    QWidget &FWindow;
    TDesktopSeam &FSeam;
    TBusyScope::TState &FBusy;
    TShowChanged FShowChanged;
    TShowSaved FShowSaved;
    std::unique_ptr<TwzEditJob> FJob;
    QString FIndexFile; // the index opened; empty: none, or a new archive
    TwzEncoding FEncoding = TwzEncoding::Auto;
    TStamp FOpenedStamp; // the index as it was when it was shown
};
