#include "tfrmmain.h"

#include "tdesktopseam.h"
#include "teditcontroller.h"
#include "tentrybrowser.h"
#include "tentrylistmodel.h"
#include "tentrytreemodel.h"
#include "textractioncontroller.h"
#include "tfiletreeview.h"
#include "tfrmabout.h"
#include "tindexdrop.h"
#include "tlanguage.h"
#include "tmessagebar.h"
#include "tpreviewcontroller.h"
#include "tpreviewpane.h"
#include "trecentfilesmenu.h"
#include "tviewersettings.h"
#include "twzapplication.h"
#include "twzarchivestate.h"
#include "ui_main.h"

#include <QActionGroup>
#include <QApplication>
#include <QCloseEvent>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileInfo>
#include <QGuiApplication>
#include <QMenu>
#include <QMimeData>
#include <QScopeGuard>
#include <QStatusBar>
#include <QTimer>
#include <QWindow>

#include <algorithm>
#include <new>

TfrmMain::TfrmMain(TDesktopSeam &Seam, QWidget *Parent)
    : QMainWindow(Parent), ui(std::make_unique<Ui::frmMain>()), FSeam(Seam),
      FSettings(std::make_unique<TViewerSettings>())
{
    // The form is made in the language chosen, with the font that goes with it.
    TLanguage::Apply(FSettings->Language());
    ui->setupUi(this);
    setWindowIcon(TwzApplication::Icon());
    setAcceptDrops(true);

    FBrowser = new TEntryBrowser(*ui->lvFiles, *ui->tbFilter, *ui->sbMain, *FSettings, FBusy, this);
    // Entries pulled out of the list become files where they are dropped.
    ui->lvFiles->setDragEnabled(true);
    ui->lvFiles->setDragDropMode(QAbstractItemView::DragOnly);
    FPreview = new TPreviewController(*ui->layMain, *FBrowser->Area(), *FSettings, this);
    FExtraction = std::make_unique<TExtractionController>(*this, FSeam, FBusy);
    FEdit = std::make_unique<TEditController>(
        *this, FSeam, FBusy,
        [this](std::unique_ptr<TwzCMB> Archive, const QList<qsizetype> &Selected,
               qsizetype Current) { ShowChanged(std::move(Archive), Selected, Current); },
        [this](const QString &IndexFile) { ShowSaved(IndexFile); });
    FSettingsBar = new TMessageBar(ui->centralWidget);
    FSettingsBar->setObjectName(QStringLiteral("barSettings"));
    FArchiveBar = new TMessageBar(ui->centralWidget);
    FArchiveBar->setObjectName(QStringLiteral("barArchive"));
    ui->layMain->insertWidget(0, FArchiveBar);
    ui->layMain->insertWidget(0, FSettingsBar);

    FEncodings = new QActionGroup(this);
    FEncodings->setExclusive(true);
    ui->actView_EncodingAuto->setData(int(TwzEncoding::Auto));
    ui->actView_EncodingShiftJis->setData(int(TwzEncoding::Cp932));
    ui->actView_EncodingUtf8->setData(int(TwzEncoding::Utf8));
    for (QAction *item :
         {ui->actView_EncodingAuto, ui->actView_EncodingShiftJis, ui->actView_EncodingUtf8})
        FEncodings->addAction(item);

    FLanguages = new QActionGroup(this);
    FLanguages->setExclusive(true);
    ui->actView_LanguageAuto->setData(int(TLanguage::TChoice::Automatic));
    ui->actView_LanguageEnglish->setData(int(TLanguage::TChoice::English));
    ui->actView_LanguageJapanese->setData(int(TLanguage::TChoice::Japanese));
    for (QAction *item :
         {ui->actView_LanguageAuto, ui->actView_LanguageEnglish, ui->actView_LanguageJapanese})
        FLanguages->addAction(item);

    SetExitShortcuts();
    // The shortcuts work anywhere in the window, also for the actions that
    // only the context menu shows.
    addActions({ui->actFile_New, ui->actFile_Save, ui->actFile_SaveAs, ui->actEdit_Add,
                ui->actEdit_Delete, ui->actEdit_Rename, ui->actFile_Open, ui->actFile_Exit,
                ui->actSelectAll, ui->actFile_AppOpen, ui->actFile_WriteOut, ui->actHelp_About,
                ui->actView_Details, ui->actView_Filter, ui->actView_IndexOrder,
                ui->actView_Preview, ui->actView_FolderTree});

    FmmmiRecent = new TRecentFilesMenu(this);
    const QList<QAction *> fileItems = ui->mmmiFile->actions();
    const qsizetype afterOpen = fileItems.indexOf(ui->actFile_Open) + 1;
    ui->mmmiFile->insertMenu(fileItems.value(afterOpen), FmmmiRecent);

    FpmMain = new QMenu(this);
    FpmMain->setObjectName(QStringLiteral("pmMain"));
    FpmMain->addActions({ui->actSelectAll, ui->actFile_AppOpen, ui->actFile_WriteOut});
    FpmMain->addSeparator();
    FpmMain->addActions({ui->actEdit_Replace, ui->actEdit_Delete, ui->actEdit_Rename});

    connect(ui->actFile_Open, &QAction::triggered, this, &TfrmMain::actFile_OpenExecute);
    connect(ui->actFile_New, &QAction::triggered, this, &TfrmMain::actFile_NewExecute);
    connect(ui->actFile_Save, &QAction::triggered, this, &TfrmMain::actFile_SaveExecute);
    connect(ui->actFile_SaveAs, &QAction::triggered, this, &TfrmMain::actFile_SaveAsExecute);
    connect(ui->actFile_SaveCompacted, &QAction::triggered, this,
            &TfrmMain::actFile_SaveCompactedExecute);
    connect(ui->actEdit_Add, &QAction::triggered, this, &TfrmMain::actEdit_AddExecute);
    connect(ui->actEdit_AddFolder, &QAction::triggered, this, &TfrmMain::actEdit_AddFolderExecute);
    connect(ui->actEdit_Replace, &QAction::triggered, this, &TfrmMain::actEdit_ReplaceExecute);
    connect(ui->actEdit_Delete, &QAction::triggered, this, &TfrmMain::actEdit_DeleteExecute);
    connect(ui->actEdit_Rename, &QAction::triggered, this, &TfrmMain::actEdit_RenameExecute);
    connect(FEdit.get(), &TEditController::ChangesChanged, this, [this] {
        UpdateCaption();
        UpdateEditActions();
    });
    // After the editor has closed: a refusal's box is not shown from inside it.
    connect(
        FBrowser->Model(), &TEntryListModel::RenameAsked, this,
        [this](qsizetype Entry, const QString &Name) {
            Guarded([&] {
                if (FArchive)
                    FEdit->Rename(*FArchive, Entry, Name);
            });
        },
        Qt::QueuedConnection);
    connect(FBrowser->TreeModel(), &TEntryTreeModel::RenameAsked, this, &TfrmMain::TreeRenameAsked,
            Qt::QueuedConnection);
    connect(FBrowser->TreeModel(), &TEntryTreeModel::RenameRefused, FEdit.get(),
            &TEditController::RefuseRename, Qt::QueuedConnection);
    connect(ui->actFile_Exit, &QAction::triggered, this, &TfrmMain::actFile_ExitExecute);
    connect(ui->actSelectAll, &QAction::triggered, this, &TfrmMain::actSelectAllExecute);
    connect(ui->actFile_AppOpen, &QAction::triggered, this, &TfrmMain::actFile_AppOpenExecute);
    connect(ui->actFile_WriteOut, &QAction::triggered, this, &TfrmMain::actFile_WriteOutExecute);
    connect(ui->actHelp_About, &QAction::triggered, this, &TfrmMain::actHelp_AboutExecute);
    connect(ui->lvFiles, &TFileListView::DblClick, this, &TfrmMain::lvFilesDblClick);
    connect(ui->lvFiles, &QWidget::customContextMenuRequested, this, &TfrmMain::lvFilesContextMenu);
    connect(FBrowser->TreeView(), &TFileTreeView::DblClick, this, &TfrmMain::lvFilesDblClick);
    connect(FBrowser->TreeView(), &QWidget::customContextMenuRequested, this,
            &TfrmMain::lvFilesContextMenu);
    connect(FBrowser->TreeView(), &TFileTreeView::DragOut, this, &TfrmMain::lvFilesDragOut);
    // Also after a reset, which drops the selection without a selectionChanged signal.
    connect(FBrowser, &TEntryBrowser::SelectionChanged, this, &TfrmMain::lvFilesSelectItem);
    connect(ui->actView_FolderTree, &QAction::toggled, FBrowser, &TEntryBrowser::SetFolderTree);
    connect(ui->actView_Details, &QAction::toggled, FBrowser, &TEntryBrowser::SetDetails);
    connect(ui->actView_Filter, &QAction::triggered, FBrowser, &TEntryBrowser::ShowFilter);
    connect(ui->actView_IndexOrder, &QAction::triggered, FBrowser, &TEntryBrowser::SortByIndex);
    connect(ui->actView_Preview, &QAction::toggled, this, &TfrmMain::actView_PreviewExecute);
    connect(FEncodings, &QActionGroup::triggered, this, &TfrmMain::actView_EncodingExecute);
    connect(FLanguages, &QActionGroup::triggered, this, &TfrmMain::actView_LanguageExecute);
    connect(FBrowser, &TEntryBrowser::CurrentEntryChanged, FPreview,
            &TPreviewController::ShowEntry);
    connect(ui->lvFiles, &TFileListView::DragOut, this, &TfrmMain::lvFilesDragOut);
    connect(FmmmiRecent, &TRecentFilesMenu::Chosen, this, &TfrmMain::RecentFileChosen);

    FormCreate();
}

