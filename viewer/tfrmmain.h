#pragma once

#include "twzcmb.h"

#include <QMainWindow>

#include <functional>
#include <memory>

class TDesktopSeam;
class TProgressReporter;
class QLabel;
class QMenu;
class QTemporaryDir;
class TEntryListModel;
class TFilterEdit;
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
    // The captions of the selected items in list order.
    QStringList SelectedCaptions() const;
    // The first selected row in list order, or -1.
    int FirstSelectedRow() const;
    void WriteOut(const QString &Folder, const QStringList &Captions);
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
