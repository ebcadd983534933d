#pragma once

#include "twzcmb.h"

#include <QMainWindow>

#include <functional>
#include <memory>

class TDesktopSeam;
class TProgressReporter;
class QActionGroup;
class QLabel;
class QMenu;
class QMimeData;
class QSplitter;
class QTemporaryDir;
class TEntryListModel;
class TFilterEdit;
class TPreviewPane;
class TViewerSettings;
namespace Ui {
class frmMain;
}

// The main window: opens an index, lists its entry names, and holds the
// actions that work on the selected entries.
class TfrmMain : public QMainWindow
{
    Q_OBJECT

public:
    explicit TfrmMain(TDesktopSeam &Seam, QWidget *Parent = nullptr);
    ~TfrmMain() override;

    // Opens an index as the Open action does after its dialog: errors go to
    // the error display and leave list, caption and archive as they were.
    // True when the index was loaded.
    bool OpenIndexFile(const QString &FileName);
    // The same once the window is on screen, so that an error box is
    // centred on the window rather than on wherever it had not yet appeared.
    void OpenIndexFileWhenShown(const QString &FileName);

    // The archive behind the list; null once the window has closed.
    const TwzCMB *Archive() const { return FArchive.get(); }

    TEntryListModel *EntryModel() const { return FModel; }
    TPreviewPane *PreviewPane() const { return FPreview; }

    // What a drag of the selected entries carries: they are written, as a
    // write-out writes, into a fresh folder of this run, and its top-level
    // items (files, and the first folder of names in folders) are offered as
    // URLs. Null when nothing was written or the work was stopped; failures
    // are reported as a write-out reports them.
    std::unique_ptr<QMimeData> DragOutData();

protected:
    void closeEvent(QCloseEvent *Event) override;
    void dragEnterEvent(QDragEnterEvent *Event) override;
    void dropEvent(QDropEvent *Event) override;
    bool eventFilter(QObject *Watched, QEvent *Event) override;

private:
    void FormCreate();
    void FormClose();
    void actFile_OpenExecute();
    void actFile_ExitExecute();
    void actSelectAllExecute();
    void actFile_AppOpenExecute();
    void actFile_WriteOutExecute();
    void actHelp_AboutExecute();
    void lvFilesDblClick();
    void lvFilesSelectItem();
    void lvFilesContextMenu(const QPoint &Pos);
    void lvFilesColumnClick(int Section);
    void actView_DetailsExecute(bool On);
    void actView_FilterExecute();
    void actView_IndexOrderExecute();
    void actView_PreviewExecute(bool On);
    void actView_EncodingExecute(QAction *Chosen);
    void lvFilesCurrentChanged();
    void lvFilesDragOut();
    void edFilterChange(const QString &Text);
    void edFilterDismiss();

    // Rebuilds the list with Change, keeping selected what stays shown.
    void KeepSelection(const std::function<void()> &Change);
    void UpdateStatus();
    void UpdateRecentMenu();
    void RestoreSettings();
    // What the status bar says about a freshly loaded archive, if anything.
    QString ArchiveNotice(const TwzCMB &Archive) const;

    void LoadIndex(const QString &FileName);
    // The open index read again with the chosen encoding, keeping selected
    // the entries whose names read the same.
    void ReloadIndex();
    // The pane shows the list's current entry, while it is shown.
    void ShowCurrentEntry();
    // The captions of the selected items in list order.
    QStringList SelectedCaptions() const;
    // The first selected row in list order, or -1.
    int FirstSelectedRow() const;
    // False when it was stopped. ReportInStatusBar: say in the status bar how
    // it went (not for a drag, whose folder the user never chose).
    bool WriteOut(const QString &Folder, const QStringList &Captions,
                  bool ReportInStatusBar = true);
    void OpenWithApplication(const QString &Caption);
    // The private folder of this run's temporary copies, made on first use.
    QString TempDir();
    void RemoveTempCopy();
    // Where a message shown during long work belongs.
    QWidget *MessageOwner(const TProgressReporter &Progress);
    // Runs an action body; an error it raises goes to the error display so
    // that no exception reaches Qt's event loop.
    void Guarded(const std::function<void()> &Body);

    std::unique_ptr<Ui::frmMain> ui;
    TDesktopSeam &FSeam;
    TEntryListModel *FModel = nullptr;
    QMenu *FpmMain = nullptr;
    QMenu *FmmmiRecent = nullptr;
    TFilterEdit *FedFilter = nullptr;
    QLabel *FlblStatus = nullptr;
    QLabel *FlblNotice = nullptr;
    QSplitter *FSplitter = nullptr;
    TPreviewPane *FPreview = nullptr;
    QActionGroup *FEncodings = nullptr;
    TwzEncoding FIndexEncoding = TwzEncoding::Auto;
    std::unique_ptr<TViewerSettings> FSettings;
    QString FIndexFileName; // the index on show; empty before the first
    QString FPendingIndex;  // to open once the window is on screen
    std::unique_ptr<TwzCMB> FArchive;
    QString FLastOpenPath;
    // The temporary copy handed to an application: FTempDir/FTempFileName.
    std::unique_ptr<QTemporaryDir> FTempDir;
    QString FTempFileName;
    // Long work is running: actions wait, a close request stops the work.
    bool FBusy = false;
    bool FCloseRequested = false;
};