TfrmMain::~TfrmMain()
{
    // The list may still paint while the widgets go; not from this archive.
    FBrowser->ShowArchive(nullptr, false);
    FPreview->SetArchive(nullptr);
}

TEntryListModel *TfrmMain::EntryModel() const
{
    return FBrowser->Model();
}

TPreviewPane *TfrmMain::PreviewPane() const
{
    return FPreview->Pane();
}

void TfrmMain::FormCreate()
{
    FArchive = std::make_unique<TwzCMB>();
    setWindowTitle(TwzApplication::Title());
    RestoreSettings();
}

void TfrmMain::FormClose()
{
    FSettings->SetGeometry(saveGeometry());
    FPreview->SaveState();
    FBrowser->ShowArchive(nullptr, false);
    FPreview->SetArchive(nullptr);
    FArchive.reset();
    FExtraction->DropTempCopies();
}

void TfrmMain::closeEvent(QCloseEvent *Event)
{
    if (!FBusy.Busy && !MayLeave()) {
        Event->ignore();
        return;
    }
    if (FBusy.Busy) {
        // The work in progress uses the archive: it stops at once, and the
        // window closes as soon as it has let go.
        FBusy.CloseRequested = true;
        // A box or progress dialog of that work is closed too, so that
        // nothing waits for an answer.
        if (QWidget *modal = QApplication::activeModalWidget())
            modal->close();
        Event->ignore();
        return;
    }
    FormClose();
    QMainWindow::closeEvent(Event);
}

