#include "tfrmmain.h"

#include "tdesktopseam.h"
#include "tentrylistmodel.h"
#include "tfilteredit.h"
#include "tfrmabout.h"
#include "tpreviewpane.h"
#include "tviewersettings.h"
#include "twzapplication.h"
#include "twzarchivestate.h"
#include "twzextraction.h"
#include "twzindexreader.h"
#include "ui_main.h"

#include <QActionGroup>
#include <QApplication>
#include <QCloseEvent>
#include <QDrag>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileInfo>
#include <QGuiApplication>
#include <QHeaderView>
#include <QLabel>
#include <QLocale>
#include <QMenu>
#include <QMimeData>
#include <QScopeGuard>
#include <QSplitter>
#include <QStatusBar>
#include <QStyle>
#include <QTemporaryDir>
#include <QTimer>
#include <QUrl>
#include <QWindow>

#include <algorithm>
#include <new>

namespace {

const QString NotWrittenSuffix = QStringLiteral("は正常に書き出せませんでした");
const QString FolderNotMadeSuffix = QStringLiteral("ディレクトリが作成できませんでした");

// Marks long work that lets events through: other actions wait, the
// window takes no input, and a close asked for meanwhile stops the work and
// is carried out once it has ended. The progress dialog and the message
// boxes are windows of their own and keep their input; the window's close
// button keeps working, which a modal progress dialog would not allow.
class TBusyScope : public QObject
{
public:
    TBusyScope(QWidget &Window, bool &Busy, bool &CloseRequested)
        : FWindow(Window), FBusy(Busy), FCloseRequested(CloseRequested)
    {
        FBusy = true;
        FCloseRequested = false;
        QCoreApplication::instance()->installEventFilter(this);
    }
    ~TBusyScope() override
    {
        QCoreApplication::instance()->removeEventFilter(this);
        FBusy = false;
        if (FCloseRequested)
            QTimer::singleShot(0, &FWindow, &QWidget::close);
    }
    TBusyScope(const TBusyScope &) = delete;
    TBusyScope &operator=(const TBusyScope &) = delete;

protected:
    bool eventFilter(QObject *Watched, QEvent *Event) override
    {
        switch (Event->type()) {
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonRelease:
        case QEvent::MouseButtonDblClick:
        case QEvent::Wheel:
        case QEvent::KeyPress:
        case QEvent::KeyRelease:
        case QEvent::ContextMenu:
        case QEvent::DragEnter:
        case QEvent::DragMove:
        case QEvent::Drop:
        case QEvent::TouchBegin:
        case QEvent::TouchUpdate:
        case QEvent::TouchEnd:
            return Watched->isWidgetType() && static_cast<QWidget *>(Watched)->window() == &FWindow;
        default:
            return false;
        }
    }

private:
    QWidget &FWindow;
    bool &FBusy;
    bool &FCloseRequested;
};

// The part of a caption after its last "\", "/" or ":".
QString BareFileName(const QString &Caption)
{
    for (qsizetype i = Caption.size(); i > 0; --i) {
        const QChar C = Caption[i - 1];
        if (C == QLatin1Char('\\') || C == QLatin1Char('/') || C == QLatin1Char(':'))
            return Caption.mid(i);
    }
    return Caption;
}

// A count as the window shows counts: "20,000".
QString Count(qint64 Value)
{
    return QLocale(QLocale::Japanese, QLocale::Japan).toString(Value);
}

// Why an entry was not written: what went wrong, then the system's or the
// archive's own words. WithFolder names the folder that could not be made.
QString FailureReason(const TwzExtraction::TwzResult &Result, bool WithFolder)
{
    QString What;
    switch (Result.Status) {
    case TwzEntryStatus::UnsafeName:
        What = QStringLiteral("書き出し先の外を指すか、使えない文字を含む名前です");
        break;
    case TwzEntryStatus::FolderNotCreatable:
        What = WithFolder ? QStringLiteral("フォルダ %1 を作成できません").arg(Result.Folder)
                          : QStringLiteral("フォルダを作成できません");
        break;
    case TwzEntryStatus::FileNotCreatable:
        What = QStringLiteral("ファイルを作成できません");
        break;
    case TwzEntryStatus::Exists:
        What = QStringLiteral("同じ名前のものが既にあります");
        break;
    case TwzEntryStatus::EntryUnreadable:
        What = QStringLiteral("データファイルから読み取れません");
        break;
    case TwzEntryStatus::WriteError:
        What = QStringLiteral("書き込めません");
        break;
    case TwzEntryStatus::NotFound:
        What = QStringLiteral("この名前のエントリはありません");
        break;
    case TwzEntryStatus::Cancelled:
        What = QStringLiteral("中止しました");
        break;
    case TwzEntryStatus::Written:
    case TwzEntryStatus::Skipped:
        break;
    }
    if (Result.Reason.isEmpty())
        return What;
    return What.isEmpty() ? Result.Reason : QStringLiteral("%1 (%2)").arg(What, Result.Reason);
}

// The box for a failed entry: a folder that cannot be made in the plain
// dialog, anything else in the warning box; with Choices, the user may
// gather the rest or stop.
TFailureBox FailureBox(const TwzExtraction::TwzResult &Result, bool Choices)
{
    TFailureBox Box;
    Box.Plain = Result.Status == TwzEntryStatus::FolderNotCreatable;
    Box.Text = Box.Plain ? Result.Folder + FolderNotMadeSuffix : Result.Name + NotWrittenSuffix;
    Box.Detail = FailureReason(Result, false);
    Box.Choices = Choices;
    return Box;
}

// What the status bar says once a write-out has ended.
QString WriteOutStatus(const TwzExtraction::TwzSummary &Summary, const QString &Folder)
{
    const QString Written = QStringLiteral("%1 件を %2 に書き出しました")
                                .arg(Count(Summary.Entries - Summary.Failed), Folder);
    if (Summary.Cancelled)
        return QStringLiteral("書き出しを中止しました (%1)").arg(Written);
    if (Summary.Failed > 0 && Summary.Failed == Summary.Entries)
        return QStringLiteral("%1 件を %2 に書き出せませんでした")
            .arg(Count(Summary.Failed), Folder);
    if (Summary.Failed > 0)
        return QStringLiteral("%1 (%2 件は書き出せませんでした)")
            .arg(Written, Count(Summary.Failed));
    return Written;
}

} // namespace

