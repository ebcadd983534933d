#pragma once

#include "tbusyscope.h"
#include "twzarchivestate.h"
#include "twzcmb.h"

#include <QMainWindow>

#include <functional>
#include <memory>
#include <utility>

class TDesktopSeam;
class QActionGroup;
class QMenu;
class QMimeData;
class TEntryBrowser;
class TEditController;
class TEntryListModel;
class TExtractionController;
class TMessageBar;
class TPreviewController;
class TPreviewPane;
class TRecentFilesMenu;
class TViewerSettings;
namespace Ui {
class frmMain;
}

// The main window: opens an index, lists its entry names, and holds the
// actions that work on the selected entries. It wires the browsing of the
// list, the preview and the extraction runs together and owns the archive.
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

    TEntryListModel *EntryModel() const;
    TPreviewPane *PreviewPane() const;

    // What a drag of the selected entries carries (see
    // TExtractionController::DragOutData).
    std::unique_ptr<QMimeData> DragOutData();

protected:
    void closeEvent(QCloseEvent *Event) override;
    void dragEnterEvent(QDragEnterEvent *Event) override;
    void dropEvent(QDropEvent *Event) override;
    void changeEvent(QEvent *Event) override;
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
    void actView_PreviewExecute(bool On);
    void actView_EncodingExecute(QAction *Chosen);
    void actView_LanguageExecute(QAction *Chosen);
    void lvFilesDragOut();
    void RecentFileChosen(const QString &FileName);
    void actFile_NewExecute();
    void actFile_SaveExecute();
    void actFile_SaveAsExecute();
    void actFile_SaveCompactedExecute();
    void actEdit_AddExecute();
    void actEdit_AddFolderExecute();
    void actEdit_ReplaceExecute();
    void actEdit_DeleteExecute();
    void actEdit_RenameExecute();

    // The changed archive on show, with Selected selected (see TEditController).
    void ShowChanged(std::unique_ptr<TwzCMB> Archive, const QList<qsizetype> &Selected,
                     qsizetype Current);
    // A name edited in the folder tree: Entries renamed to Names as one
    // change; Folder and NewFolder the renamed folder's prefixes, or empty.
    void TreeRenameAsked(const QList<qsizetype> &Entries, const QStringList &Names,
                         const QString &Folder, const QString &NewFolder);
    // The archive as saved at IndexFile; empty: a new, empty one.
    void ShowSaved(const QString &IndexFile);
    // The index file, "*" before it while there are changes.
    void UpdateCaption();
    // Save, Save As and the entry edits enabled as the archive and the
    // selection allow.
    void UpdateEditActions();
    // Asks about unsaved changes before the archive shown gives way; false
    // when it is to stay.
    bool MayLeave();
    // The selected entries, by index, in list order; a folder's entries for it.
    QList<qsizetype> SelectedEntries() const;
    // Where the file dialogs of changing start: the folder of the index.
    QString EditDialogStart() const;

    void RestoreSettings();
    // Ctrl+W, and Ctrl+Q as elsewhere on this desktop.
    void SetExitShortcuts();
    // The texts that are not in the form, in the language now spoken.
    void Retranslate();
    // NewIndex: an index opened (by any way), shown whole; otherwise the
    // one on show read again.
    void LoadIndex(const QString &FileName, bool NewIndex = true);
    // Where the Open dialog starts: the index on show, else the last used.
    QString OpenDialogStart() const;
    // The open index read again with the chosen encoding, keeping selected
    // the entries whose names read the same.
    void ReloadIndex();
    // Runs an action body; an error it raises goes to the error display so
    // that no exception reaches Qt's event loop.
    void Guarded(const std::function<void()> &Body);

    std::unique_ptr<Ui::frmMain> ui;
    TDesktopSeam &FSeam;
    std::unique_ptr<TViewerSettings> FSettings;
    // Long work is running: actions wait, a close request stops the work.
    TBusyScope::TState FBusy;
    TEntryBrowser *FBrowser = nullptr;
    // While a folder renamed in the tree is shown: its old and new prefix.
    std::pair<QString, QString> FRenamedFolder;
    TPreviewController *FPreview = nullptr;
    // Above the list: what is wrong with the archive shown, and with the
    // settings file (said once at start).
    TMessageBar *FArchiveBar = nullptr;
    // What the bar says of the archive shown, kept to say it again in another language.
    TwzArchiveState FArchiveState;
    TMessageBar *FSettingsBar = nullptr;
    std::unique_ptr<TExtractionController> FExtraction;
    std::unique_ptr<TEditController> FEdit;
    QMenu *FpmMain = nullptr;
    TRecentFilesMenu *FmmmiRecent = nullptr;
    QActionGroup *FEncodings = nullptr;
    QActionGroup *FLanguages = nullptr;
    TwzEncoding FIndexEncoding = TwzEncoding::Auto;
    QString FIndexFileName; // the index on show; empty before the first
    QString FPendingIndex;  // to open once the window is on screen
    std::unique_ptr<TwzCMB> FArchive;
    QString FLastOpenPath;
};