void TfrmMain::Guarded(const std::function<void()> &Body)
{
    // Long work lets events through; no other action runs meanwhile.
    if (FBusy.Busy)
        return;
    try {
        Body();
    } catch (const std::bad_alloc &) {
        // Memory that ran out outside the core says so as the core does.
        FSeam.ShowError(this, TwzApplication::ErrorDisplayText(TwzOutOfMemoryError()));
    } catch (const std::exception &error) {
        FSeam.ShowError(this, TwzApplication::ErrorDisplayText(error));
    } catch (...) {
        FSeam.ShowError(this, TwzApplication::ErrorDisplayText(tr("An unexpected error occurred")));
    }
}

void TfrmMain::LoadIndex(const QString &FileName, bool NewIndex)
{
    QGuiApplication::setOverrideCursor(Qt::WaitCursor);
    const auto restoreCursor = qScopeGuard([] { QGuiApplication::restoreOverrideCursor(); });
    // A fresh archive, so that a failed load leaves the one on show intact.
    auto loaded = std::make_unique<TwzCMB>();
    if (!loaded->LoadIndex(FileName, FIndexEncoding))
        throw TwzFileOpenError(FileName);
    // The model lets go of the old archive before it goes.
    FArchive.swap(loaded);
    FBrowser->ShowArchive(FArchive.get(), NewIndex);
    FPreview->SetArchive(FArchive.get());
    loaded.reset();
    FIndexFileName = FileName;
    FEdit->Opened(FileName, FIndexEncoding);
    // What is wrong with the archive as a whole is said once, now.
    FArchiveState = TwzArchiveState::Of(*FArchive);
    FArchiveBar->ShowMessage(TMessageBar::TKind::Warning, FArchiveState.Message());
    // A file that is no index is not offered again as one.
    if (FArchiveState.Problem() != TwzArchiveState::TwzProblem::NotAnIndex) {
        FSettings->AddRecentFile(QFileInfo(FileName).absoluteFilePath());
        FmmmiRecent->SetFiles(FSettings->RecentFiles());
    }
    // The entry actions look names up. The lookup is built once the list
    // has been painted, so that a large index shows at once and its first
    // write-out does not stall before the progress dialog; an action that
    // comes first builds it itself.
    QTimer::singleShot(50, this, [this] {
        Guarded([this] {
            if (FArchive)
                FArchive->PrepareLookup();
        });
    });
}