TfrmMain::TfrmMain(TDesktopSeam &Seam, QWidget *Parent)
    : QMainWindow(Parent), ui(std::make_unique<Ui::frmMain>()), FSeam(Seam)
{
    ui->setupUi(this);
    setFont(TwzApplication::UiFont());
    setWindowIcon(TwzApplication::Icon());
    setAcceptDrops(true);

    FModel = new TEntryListModel(this);
    ui->lvFiles->setModel(FModel);
    // The name column takes the width the others leave; a click on a
    // column header sorts by it.
    ui->lvFiles->header()->setSectionResizeMode(TEntryListModel::NameColumn, QHeaderView::Stretch);
    ui->lvFiles->header()->setSectionsClickable(true);
    ui->lvFiles->header()->setSortIndicatorShown(false);
    // Entries pulled out of the list become files where they are dropped.
    ui->lvFiles->setDragEnabled(true);
    ui->lvFiles->setDragDropMode(QAbstractItemView::DragOnly);

    // The preview sits right of the list, hidden until asked for.
    FSplitter = new QSplitter(Qt::Horizontal, ui->centralWidget);
    FSplitter->setObjectName(QStringLiteral("spPreview"));
    FSplitter->setChildrenCollapsible(false);
    delete ui->layMain->replaceWidget(ui->lvFiles, FSplitter);
    FSplitter->addWidget(ui->lvFiles);
    FPreview = new TPreviewPane(FSplitter);
    FSplitter->addWidget(FPreview);
    FSplitter->setStretchFactor(0, 1);
    FPreview->hide();

    FEncodings = new QActionGroup(this);
    FEncodings->setExclusive(true);
    ui->actView_EncodingAuto->setData(int(TwzEncoding::Auto));
    ui->actView_EncodingShiftJis->setData(int(TwzEncoding::Cp932));
    ui->actView_EncodingUtf8->setData(int(TwzEncoding::Utf8));
    for (QAction *Item :
         {ui->actView_EncodingAuto, ui->actView_EncodingShiftJis, ui->actView_EncodingUtf8})
        FEncodings->addAction(Item);

    // Ctrl+Q quits too, as elsewhere on this desktop; the menu shows Ctrl+W.
    ui->actFile_Exit->setShortcuts(
        {QKeySequence(Qt::CTRL | Qt::Key_W), QKeySequence(Qt::CTRL | Qt::Key_Q)});
    // The shortcuts work anywhere in the window, also for the actions that
    // only the context menu shows.
    addActions({ui->actFile_Open, ui->actFile_Exit, ui->actSelectAll, ui->actFile_AppOpen,
                ui->actFile_WriteOut, ui->actHelp_About, ui->actView_Details, ui->actView_Filter,
                ui->actView_IndexOrder, ui->actView_Preview});

    FmmmiRecent = new QMenu(QStringLiteral("最近使ったファイル(&R)"), this);
    FmmmiRecent->setObjectName(QStringLiteral("mmmiRecent"));
    const QList<QAction *> FileItems = ui->mmmiFile->actions();
    const qsizetype AfterOpen = FileItems.indexOf(ui->actFile_Open) + 1;
    ui->mmmiFile->insertMenu(FileItems.value(AfterOpen), FmmmiRecent);

    FedFilter = new TFilterEdit(ui->tbFilter);
    FedFilter->setObjectName(QStringLiteral("edFilter"));
    FedFilter->setPlaceholderText(QStringLiteral("名前の一部 (* と ? も使えます)"));
    FedFilter->setClearButtonEnabled(true);
    ui->tbFilter->addWidget(FedFilter);
    ui->tbFilter->hide();
    ui->tbFilter->toggleViewAction()->setVisible(false);

    FlblStatus = new QLabel(ui->sbMain);
    FlblStatus->setObjectName(QStringLiteral("lblStatus"));
    FlblNotice = new QLabel(ui->sbMain);
    FlblNotice->setObjectName(QStringLiteral("lblNotice"));
    ui->sbMain->addWidget(FlblStatus, 1);
    ui->sbMain->addPermanentWidget(FlblNotice);

    FpmMain = new QMenu(this);
    FpmMain->setObjectName(QStringLiteral("pmMain"));
    FpmMain->addActions({ui->actSelectAll, ui->actFile_AppOpen, ui->actFile_WriteOut});

    connect(ui->actFile_Open, &QAction::triggered, this, &TfrmMain::actFile_OpenExecute);
    connect(ui->actFile_Exit, &QAction::triggered, this, &TfrmMain::actFile_ExitExecute);
    connect(ui->actSelectAll, &QAction::triggered, this, &TfrmMain::actSelectAllExecute);
    connect(ui->actFile_AppOpen, &QAction::triggered, this, &TfrmMain::actFile_AppOpenExecute);
    connect(ui->actFile_WriteOut, &QAction::triggered, this, &TfrmMain::actFile_WriteOutExecute);
    connect(ui->actHelp_About, &QAction::triggered, this, &TfrmMain::actHelp_AboutExecute);
    connect(ui->lvFiles, &TFileListView::DblClick, this, &TfrmMain::lvFilesDblClick);
    connect(ui->lvFiles, &QWidget::customContextMenuRequested, this, &TfrmMain::lvFilesContextMenu);
    connect(ui->lvFiles->selectionModel(), &QItemSelectionModel::selectionChanged, this,
            &TfrmMain::lvFilesSelectItem);
    // A reset drops the selection without a selectionChanged signal.
    connect(FModel, &QAbstractItemModel::modelReset, this, &TfrmMain::lvFilesSelectItem);
    connect(ui->lvFiles->selectionModel(), &QItemSelectionModel::selectionChanged, this,
            &TfrmMain::UpdateStatus);
    connect(FModel, &QAbstractItemModel::modelReset, this, &TfrmMain::UpdateStatus);
    // What a write-out left in the status bar gives way to what is shown now.
    connect(ui->lvFiles->selectionModel(), &QItemSelectionModel::selectionChanged, ui->sbMain,
            &QStatusBar::clearMessage);
    connect(FModel, &QAbstractItemModel::modelReset, ui->sbMain, &QStatusBar::clearMessage);
    // The notice makes room for such a message while it is shown.
    connect(ui->sbMain, &QStatusBar::messageChanged, FlblNotice,
            [this](const QString &Message) { FlblNotice->setVisible(Message.isEmpty()); });
    connect(ui->lvFiles->header(), &QHeaderView::sectionClicked, this,
            &TfrmMain::lvFilesColumnClick);
    connect(ui->actView_Details, &QAction::toggled, this, &TfrmMain::actView_DetailsExecute);
    connect(ui->actView_Filter, &QAction::triggered, this, &TfrmMain::actView_FilterExecute);
    connect(ui->actView_IndexOrder, &QAction::triggered, this,
            &TfrmMain::actView_IndexOrderExecute);
    connect(FedFilter, &QLineEdit::textChanged, this, &TfrmMain::edFilterChange);
    connect(FedFilter, &TFilterEdit::Dismissed, this, &TfrmMain::edFilterDismiss);
    connect(FedFilter, &TFilterEdit::LeaveDown, ui->lvFiles, qOverload<>(&QWidget::setFocus));
    connect(ui->actView_Preview, &QAction::toggled, this, &TfrmMain::actView_PreviewExecute);
    connect(FEncodings, &QActionGroup::triggered, this, &TfrmMain::actView_EncodingExecute);
    connect(ui->lvFiles->selectionModel(), &QItemSelectionModel::currentChanged, this,
            &TfrmMain::lvFilesCurrentChanged);
    connect(ui->lvFiles, &TFileListView::DragOut, this, &TfrmMain::lvFilesDragOut);
    // After the pane's encoding box the arrow keys move through the entries again.
    connect(FPreview, &TPreviewPane::EncodingPicked, ui->lvFiles, qOverload<>(&QWidget::setFocus));
    connect(FSplitter, &QSplitter::splitterMoved, this,
            [this] { FSettings->SetPreviewSplitter(FSplitter->saveState()); });

    FormCreate();
}

