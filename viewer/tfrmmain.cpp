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
    for (QAction *Item :
         {ui->actView_EncodingAuto, ui->actView_EncodingShiftJis, ui->actView_EncodingUtf8})
        FEncodings->addAction(Item);

    FLanguages = new QActionGroup(this);
    FLanguages->setExclusive(true);
    ui->actView_LanguageAuto->setData(int(TLanguage::TChoice::Automatic));
    ui->actView_LanguageEnglish->setData(int(TLanguage::TChoice::English));
    ui->actView_LanguageJapanese->setData(int(TLanguage::TChoice::Japanese));
    for (QAction *Item :
         {ui->actView_LanguageAuto, ui->actView_LanguageEnglish, ui->actView_LanguageJapanese})
        FLanguages->addAction(Item);

    SetExitShortcuts();
    // The shortcuts work anywhere in the window, also for the actions that
    // only the context menu shows.
    addActions({ui->actFile_New, ui->actFile_Save, ui->actFile_SaveAs, ui->actEdit_Add,
                ui->actEdit_Delete, ui->actEdit_Rename, ui->actFile_Open, ui->actFile_Exit,
                ui->actSelectAll, ui->actFile_AppOpen, ui->actFile_WriteOut, ui->actHelp_About,
                ui->actView_Details, ui->actView_Filter, ui->actView_IndexOrder,
                ui->actView_Preview, ui->actView_FolderTree});

    FmmmiRecent = new TRecentFilesMenu(this);
    const QList<QAction *> FileItems = ui->mmmiFile->actions();
    const qsizetype AfterOpen = FileItems.indexOf(ui->actFile_Open) + 1;
    ui->mmmiFile->insertMenu(FileItems.value(AfterOpen), FmmmiRecent);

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
        if (QWidget *Modal = QApplication::activeModalWidget())
            Modal->close();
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
    } catch (const std::exception &Error) {
        FSeam.ShowError(this, TwzApplication::ErrorDisplayText(Error));
    } catch (...) {
        FSeam.ShowError(this, TwzApplication::ErrorDisplayText(tr("An unexpected error occurred")));
    }
}

void TfrmMain::LoadIndex(const QString &FileName, bool NewIndex)
{
    QGuiApplication::setOverrideCursor(Qt::WaitCursor);
    const auto RestoreCursor = qScopeGuard([] { QGuiApplication::restoreOverrideCursor(); });
    // A fresh archive, so that a failed load leaves the one on show intact.
    auto Loaded = std::make_unique<TwzCMB>();
    if (!Loaded->LoadIndex(FileName, FIndexEncoding))
        throw TwzFileOpenError(FileName);
    // The model lets go of the old archive before it goes.
    FArchive.swap(Loaded);
    FBrowser->ShowArchive(FArchive.get(), NewIndex);
    FPreview->SetArchive(FArchive.get());
    Loaded.reset();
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
    bool Done = false;
    if (!MayLeave())
        return false;
    Guarded([&] {
        LoadIndex(FileName);
        Done = true;
    });
    return Done;
}

void TfrmMain::actFile_OpenExecute()
{
    Guarded([&] {
        // "cmb" stays first, the one chosen; all files for an index named otherwise.
        const QString FileName = FSeam.GetOpenFileName(
            this, tr("Open cmb File"), tr("cmb (*.cmb);;All Files (*)"), OpenDialogStart());
        if (FileName.isEmpty())
            return;
        FLastOpenPath = FileName;
        if (MayLeave())
            LoadIndex(FileName);
    });
}

QString TfrmMain::OpenDialogStart() const
{
    if (!FIndexFileName.isEmpty()) {
        // The name typed last is offered again while it is in that folder.
        const QString Folder = QFileInfo(FIndexFileName).absolutePath();
        if (!FLastOpenPath.isEmpty() && QFileInfo(FLastOpenPath).absolutePath() == Folder)
            return FLastOpenPath;
        return FIndexFileName;
    }
    if (!FLastOpenPath.isEmpty())
        return FLastOpenPath;
    // The folder of the index opened last, at an earlier start.
    const QStringList Recent = FSettings->RecentFiles();
    return Recent.isEmpty() ? QString() : QFileInfo(Recent.first()).absolutePath();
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
        QString Start = FSettings->WriteOutFolder();
        if (Start.isEmpty() && !FIndexFileName.isEmpty())
            Start = QFileInfo(FIndexFileName).absolutePath();
        // Owned by the window: nothing else runs while it is open.
        const QString Folder =
            FSeam.BrowseForFolder(this, tr("Choose the folder to write the files into"), Start);
        if (Folder.isEmpty() || !FArchive)
            return;
        FSettings->SetWriteOutFolder(Folder);
        QString Status;
        FExtraction->WriteOut(*FArchive, Folder, FBrowser->SelectedCaptions(), &Status);
        if (!Status.isEmpty())
            ui->sbMain->showMessage(Status);
    });
}