bool TfrmMain::OpenIndexFile(const QString &FileName)
{
    bool done = false;
    if (!MayLeave())
        return false;
    Guarded([&] {
        LoadIndex(FileName);
        done = true;
    });
    return done;
}

void TfrmMain::actFile_OpenExecute()
{
    Guarded([&] {
        // "cmb" stays first, the one chosen; all files for an index named otherwise.
        const QString fileName = FSeam.GetOpenFileName(
            this, tr("Open cmb File"), tr("cmb (*.cmb);;All Files (*)"), OpenDialogStart());
        if (fileName.isEmpty())
            return;
        FLastOpenPath = fileName;
        if (MayLeave())
            LoadIndex(fileName);
    });
}

QString TfrmMain::OpenDialogStart() const
{
    if (!FIndexFileName.isEmpty()) {
        // The name typed last is offered again while it is in that folder.
        const QString folder = QFileInfo(FIndexFileName).absolutePath();
        if (!FLastOpenPath.isEmpty() && QFileInfo(FLastOpenPath).absolutePath() == folder)
            return FLastOpenPath;
        return FIndexFileName;
    }
    if (!FLastOpenPath.isEmpty())
        return FLastOpenPath;
    // The folder of the index opened last, at an earlier start.
    const QStringList recent = FSettings->RecentFiles();
    return recent.isEmpty() ? QString() : QFileInfo(recent.first()).absolutePath();
}

void TfrmMain::RecentFileChosen(const QString &FileName)
{
    if (FBusy.Busy)
        return;
    FLastOpenPath = FileName;
    OpenIndexFile(FileName);
}

void TfrmMain::actFile_ExitExecute()
{
    close();
}

void TfrmMain::actSelectAllExecute()
{
    Guarded([&] { FBrowser->SelectAll(); });
}