TfrmMain::~TfrmMain()
{
    // The list may still paint while the widgets go; not from this archive.
    FModel->SetArchive(nullptr);
    FPreview->SetArchive(nullptr);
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
    if (ui->actView_Preview->isChecked())
        FSettings->SetPreviewSplitter(FSplitter->saveState());
    FModel->SetArchive(nullptr);
    FPreview->SetArchive(nullptr);
    FArchive.reset();
    // The copy and its folder; an application may still hold the file open,
    // which does not keep it on disk.
    FTempFileName.clear();
    FTempDir.reset();
}

void TfrmMain::closeEvent(QCloseEvent *Event)
{
    if (FBusy) {
        // The work in progress uses the archive: it stops at once, and the
        // window closes as soon as it has let go.
        FCloseRequested = true;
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
    if (FBusy)
        return;
    try {
        Body();
    } catch (const std::bad_alloc &) {
        // Memory that ran out outside the core says so as the core does.
        FSeam.ShowError(this, TwzApplication::ErrorDisplayText(TwzOutOfMemoryError()));
    } catch (const std::exception &Error) {
        FSeam.ShowError(this, TwzApplication::ErrorDisplayText(Error));
    } catch (...) {
        FSeam.ShowError(this, TwzApplication::ErrorDisplayText(
                                  QStringLiteral("予期しないエラーが発生しました")));
    }
}

void TfrmMain::LoadIndex(const QString &FileName)
{
    QGuiApplication::setOverrideCursor(Qt::WaitCursor);
    const auto RestoreCursor = qScopeGuard([] { QGuiApplication::restoreOverrideCursor(); });
    // A fresh archive, so that a failed load leaves the one on show intact.
    auto Loaded = std::make_unique<TwzCMB>();
    if (!Loaded->LoadIndex(FileName, FIndexEncoding))
        throw TwzFileOpenError(FileName);
    // The model lets go of the old archive before it goes.
    FArchive.swap(Loaded);
    ui->lvFiles->header()->setSortIndicatorShown(false);
    FModel->SetArchive(FArchive.get());
    FPreview->SetArchive(FArchive.get());
    Loaded.reset();
    setWindowTitle(FileName);
    FIndexFileName = FileName;
    FlblNotice->setText(ArchiveNotice(*FArchive));
    UpdateStatus();
    FSettings->AddRecentFile(QFileInfo(FileName).absoluteFilePath());
    UpdateRecentMenu();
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
    Guarded([&] {
        LoadIndex(FileName);
        Done = true;
    });
    return Done;
}

void TfrmMain::actFile_OpenExecute()
{
    Guarded([&] {
        const QString FileName =
            FSeam.GetOpenFileName(this, QStringLiteral("cmbファイルを開く"),
                                  QStringLiteral("cmb (*.cmb)"), FLastOpenPath);
        if (FileName.isEmpty())
            return;
        FLastOpenPath = FileName;
        LoadIndex(FileName);
    });
}

void TfrmMain::actFile_ExitExecute()
{
    close();
}

void TfrmMain::actSelectAllExecute()
{
    Guarded([&] { ui->lvFiles->selectAll(); });
}

QStringList TfrmMain::SelectedCaptions() const
{
    // The rows are what is shown: a filter's hidden entries are never selected.
    const auto Runs = TEntryListModel::Runs(ui->lvFiles->selectionModel()->selection());
    QStringList Captions;
    for (const auto &[First, Last] : Runs) {
        for (int Row = First; Row <= Last; ++Row)
            Captions << FModel->Caption(Row);
    }
    return Captions;
}

int TfrmMain::FirstSelectedRow() const
{
    int First = -1;
    for (const QItemSelectionRange &Range : ui->lvFiles->selectionModel()->selection()) {
        if (First < 0 || Range.top() < First)
            First = Range.top();
    }
    return First;
}

QWidget *TfrmMain::MessageOwner(const TProgressReporter &Progress)
{
    QWidget *Owner = Progress.MessageOwner();
    return Owner ? Owner : this;
}

void TfrmMain::actFile_WriteOutExecute()
{
    Guarded([&] {
        // It starts where the last write-out went, or beside the index.
        QString Start = FSettings->WriteOutFolder();
        if (Start.isEmpty() && !FIndexFileName.isEmpty())
            Start = QFileInfo(FIndexFileName).absolutePath();
        // Owned by the window: nothing else runs while it is open.
        const QString Folder = FSeam.BrowseForFolder(
            this, QStringLiteral("ファイルの書き出し先を指定してください"), Start);
        if (Folder.isEmpty() || !FArchive)
            return;
        FSettings->SetWriteOutFolder(Folder);
        WriteOut(Folder, SelectedCaptions());
    });
}

bool TfrmMain::WriteOut(const QString &Folder, const QStringList &Captions, bool ReportInStatusBar)
{
    TwzExtraction Job(*FArchive);
    QString Why;
    if (!Job.Open(Folder, &Why)) // gone since it was chosen
        throw TwzError(QStringLiteral("フォルダ %1 に書き出せません (%2)").arg(Folder, Why));
    for (const QString &Caption : Captions)
        Job.AddName(Caption);

    const TBusyScope Busy(*this, FBusy, FCloseRequested);
    std::unique_ptr<TProgressReporter> Progress = FSeam.CreateProgress(this, Captions.size());
    bool Collect = false;
    bool Stopping = false;
    QStringList Collected;
    const TwzExtraction::TwzSummary Summary = Job.Run(
        [&](const TwzExtraction::TwzResult &Result) {
            // Once a stop is asked for, what finished meanwhile is not shown.
            if (Result.Ok() || Stopping || FCloseRequested)
                return;
            if (Collect) {
                Collected << Result.Name + QStringLiteral(": ") + FailureReason(Result, true);
                return;
            }
            const TFailureChoice Choice =
                FSeam.ShowFailure(MessageOwner(*Progress), FailureBox(Result, true));
            Collect = Choice == TFailureChoice::CollectRest;
            if (Choice == TFailureChoice::Stop || FCloseRequested) {
                // The entries in progress are dropped whole.
                Stopping = true;
                Job.RequestStop();
            }
        },
        [&](qint64 EntriesDone, qint64 BytesDone) {
            if (!Stopping && (!Progress->Report(EntriesDone, BytesDone) || FCloseRequested))
                Stopping = true;
            return !Stopping;
        });
    Progress.reset();
    if (FCloseRequested)
        return false;
    if (!Collected.isEmpty())
        FSeam.ShowFailureSummary(
            this, QStringLiteral("%1 件は正常に書き出せませんでした").arg(Count(Collected.size())),
            Collected);
    // A drag's private folder is no place to tell the user of.
    if (ReportInStatusBar)
        ui->sbMain->showMessage(WriteOutStatus(Summary, Folder));
    return !Summary.Cancelled;
}

void TfrmMain::actFile_AppOpenExecute()
{
    Guarded([&] {
        const int Row = FirstSelectedRow();
        if (Row < 0 || !FArchive)
            return;
        OpenWithApplication(FModel->Caption(Row));
    });
}

QString TfrmMain::TempDir()
{
    if (!FTempDir) {
        // mkdtemp: a new folder that only this user can enter.
        auto Dir =
            std::make_unique<QTemporaryDir>(QDir::tempPath() + QStringLiteral("/cmbviewer-XXXXXX"));
        if (!Dir->isValid())
            throw TwzFileCreateError(
                QStringLiteral("%1 (%2)").arg(QDir::tempPath(), Dir->errorString()));
        FTempDir = std::move(Dir);
    }
    return FTempDir->path();
}

void TfrmMain::RemoveTempCopy()
{
    // An application may still hold it; then it goes with the folder.
    if (FTempDir && !FTempFileName.isEmpty())
        QFile::remove(FTempDir->filePath(FTempFileName));
    FTempFileName.clear();
}

void TfrmMain::OpenWithApplication(const QString &Caption)
{
    RemoveTempCopy();
    // Named as the entry's file, so the desktop picks the application by
    // its name; the bytes are those of the entry the full caption names.
    const QString Name = BareFileName(Caption);
    TwzExtraction Job(*FArchive);
    QString Why;
    if (!Job.Open(TempDir(), &Why))
        throw TwzFileCreateError(QStringLiteral("%1 (%2)").arg(FTempDir->path(), Why));
    Job.AddName(Caption, Name);

    const TBusyScope Busy(*this, FBusy, FCloseRequested);
    const std::unique_ptr<TProgressReporter> Progress = FSeam.CreateProgress(this, 1);
    // Written as a write-out writes: a refused name, an unreadable entry or
    // a full disk leaves nothing, and the file is complete and closed before
    // anyone is told of it.
    TwzExtraction::TwzResult Result;
    const TwzExtraction::TwzSummary Summary =
        Job.Run([&](const TwzExtraction::TwzResult &Written) { Result = Written; },
                [&](qint64, qint64 BytesDone) {
                    return Progress->Report(0, BytesDone) && !FCloseRequested;
                });
    if (Summary.Cancelled || FCloseRequested)
        return;
    if (!Result.Ok() || Result.IsFolder) {
        TFailureBox Box = FailureBox(Result, false);
        Box.Text = Caption + NotWrittenSuffix;
        if (Result.Ok())
            Box.Detail = QStringLiteral("フォルダを表す名前です");
        FSeam.ShowFailure(MessageOwner(*Progress), Box);
        return;
    }
    FTempFileName = Name;
    FSeam.ShellOpenFile(Result.Path);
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
    if (ui->lvFiles->selectionModel()->hasSelection())
        ui->actFile_AppOpen->trigger(); // does nothing while the action is disabled
}

void TfrmMain::lvFilesSelectItem()
{
    // The entry actions need an entry: enabled exactly while one is selected.
    const bool Any = ui->lvFiles->selectionModel()->hasSelection();
    ui->actFile_AppOpen->setEnabled(Any);
    ui->actFile_WriteOut->setEnabled(Any);
}

void TfrmMain::lvFilesContextMenu(const QPoint &Pos)
{
    FpmMain->popup(ui->lvFiles->viewport()->mapToGlobal(Pos));
}

// True when the file starts as an index does: a section line among its
// first lines. Lets an index be dropped whatever its name.
static bool LooksLikeIndex(const QString &FileName)
{
    QFile File(FileName);
    if (!QFileInfo(FileName).isFile() || !File.open(QIODevice::ReadOnly))
        return false;
    const QByteArray Head = File.read(4096);
    const QList<QByteArrayView> Lines =
        TwzIndexReader::SplitLines(TwzIndexReader::TextBeforeNul(Head));
    for (qsizetype i = 0; i < Lines.size() && i < 8; ++i) {
        const QByteArrayView Line = TwzIndexReader::Trim(Lines[i]);
        if (Line.size() >= 2 && Line.front() == '[' && Line.back() == ']')
            return true;
    }
    return false;
}

// The first local index among the dropped URLs: a .cmb file, or a file
// whose content starts like one. Empty when there is none.
static QString DroppedIndexFile(const QMimeData *Data)
{
    if (!Data || !Data->hasUrls())
        return QString();
    for (const QUrl &Url : Data->urls()) {
        if (!Url.isLocalFile())
            continue;
        const QString FileName = Url.toLocalFile();
        if (FileName.endsWith(QLatin1String(".cmb"), Qt::CaseInsensitive) ||
            LooksLikeIndex(FileName))
            return FileName;
    }
    return QString();
}

void TfrmMain::dragEnterEvent(QDragEnterEvent *Event)
{
    // Entries pulled out of the list are not dropped back in as an index.
    if (Event->source())
        return;
    if (!DroppedIndexFile(Event->mimeData()).isEmpty())
        Event->acceptProposedAction();
}

void TfrmMain::dropEvent(QDropEvent *Event)
{
    const QString FileName = DroppedIndexFile(Event->mimeData());
    if (FileName.isEmpty())
        return;
    Event->acceptProposedAction();
    FLastOpenPath = FileName;
    OpenIndexFile(FileName);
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
    FSettings = std::make_unique<TViewerSettings>();
    // A geometry that does not read leaves the window as it was made.
    restoreGeometry(FSettings->Geometry());
    ui->actView_Details->setChecked(FSettings->Details());
    FIndexEncoding = FSettings->IndexEncoding();
    for (QAction *Item : FEncodings->actions())
        Item->setChecked(Item->data().toInt() == int(FIndexEncoding));
    ui->actView_Preview->setChecked(FSettings->Preview());
    if (FSettings->FilterShown()) {
        FedFilter->setText(FSettings->FilterText());
        ui->tbFilter->show();
    }
    UpdateRecentMenu();
}

void TfrmMain::UpdateRecentMenu()
{
    FmmmiRecent->clear();
    const QStringList Files = FSettings->RecentFiles();
    for (qsizetype i = 0; i < Files.size(); ++i) {
        const QString File = Files[i];
        // "&&" keeps an "&" in a path from turning into a mnemonic.
        QString Label = QString(File).replace(QLatin1Char('&'), QLatin1String("&&"));
        Label = QStringLiteral("&%1 %2").arg(i + 1).arg(Label);
        QAction *Item = FmmmiRecent->addAction(Label);
        connect(Item, &QAction::triggered, this, [this, File] {
            if (FBusy)
                return;
            FLastOpenPath = File;
            OpenIndexFile(File);
        });
    }
    // Hidden until there is something to offer: the first start shows the
    // File menu as it always was.
    FmmmiRecent->menuAction()->setVisible(!Files.isEmpty());
}

void TfrmMain::KeepSelection(const std::function<void()> &Change)
{
    QItemSelectionModel *Selection = ui->lvFiles->selectionModel();
    const std::vector<bool> Entries = FModel->SelectedEntries(Selection->selection());
    const QModelIndex Current = Selection->currentIndex();
    const qsizetype CurrentEntry = Current.isValid() ? FModel->EntryAt(Current.row()) : -1;
    Change();
    const QItemSelection Kept = FModel->SelectionOf(Entries);
    if (!Kept.isEmpty())
        Selection->select(Kept, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    // The keyboard goes on from the row it was on, if that is still shown.
    const int CurrentRow = FModel->RowOf(CurrentEntry);
    if (CurrentRow >= 0) {
        Selection->setCurrentIndex(FModel->index(CurrentRow), QItemSelectionModel::NoUpdate);
        ui->lvFiles->scrollTo(FModel->index(CurrentRow));
    }
    // A reset moves the current row without saying so.
    ShowCurrentEntry();
}

void TfrmMain::lvFilesColumnClick(int Section)
{
    if (FBusy)
        return;
    // A second click on the same column turns the order round.
    const Qt::SortOrder Order =
        FModel->SortColumn() == Section && FModel->SortOrder() == Qt::AscendingOrder
            ? Qt::DescendingOrder
            : Qt::AscendingOrder;
    QGuiApplication::setOverrideCursor(Qt::WaitCursor);
    KeepSelection([&] { FModel->sort(Section, Order); });
    QGuiApplication::restoreOverrideCursor();
    QHeaderView *Header = ui->lvFiles->header();
    Header->setSortIndicator(Section, Order);
    Header->setSortIndicatorShown(true);
}

void TfrmMain::actView_IndexOrderExecute()
{
    if (FBusy)
        return;
    KeepSelection([&] { FModel->SortByIndex(); });
    ui->lvFiles->header()->setSortIndicatorShown(false);
}

void TfrmMain::actView_DetailsExecute(bool On)
{
    KeepSelection([&] { FModel->SetDetails(On); });
    if (On) {
        // Room for the largest number an entry can have.
        const int Width =
            ui->lvFiles->fontMetrics().horizontalAdvance(QStringLiteral("2,147,483,647")) + 16;
        ui->lvFiles->header()->resizeSection(TEntryListModel::SizeColumn, Width);
        ui->lvFiles->header()->resizeSection(TEntryListModel::OffsetColumn, Width);
        // Names keep at least the width they had alone. Not while the window
        // is made: it comes back at the size it was left at.
        const int Needed = 160 + 2 * Width + (width() - ui->lvFiles->viewport()->width());
        if (isVisible() && width() < Needed && !isMaximized() && !isFullScreen())
            resize(Needed, height());
    }
    FSettings->SetDetails(On);
}

void TfrmMain::actView_FilterExecute()
{
    ui->tbFilter->show();
    FedFilter->setFocus(Qt::ShortcutFocusReason);
    FedFilter->selectAll();
    FSettings->SetFilter(true, FedFilter->text());
}

void TfrmMain::edFilterChange(const QString &Text)
{
    if (FBusy) {
        // The write-out in progress works on the rows it took; the filter
        // applies when it is done.
        QTimer::singleShot(50, this, [this] { edFilterChange(FedFilter->text()); });
        return;
    }
    KeepSelection([&] { FModel->SetFilter(Text); });
    FSettings->SetFilter(!ui->tbFilter->isHidden(), Text);
}

void TfrmMain::edFilterDismiss()
{
    FedFilter->clear();
    ui->tbFilter->hide();
    ui->lvFiles->setFocus(Qt::OtherFocusReason);
    FSettings->SetFilter(false, QString());
}

void TfrmMain::actView_PreviewExecute(bool On)
{
    FSettings->SetPreview(On);
    if (!On) {
        if (FPreview->isAncestorOf(QApplication::focusWidget()))
            ui->lvFiles->setFocus(Qt::OtherFocusReason);
        FPreview->hide();
        // Nothing is read for a pane nobody sees.
        FPreview->Clear();
        return;
    }
    // A pane beside a list needs more room than the list alone.
    if (isVisible() && !isMaximized() && !isFullScreen() && (width() < 640 || height() < 400))
        resize(qMax(width(), 640), qMax(height(), 400));
    FPreview->show();
    if (!FSplitter->restoreState(FSettings->PreviewSplitter())) {
        const int Width = qMax(FSplitter->width(), 400);
        FSplitter->setSizes({Width - Width * 2 / 5, Width * 2 / 5});
    }
    ShowCurrentEntry();
}

void TfrmMain::lvFilesCurrentChanged()
{
    ShowCurrentEntry();
}

void TfrmMain::ShowCurrentEntry()
{
    if (!ui->actView_Preview->isChecked())
        return;
    // Rows are not entries once the list is sorted or filtered.
    const QModelIndex Current = ui->lvFiles->selectionModel()->currentIndex();
    FPreview->ShowEntry(Current.isValid() ? int(FModel->EntryAt(Current.row())) : -1);
}

void TfrmMain::actView_EncodingExecute(QAction *Chosen)
{
    if (FBusy) {
        // The work in progress reads this archive; the choice stays as it was.
        for (QAction *Item : FEncodings->actions())
            Item->setChecked(Item->data().toInt() == int(FIndexEncoding));
        return;
    }
    const auto Encoding = static_cast<TwzEncoding>(Chosen->data().toInt());
    if (Encoding == FIndexEncoding)
        return;
    // Holds for the indexes opened later too, until set back to 自動.
    FIndexEncoding = Encoding;
    FSettings->SetIndexEncoding(Encoding);
    Guarded([&] { ReloadIndex(); });
}

void TfrmMain::ReloadIndex()
{
    if (FIndexFileName.isEmpty())
        return;
    // An entry stays selected when it reads the same in the new encoding:
    // its bytes and its place are unchanged, only its name may read otherwise.
    QItemSelectionModel *Selection = ui->lvFiles->selectionModel();
    const auto Utf8Name = [this](qsizetype Entry) {
        const QUtf8StringView Name = FArchive->ItemNameUtf8(Entry);
        return QByteArray(Name.data(), Name.size());
    };
    std::vector<std::pair<qsizetype, QByteArray>> Selected;
    const std::vector<bool> Entries = FModel->SelectedEntries(Selection->selection());
    for (size_t Entry = 0; Entry < Entries.size(); ++Entry) {
        if (Entries[Entry])
            Selected.emplace_back(qsizetype(Entry), Utf8Name(qsizetype(Entry)));
    }
    const QModelIndex CurrentIndex = Selection->currentIndex();
    const qsizetype Current = CurrentIndex.isValid() ? FModel->EntryAt(CurrentIndex.row()) : -1;
    const QByteArray CurrentName = Current >= 0 ? Utf8Name(Current) : QByteArray();
    const int SortColumn = FModel->SortColumn();
    const Qt::SortOrder SortOrder = FModel->SortOrder();

    LoadIndex(FIndexFileName);

    const auto Same = [this](qsizetype Entry, const QByteArray &Name) {
        if (Entry >= FArchive->Count())
            return false;
        const QUtf8StringView Now = FArchive->ItemNameUtf8(Entry);
        return QByteArrayView(Now.data(), Now.size()) == QByteArrayView(Name);
    };
    if (SortColumn != TEntryListModel::NoSort) {
        FModel->sort(SortColumn, SortOrder);
        ui->lvFiles->header()->setSortIndicator(SortColumn, SortOrder);
        ui->lvFiles->header()->setSortIndicatorShown(true);
    }
    std::vector<bool> Kept(size_t(FArchive->Count()), false);
    for (const auto &[Entry, Name] : Selected) {
        if (Same(Entry, Name))
            Kept[size_t(Entry)] = true;
    }
    const QItemSelection Rows = FModel->SelectionOf(Kept);
    if (!Rows.isEmpty())
        Selection->select(Rows, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    const int CurrentRow = Current >= 0 && Same(Current, CurrentName) ? FModel->RowOf(Current) : -1;
    if (CurrentRow >= 0) {
        Selection->setCurrentIndex(FModel->index(CurrentRow), QItemSelectionModel::NoUpdate);
        ui->lvFiles->scrollTo(FModel->index(CurrentRow));
    }
}

std::unique_ptr<QMimeData> TfrmMain::DragOutData()
{
    const QStringList Captions = SelectedCaptions();
    if (Captions.isEmpty() || !FArchive)
        return nullptr;
    // A folder per drag: a drop target may still be copying from the last one.
    // It goes with the run's folder.
    QTemporaryDir Folder(TempDir() + QStringLiteral("/drag-XXXXXX"));
    if (!Folder.isValid())
        throw TwzFileCreateError(
            QStringLiteral("%1 (%2)").arg(FTempDir->path(), Folder.errorString()));
    Folder.setAutoRemove(false);
    if (!WriteOut(Folder.path(), Captions, false))
        return nullptr;
    // What the folder holds now was written whole; a failed entry left nothing.
    const QDir Written(Folder.path());
    QList<QUrl> Urls;
    for (const QString &Name : Written.entryList(
             QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System, QDir::Name))
        Urls << QUrl::fromLocalFile(Written.filePath(Name));
    if (Urls.isEmpty())
        return nullptr;
    auto Data = std::make_unique<QMimeData>();
    Data->setUrls(Urls);
    return Data;
}

void TfrmMain::lvFilesDragOut()
{
    Guarded([&] {
        std::unique_ptr<QMimeData> Data = DragOutData();
        // Let go while the entries were written: there is no drop to offer.
        if (!Data || !(QGuiApplication::mouseButtons() & Qt::LeftButton))
            return;
        auto *Drag = new QDrag(ui->lvFiles);
        const int Size = style()->pixelMetric(QStyle::PM_LargeIconSize);
        Drag->setPixmap(style()->standardIcon(QStyle::SP_FileIcon).pixmap(Size));
        Drag->setMimeData(Data.release());
        Drag->exec(Qt::CopyAction, Qt::CopyAction);
    });
}

namespace {

// A byte count as people read it: "512 バイト", "1.9 KiB", "3.0 GiB".
QString SizeText(qint64 Bytes)
{
    if (Bytes < 1024)
        return QStringLiteral("%1 バイト").arg(Bytes);
    static const char *const Units[] = {"KiB", "MiB", "GiB", "TiB"};
    double Value = double(Bytes) / 1024;
    int Unit = 0;
    while (Value >= 1024 && Unit < 3) {
        Value /= 1024;
        ++Unit;
    }
    return QStringLiteral("%1 %2").arg(Value, 0, 'f', 1).arg(QLatin1String(Units[Unit]));
}

} // namespace

void TfrmMain::UpdateStatus()
{
    if (FIndexFileName.isEmpty()) {
        FlblStatus->clear();
        return;
    }
    const qsizetype Total = FModel->EntryCount();
    const int Shown = FModel->rowCount();
    qsizetype Selected = 0;
    qint64 Bytes = 0;
    for (const auto &[First, Last] :
         TEntryListModel::Runs(ui->lvFiles->selectionModel()->selection())) {
        Selected += Last - First + 1;
        for (int Row = First; Row <= Last; ++Row)
            Bytes += qMax<qint64>(0, FModel->EntrySize(Row));
    }
    QString Text;
    if (Selected == 0)
        Text = FModel->Filtered() ? QStringLiteral("%1 件中 %2 件を表示").arg(Total).arg(Shown)
                                  : QStringLiteral("%1 件").arg(Total);
    else if (FModel->Filtered())
        Text = QStringLiteral("%1 件中 %2 件を表示、%3 件を選択 (%4)")
                   .arg(Total)
                   .arg(Shown)
                   .arg(Selected)
                   .arg(SizeText(Bytes));
    else
        Text = QStringLiteral("%1 件中 %2 件を選択 (%3)")
                   .arg(Total)
                   .arg(Selected)
                   .arg(SizeText(Bytes));
    FlblStatus->setText(Text);
}

QString TfrmMain::ArchiveNotice(const TwzCMB &Archive) const
{
    return TwzArchiveState::Of(Archive).Message();
}