void TfrmMain::actFile_AppOpenExecute()
{
    Guarded([&] {
        // An entry, never the entries under a folder.
        const qsizetype Entry = FBrowser->FirstSelectedEntry();
        if (Entry < 0 || !FArchive)
            return;
        const QString Caption = FArchive->ItemName(Entry);
        if (!FArchive->ItemSource(Entry).isEmpty()) {
            // Not saved yet: the bytes are those of the file it comes from.
            TwzCMB Unsaved;
            Unsaved.AdoptUnsaved(*FArchive, Entry);
            FExtraction->OpenWithApplication(Unsaved, Caption);
            return;
        }
        FExtraction->OpenWithApplication(*FArchive, Caption);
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
        TfrmAbout About(this);
        FSeam.ExecModal(About);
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
        for (QAction *Item : FEncodings->actions())
            Item->setChecked(Item->data().toInt() == int(FIndexEncoding));
        return;
    }
    const auto Encoding = static_cast<TwzEncoding>(Chosen->data().toInt());
    if (Encoding == FIndexEncoding)
        return;
    // Changes made to the names as read so far are saved or given up
    // first; a new archive has no index to read again.
    if (!FEdit->IsNew() && !MayLeave()) {
        for (QAction *Item : FEncodings->actions())
            Item->setChecked(Item->data().toInt() == int(FIndexEncoding));
        return;
    }
    // Holds for the indexes opened later too, until set back to 自動.
    FIndexEncoding = Encoding;
    FSettings->SetIndexEncoding(Encoding);
    Guarded([&] { ReloadIndex(); });
}

void TfrmMain::actView_LanguageExecute(QAction *Chosen)
{
    const auto Choice = static_cast<TLanguage::TChoice>(Chosen->data().toInt());
    FSettings->SetLanguage(Choice);
    // Every window hears of the change and speaks the new language at once.
    TLanguage::Apply(Choice);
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
    const TEntryBrowser::TMemo Memo = FBrowser->Remember(*FArchive);
    LoadIndex(FIndexFileName, false);
    FBrowser->Restore(*FArchive, Memo);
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
    const QStringList Paths = TIndexDrop::LocalFiles(Event->mimeData());
    if (Paths.isEmpty())
        return;
    Event->acceptProposedAction();
    // One index onto a window with nothing unsaved opens it; anything else
    // is added to the archive shown.
    const QString FileName = TIndexDrop::IndexFile(Event->mimeData());
    if (Paths.size() == 1 && !FileName.isEmpty() && !FEdit->HasChanges()) {
        FLastOpenPath = FileName;
        OpenIndexFile(FileName);
        return;
    }
    Guarded([&] {
        if (FArchive)
            FEdit->AddPaths(*FArchive, Paths, FBrowser->ShownFolder());
    });
}

void TfrmMain::OpenIndexFileWhenShown(const QString &FileName)
{
    QWindow *Window = windowHandle();
    if (!Window || Window->isExposed()) {
        OpenIndexFile(FileName);
        return;
    }
    FPendingIndex = FileName;
    Window->installEventFilter(this);
}

bool TfrmMain::eventFilter(QObject *Watched, QEvent *Event)
{
    if (Event->type() == QEvent::Expose && Watched == windowHandle() &&
        windowHandle()->isExposed() && !FPendingIndex.isEmpty()) {
        Watched->removeEventFilter(this);
        // After the expose has been handled: a box shown from inside it
        // would run its loop in the middle of the window's first paint.
        QTimer::singleShot(0, this, [this] {
            const QString FileName = std::exchange(FPendingIndex, QString());
            if (FArchive)
                OpenIndexFile(FileName);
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
    for (QAction *Item : FEncodings->actions())
        Item->setChecked(Item->data().toInt() == int(FIndexEncoding));
    ui->actView_Preview->setChecked(FSettings->Preview());
    for (QAction *Item : FLanguages->actions())
        Item->setChecked(Item->data().toInt() == int(TLanguage::Choice()));
    FBrowser->RestoreSettings();
    FmmmiRecent->SetFiles(FSettings->RecentFiles());
    FSettingsBar->ShowMessage(TMessageBar::TKind::Warning, FSettings->Problem());
}

bool TfrmMain::MayLeave()
{
    bool May = false;
    Guarded([&] {
        if (FArchive)
            May = FEdit->MayDiscard(*FArchive, FEdit->IsNew() ? tr("Untitled") : FIndexFileName);
    });
    return May;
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
    const QString Name = FEdit->IsNew() ? tr("Untitled") : FIndexFileName;
    if (Name.isEmpty()) {
        setWindowTitle(TwzApplication::Title());
        return;
    }
    setWindowTitle(FEdit->HasChanges() ? QStringLiteral("*") + Name : Name);
}

void TfrmMain::UpdateEditActions()
{
    if (!FEdit)
        return;
    const bool Shown = FEdit->IsNew() || !FIndexFileName.isEmpty();
    const bool Any = FBrowser->HasSelection();
    ui->actFile_Save->setEnabled(FEdit->HasChanges() || FEdit->IsNew());
    ui->actFile_SaveAs->setEnabled(Shown);
    ui->actFile_SaveCompacted->setEnabled(Shown && !FEdit->IsNew());
    // A folder's bytes cannot be replaced: an entry is needed.
    ui->actEdit_Replace->setEnabled(FBrowser->EntrySelected());
    ui->actEdit_Delete->setEnabled(Any);
    ui->actEdit_Rename->setEnabled(Any);
}

void TfrmMain::ShowChanged(std::unique_ptr<TwzCMB> Archive, const QList<qsizetype> &Selected,
                           qsizetype Current)
{
    // The order and the open folders stay; the selection is the one given.
    TEntryBrowser::TMemo Memo = FBrowser->Remember(*FArchive);
    const auto NameOf = [&Archive](qsizetype Entry) {
        const QUtf8StringView Name = Archive->ItemNameUtf8(Entry);
        return QByteArray(Name.data(), Name.size());
    };
    Memo.Selected.clear();
    Memo.SelectedFolders.clear();
    Memo.CurrentFolder.clear();
    for (const qsizetype Entry : Selected)
        Memo.Selected.emplace_back(Entry, NameOf(Entry));
    Memo.Current = Current;
    Memo.CurrentName = Current >= 0 ? NameOf(Current) : QByteArray();
    if (const auto &[Old, New] = FRenamedFolder; !Old.isEmpty()) {
        // Folders are remembered by name: those under the renamed one too.
        const auto Renamed = [&](QString &Prefix) {
            if (Prefix.startsWith(Old, Qt::CaseInsensitive))
                Prefix.replace(0, Old.size(), New);
        };
        std::for_each(Memo.OpenFolders.begin(), Memo.OpenFolders.end(), Renamed);
        Memo.Selected.clear();
        Memo.Current = -1;
        Memo.SelectedFolders = {New};
        Memo.CurrentFolder = New;
    }
    // The model lets go of the old archive before it goes.
    FArchive.swap(Archive);
    FBrowser->ShowArchive(FArchive.get(), false);
    FPreview->SetArchive(FArchive.get());
    Archive.reset();
    FBrowser->Restore(*FArchive, Memo);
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
        const auto Done = qScopeGuard([this] { FRenamedFolder = {}; });
        FEdit->Rename(*FArchive, Entries, Names, Folder.isEmpty() ? QString() : Folder.chopped(1));
    });
}

void TfrmMain::ShowSaved(const QString &IndexFile)
{
    if (IndexFile.isEmpty()) {
        auto Empty = std::make_unique<TwzCMB>();
        FArchive.swap(Empty);
        FBrowser->ShowArchive(FArchive.get(), true);
        FPreview->SetArchive(FArchive.get());
        Empty.reset();
        FIndexFileName.clear();
        FArchiveState = TwzArchiveState();
        FArchiveBar->hide();
        UpdateCaption();
        UpdateEditActions();
        return;
    }
    // Read back as saved, with the selection and order the list had.
    const TEntryBrowser::TMemo Memo = FBrowser->Remember(*FArchive);
    LoadIndex(IndexFile, false);
    FBrowser->Restore(*FArchive, Memo);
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
        const qsizetype Entry = FBrowser->FirstSelectedEntry();
        if (Entry >= 0 && FArchive)
            FEdit->Replace(*FArchive, Entry, EditDialogStart());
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