void TfrmMain::actFile_WriteOutExecute()
{
    Guarded([&] {
        if (!FArchive || FEdit->RefuseUnsaved(*FArchive, SelectedEntries()))
            return;
        // It starts where the last write-out went, or beside the index.
        QString start = FSettings->WriteOutFolder();
        if (start.isEmpty() && !FIndexFileName.isEmpty())
            start = QFileInfo(FIndexFileName).absolutePath();
        // Owned by the window: nothing else runs while it is open.
        const QString folder =
            FSeam.BrowseForFolder(this, tr("Choose the folder to write the files into"), start);
        if (folder.isEmpty() || !FArchive)
            return;
        FSettings->SetWriteOutFolder(folder);
        QString status;
        FExtraction->WriteOut(*FArchive, folder, FBrowser->SelectedCaptions(), &status);
        if (!status.isEmpty())
            ui->sbMain->showMessage(status);
    });
}

void TfrmMain::actFile_AppOpenExecute()
{
    Guarded([&] {
        // An entry, never the entries under a folder.
        const qsizetype entry = FBrowser->FirstSelectedEntry();
        if (entry < 0 || !FArchive)
            return;
        const QString caption = FArchive->ItemName(entry);
        if (!FArchive->ItemSource(entry).isEmpty()) {
            // Not saved yet: the bytes are those of the file it comes from.
            TwzCMB unsaved;
            unsaved.AdoptUnsaved(*FArchive, entry);
            FExtraction->OpenWithApplication(unsaved, caption);
            return;
        }
        FExtraction->OpenWithApplication(*FArchive, caption);
    });
}

std::unique_ptr<QMimeData> TfrmMain::DragOutData()
{
    if (!FArchive || FEdit->RefuseUnsaved(*FArchive, SelectedEntries()))
        return nullptr;
    return FExtraction->DragOutData(*FArchive, FBrowser->SelectedCaptions());
}

void TfrmMain::lvFilesDragOut()
{
    Guarded([&] {
        if (FArchive && !FEdit->RefuseUnsaved(*FArchive, SelectedEntries()))
            FExtraction->DragOut(*FArchive, FBrowser->SelectedCaptions(), *FBrowser->ActiveView());
    });
}

void TfrmMain::actHelp_AboutExecute()
{
    Guarded([&] {
        TfrmAbout about(this);
        FSeam.ExecModal(about);
    });
}

void TfrmMain::lvFilesDblClick()
{
    if (FBrowser->HasSelection())
        ui->actFile_AppOpen->trigger(); // does nothing while the action is disabled
}

void TfrmMain::lvFilesSelectItem()
{
    // The entry actions need an entry: enabled exactly while one is
    // selected; a folder is written out as its entries, never opened.
    ui->actFile_AppOpen->setEnabled(FBrowser->EntrySelected());
    ui->actFile_WriteOut->setEnabled(FBrowser->HasSelection());
    UpdateEditActions();
}

void TfrmMain::lvFilesContextMenu(const QPoint &Pos)
{
    FpmMain->popup(FBrowser->ActiveView()->viewport()->mapToGlobal(Pos));
}

void TfrmMain::actView_PreviewExecute(bool On)
{
    FPreview->SetShown(On, FBrowser->CurrentEntry());
}

void TfrmMain::actView_EncodingExecute(QAction *Chosen)
{
    if (FBusy.Busy) {
        // The work in progress reads this archive; the choice stays as it was.
        for (QAction *item : FEncodings->actions())
            item->setChecked(item->data().toInt() == int(FIndexEncoding));
        return;
    }
    const auto encoding = static_cast<TwzEncoding>(Chosen->data().toInt());
    if (encoding == FIndexEncoding)
        return;
    // Changes made to the names as read so far are saved or given up
    // first; a new archive has no index to read again.
    if (!FEdit->IsNew() && !MayLeave()) {
        for (QAction *item : FEncodings->actions())
            item->setChecked(item->data().toInt() == int(FIndexEncoding));
        return;
    }
    // Holds for the indexes opened later too, until set back to 自動.
    FIndexEncoding = encoding;
    FSettings->SetIndexEncoding(encoding);
    Guarded([&] { ReloadIndex(); });
}

void TfrmMain::actView_LanguageExecute(QAction *Chosen)
{
    const auto choice = static_cast<TLanguage::TChoice>(Chosen->data().toInt());
    FSettings->SetLanguage(choice);
    // Every window hears of the change and speaks the new language at once.
    TLanguage::Apply(choice);
}

void TfrmMain::changeEvent(QEvent *Event)
{
    QMainWindow::changeEvent(Event);
    if (Event->type() == QEvent::LanguageChange)
        Retranslate();
}

void TfrmMain::Retranslate()
{
    // The form's texts come back from its source, the caption and the
    // shortcuts set here with them.
    ui->retranslateUi(this);
    UpdateCaption();
    SetExitShortcuts();
    FmmmiRecent->Retranslate();
    FBrowser->Retranslate();
    // A bar the user has not closed says the same in the new language.
    if (!FArchiveBar->isHidden())
        FArchiveBar->ShowMessage(TMessageBar::TKind::Warning, FArchiveState.Message());
    if (!FSettingsBar->isHidden())
        FSettingsBar->ShowMessage(TMessageBar::TKind::Warning, FSettings->Problem());
}

void TfrmMain::SetExitShortcuts()
{
    // Ctrl+Q quits too, as elsewhere on this desktop; the menu shows Ctrl+W.
    ui->actFile_Exit->setShortcuts(
        {QKeySequence(Qt::CTRL | Qt::Key_W), QKeySequence(Qt::CTRL | Qt::Key_Q)});
}

void TfrmMain::ReloadIndex()
{
    // A new archive has no index to read yet.
    if (FIndexFileName.isEmpty() || FEdit->IsNew())
        return;
    const TEntryBrowser::TMemo memo = FBrowser->Remember(*FArchive);
    LoadIndex(FIndexFileName, false);
    FBrowser->Restore(*FArchive, memo);
}

void TfrmMain::dragEnterEvent(QDragEnterEvent *Event)
{
    // Entries pulled out of the list are not dropped back in.
    if (Event->source())
        return;
    if (!TIndexDrop::LocalFiles(Event->mimeData()).isEmpty())
        Event->acceptProposedAction();
}

void TfrmMain::dropEvent(QDropEvent *Event)
{
    if (FBusy.Busy || Event->source())
        return;
    const QStringList paths = TIndexDrop::LocalFiles(Event->mimeData());
    if (paths.isEmpty())
        return;
    Event->acceptProposedAction();
    // One index onto a window with nothing unsaved opens it; anything else
    // is added to the archive shown.
    const QString fileName = TIndexDrop::IndexFile(Event->mimeData());
    if (paths.size() == 1 && !fileName.isEmpty() && !FEdit->HasChanges()) {
        FLastOpenPath = fileName;
        OpenIndexFile(fileName);
        return;
    }
    Guarded([&] {
        if (FArchive)
            FEdit->AddPaths(*FArchive, paths, FBrowser->ShownFolder());
    });
}

void TfrmMain::OpenIndexFileWhenShown(const QString &FileName)
{
    QWindow *window = windowHandle();
    if (!window || window->isExposed()) {
        OpenIndexFile(FileName);
        return;
    }
    FPendingIndex = FileName;
    window->installEventFilter(this);
}

bool TfrmMain::eventFilter(QObject *Watched, QEvent *Event)
{
    if (Event->type() == QEvent::Expose && Watched == windowHandle() &&
        windowHandle()->isExposed() && !FPendingIndex.isEmpty()) {
        Watched->removeEventFilter(this);
        // After the expose has been handled: a box shown from inside it
        // would run its loop in the middle of the window's first paint.
        QTimer::singleShot(0, this, [this] {
            const QString fileName = std::exchange(FPendingIndex, QString());
            if (FArchive)
                OpenIndexFile(fileName);
        });
    }
    return QMainWindow::eventFilter(Watched, Event);
}

void TfrmMain::RestoreSettings()
{
    // A geometry that does not read leaves the window as it was made.
    restoreGeometry(FSettings->Geometry());
    ui->actView_Details->setChecked(FSettings->Details());
    ui->actView_FolderTree->setChecked(FSettings->FolderTree());
    FIndexEncoding = FSettings->IndexEncoding();
    for (QAction *item : FEncodings->actions())
        item->setChecked(item->data().toInt() == int(FIndexEncoding));
    ui->actView_Preview->setChecked(FSettings->Preview());
    for (QAction *item : FLanguages->actions())
        item->setChecked(item->data().toInt() == int(TLanguage::Choice()));
    FBrowser->RestoreSettings();
    FmmmiRecent->SetFiles(FSettings->RecentFiles());
    FSettingsBar->ShowMessage(TMessageBar::TKind::Warning, FSettings->Problem());
}

bool TfrmMain::MayLeave()
{
    bool may = false;
    Guarded([&] {
        if (FArchive)
            may = FEdit->MayDiscard(*FArchive, FEdit->IsNew() ? tr("Untitled") : FIndexFileName);
    });
    return may;
}

QList<qsizetype> TfrmMain::SelectedEntries() const
{
    // A selected folder stands for the entries under it.
    return FBrowser->SelectedEntries();
}

QString TfrmMain::EditDialogStart() const
{
    return FIndexFileName.isEmpty() || FEdit->IsNew() ? QString()
                                                      : QFileInfo(FIndexFileName).absolutePath();
}

void TfrmMain::UpdateCaption()
{
    if (!FEdit) // a language change while the window is made
        return;
    const QString name = FEdit->IsNew() ? tr("Untitled") : FIndexFileName;
    if (name.isEmpty()) {
        setWindowTitle(TwzApplication::Title());
        return;
    }
    setWindowTitle(FEdit->HasChanges() ? QStringLiteral("*") + name : name);
}

void TfrmMain::UpdateEditActions()
{
    if (!FEdit)
        return;
    const bool shown = FEdit->IsNew() || !FIndexFileName.isEmpty();
    const bool any = FBrowser->HasSelection();
    ui->actFile_Save->setEnabled(FEdit->HasChanges() || FEdit->IsNew());
    ui->actFile_SaveAs->setEnabled(shown);
    ui->actFile_SaveCompacted->setEnabled(shown && !FEdit->IsNew());
    // A folder's bytes cannot be replaced: an entry is needed.
    ui->actEdit_Replace->setEnabled(FBrowser->EntrySelected());
    ui->actEdit_Delete->setEnabled(any);
    ui->actEdit_Rename->setEnabled(any);
}

void TfrmMain::ShowChanged(std::unique_ptr<TwzCMB> Archive, const QList<qsizetype> &Selected,
                           qsizetype Current)
{
    // The order and the open folders stay; the selection is the one given.
    TEntryBrowser::TMemo memo = FBrowser->Remember(*FArchive);
    const auto nameOf = [&Archive](qsizetype Entry) {
        const QUtf8StringView name = Archive->ItemNameUtf8(Entry);
        return QByteArray(name.data(), name.size());
    };
    memo.Selected.clear();
    memo.SelectedFolders.clear();
    memo.CurrentFolder.clear();
    for (const qsizetype entry : Selected)
        memo.Selected.emplace_back(entry, nameOf(entry));
    memo.Current = Current;
    memo.CurrentName = Current >= 0 ? nameOf(Current) : QByteArray();
    if (const auto &[from, to] = FRenamedFolder; !from.isEmpty()) {
        // Folders are remembered by name: those under the renamed one too.
        const auto renamed = [&](QString &Prefix) {
            if (Prefix.startsWith(from, Qt::CaseInsensitive))
                Prefix.replace(0, from.size(), to);
        };
        std::for_each(memo.OpenFolders.begin(), memo.OpenFolders.end(), renamed);
        memo.Selected.clear();
        memo.Current = -1;
        memo.SelectedFolders = {to};
        memo.CurrentFolder = to;
    }
    // The model lets go of the old archive before it goes.
    FArchive.swap(Archive);
    FBrowser->ShowArchive(FArchive.get(), false);
    FPreview->SetArchive(FArchive.get());
    Archive.reset();
    FBrowser->Restore(*FArchive, memo);
    UpdateCaption();
}

void TfrmMain::TreeRenameAsked(const QList<qsizetype> &Entries, const QStringList &Names,
                               const QString &Folder, const QString &NewFolder)
{
    Guarded([&] {
        if (!FArchive)
            return;
        // A renamed folder stays open, selected and current under its new name.
        FRenamedFolder = {Folder, NewFolder};
        const auto done = qScopeGuard([this] { FRenamedFolder = {}; });
        FEdit->Rename(*FArchive, Entries, Names, Folder.isEmpty() ? QString() : Folder.chopped(1));
    });
}

void TfrmMain::ShowSaved(const QString &IndexFile)
{
    if (IndexFile.isEmpty()) {
        auto empty = std::make_unique<TwzCMB>();
        FArchive.swap(empty);
        FBrowser->ShowArchive(FArchive.get(), true);
        FPreview->SetArchive(FArchive.get());
        empty.reset();
        FIndexFileName.clear();
        FArchiveState = TwzArchiveState();
        FArchiveBar->hide();
        UpdateCaption();
        UpdateEditActions();
        return;
    }
    // Read back as saved, with the selection and order the list had.
    const TEntryBrowser::TMemo memo = FBrowser->Remember(*FArchive);
    LoadIndex(IndexFile, false);
    FBrowser->Restore(*FArchive, memo);
}

void TfrmMain::actFile_NewExecute()
{
    if (FBusy.Busy || !MayLeave())
        return;
    Guarded([&] { FEdit->New(); });
}

void TfrmMain::actFile_SaveExecute()
{
    Guarded([&] {
        if (FArchive)
            FEdit->Save(*FArchive, false);
    });
}

void TfrmMain::actFile_SaveAsExecute()
{
    Guarded([&] {
        if (FArchive)
            FEdit->SaveAs(*FArchive, FEdit->IsNew() ? QString() : FIndexFileName);
    });
}

void TfrmMain::actFile_SaveCompactedExecute()
{
    Guarded([&] {
        if (FArchive)
            FEdit->Save(*FArchive, true);
    });
}

void TfrmMain::actEdit_AddExecute()
{
    Guarded([&] {
        if (FArchive)
            FEdit->AddFiles(*FArchive, FBrowser->ShownFolder(), EditDialogStart());
    });
}

void TfrmMain::actEdit_AddFolderExecute()
{
    Guarded([&] {
        if (FArchive)
            FEdit->AddFolder(*FArchive, FBrowser->ShownFolder(), EditDialogStart());
    });
}

void TfrmMain::actEdit_ReplaceExecute()
{
    Guarded([&] {
        const qsizetype entry = FBrowser->FirstSelectedEntry();
        if (entry >= 0 && FArchive)
            FEdit->Replace(*FArchive, entry, EditDialogStart());
    });
}

void TfrmMain::actEdit_DeleteExecute()
{
    Guarded([&] {
        if (FArchive)
            FEdit->Delete(*FArchive, SelectedEntries());
    });
}

void TfrmMain::actEdit_RenameExecute()
{
    Guarded([&] {
        // The name is edited in place; the edit comes back as RenameAsked.
        FBrowser->EditName();
    });
}
