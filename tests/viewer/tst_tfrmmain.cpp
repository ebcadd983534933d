/*
 * Drives the main window through its named actions and checks menus, the list, the entry actions
 * that follow the selection, opening, dropping, renaming, shortcuts and the about box. A fake
 * desktop seam answers the file dialogs from a queue, runs modal dialogs through a hook and
 * records error messages, so no real dialog ever blocks. init builds a window through the fixture
 * and cleanup tears it down, so each test starts from an empty window. Most tests first call
 * OpenThree, which writes a three-entry index into the temporary folder and opens it. The
 * assertions read the entry model, the selection model, the archive and the title, not painted
 * pixels.
 */
#include "tentrylistmodel.h"
#include "tfakedesktopseam.h"
#include "tfilelistview.h"
#include "tfrmmain.h"
#include "tpreviewpane.h"
#include "tviewerfixture.h"
#include "twindowfixture.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QHeaderView>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QMimeData>
#include <QSignalSpy>
#include <QSplitter>
#include <QStackedWidget>
#include <QStatusBar>
#include <QTemporaryDir>
#include <QTest>

using namespace Qt::StringLiterals;
#include <QUrl>

#include <cerrno>
#include <cstring>
#include <sys/stat.h>
#include <unistd.h>

// FWindow, FSeam, FDir, List and Action come from the privately inherited fixture. The QObject
// base lets QTest run each private slot as a test.
class TestTfrmMain : public QObject, private TWindowFixture
{
    Q_OBJECT

private:
    // Reads names from the model the list shows, in row order, so the tests compare what is listed
    // rather than what the archive holds.
    QStringList ListedNames() const { return ShownNames(*FWindow->EntryModel()); }
    // Counts rows that are wholly selected; with the single-column model this is the number of
    // selected entries.
    int SelectedRows() const { return int(List()->selectionModel()->selectedRows().size()); }
    bool EntryActionsEnabled() const
    {
        // The two entry actions must switch together; in debug builds the assert catches one
        // drifting from the other, and one result stands for both.
        const bool appOpen = Action("actFile_AppOpen")->isEnabled();
        const bool writeOut = Action("actFile_WriteOut")->isEnabled();
        Q_ASSERT(appOpen == writeOut);
        return appOpen;
    }
    void Select(int Row, QItemSelectionModel::SelectionFlags Flags)
    {
        // Rows is added so that a row number selects the whole row, the form selectedRows counts;
        // Flags picks select, deselect, toggle or clear-and-select.
        List()->selectionModel()->select(FWindow->EntryModel()->index(Row),
                                         Flags | QItemSelectionModel::Rows);
    }

    // An index of three entries, opened through the Open action.
    QString OpenThree()
    {
        // The second name holds a backslash and non-ASCII text, so listing and renaming are tested
        // with both.
        const QString path = WriteArchive(FDir->path(), QStringLiteral("three.cmb"),
                                          {{QStringLiteral("a.txt"), "A"},
                                           {QStringLiteral("画像\\b.png"), "BB"},
                                           {QStringLiteral("c.txt"), "CCC"}});
        // The fake seam answers the next open dialog with this path. It must be queued before the
        // trigger; with the queue empty the dialog counts as cancelled.
        FSeam->OpenFileAnswers << path;
        Action("actFile_Open")->trigger();
        return path;
    }

private slots:
    // A failed QVERIFY in init fails the test before its body runs.
    void init() { QVERIFY(SetUpWindow()); }
    void cleanup() { TearDownWindow(); }

    void ActionTable_data()
    {
        QTest::addColumn<QString>("Name");
        QTest::addColumn<QString>("Caption");
        QTest::addColumn<QKeySequence>("Shortcut");
        QTest::addColumn<bool>("EnabledAtStart");
        QTest::addColumn<QString>("Category");

        QTest::newRow("open") << "actFile_Open"
                              << "cmbを開く(&O)" << QKeySequence(QStringLiteral("Ctrl+O")) << true
                              << "File";
        QTest::newRow("exit") << "actFile_Exit"
                              << "終了(&X)" << QKeySequence(QStringLiteral("Ctrl+W")) << true
                              << "File";
        // Select all has an empty category, which is what an unset dynamic property reads back as.
        QTest::newRow("select all")
            << "actSelectAll"
            << "すべて選択(&L)" << QKeySequence(QStringLiteral("Ctrl+A")) << true << "";
        // The entry actions start disabled because an empty window has no selected row.
        QTest::newRow("open with application")
            << "actFile_AppOpen"
            << "アプリケーションで開く(&A)" << QKeySequence() << false << "File";
        QTest::newRow("write out") << "actFile_WriteOut"
                                   << "ファイルを書き出す(&W)" << QKeySequence() << false << "File";
        QTest::newRow("about") << "actHelp_About"
                               << "バージョン情報(&A)" << QKeySequence() << true << "Help";
        QTest::newRow("details") << "actView_Details"
                                 << "詳細表示(&D)" << QKeySequence() << true << "View";
        QTest::newRow("filter") << "actView_Filter"
                                << "フィルタ(&F)" << QKeySequence(QStringLiteral("Ctrl+F")) << true
                                << "View";
        QTest::newRow("index order") << "actView_IndexOrder"
                                     << "インデックス順(&I)" << QKeySequence() << true << "View";
        QTest::newRow("preview") << "actView_Preview"
                                 << "プレビュー(&P)" << QKeySequence(QStringLiteral("F3")) << true
                                 << "View";
    }
    void ActionTable()
    {
        QFETCH(QString, Name);
        QFETCH(QString, Caption);
        QFETCH(QKeySequence, Shortcut);
        QFETCH(bool, EnabledAtStart);
        QFETCH(QString, Category);

        // findChild searches the whole tree, so an action owned by a menu is found too; the last
        // check then demands that the window itself lists it.
        auto *act = FWindow->findChild<QAction *>(Name);
        QVERIFY(act);
        QCOMPARE(act->text(), Caption);
        QCOMPARE(act->shortcut(), Shortcut);
        QCOMPARE(act->isEnabled(), EnabledAtStart);
        QCOMPARE(act->property("category").toString(), Category);
        // Every shortcut works anywhere in the window, so every action is the window's.
        QVERIFY(FWindow->actions().contains(act));
    }

    // The menus as they show: a hidden item (the recent files before there
    // are any) is left out.
    void MenusInOrder()
    {
        // Turns actions into names as a user sees them: a submenu by its menu's object name, a
        // separator as "-", hidden actions dropped.
        auto names = [](const QList<QAction *> &Actions) {
            QStringList result;
            for (QAction *act : Actions) {
                if (!act->isVisible())
                    continue;
                if (act->menu())
                    result << act->menu()->objectName();
                else
                    result << (act->isSeparator() ? QStringLiteral("-") : act->objectName());
            }
            return result;
        };
        auto *bar = FWindow->findChild<QMenuBar *>(QStringLiteral("mmMain"));
        QVERIFY(bar);
        // The named bar must be the one installed as the window's menu bar, not some stray child.
        QCOMPARE(FWindow->menuBar(), bar);
        const QList<QAction *> top = bar->actions();
        QCOMPARE(top.size(), 4);
        QCOMPARE(top[0]->text(), QStringLiteral("ファイル(&F)"));
        QCOMPARE(top[1]->text(), QStringLiteral("編集(&E)"));
        QCOMPARE(top[2]->text(), QStringLiteral("表示(&V)"));
        QCOMPARE(top[3]->text(), QStringLiteral("ヘルプ(&H)"));
        QCOMPARE(
            names(top[0]->menu()->actions()),
            QStringList({u"actFile_New"_s, u"actFile_Open"_s, u"-"_s, u"actFile_Save"_s,
                         u"actFile_SaveAs"_s, u"actFile_SaveCompacted"_s, u"-"_s,
                         u"actFile_AppOpen"_s, u"actFile_WriteOut"_s, u"-"_s, u"actFile_Exit"_s}));
        QCOMPARE(names(top[1]->menu()->actions()),
                 QStringList({u"actEdit_Add"_s, u"actEdit_AddFolder"_s, u"actEdit_Replace"_s,
                              u"-"_s, u"actEdit_Delete"_s, u"actEdit_Rename"_s}));
        // The View menu ends with its two submenus, listed by their menus' object names.
        QCOMPARE(names(top[2]->menu()->actions()),
                 QStringList({u"actView_Details"_s, u"actView_FolderTree"_s, u"actView_Filter"_s,
                              u"-"_s, u"actView_IndexOrder"_s, u"-"_s, u"actView_Preview"_s,
                              u"mmmiEncoding"_s, u"mmmiLanguage"_s}));
        auto *encodings = FWindow->findChild<QMenu *>(QStringLiteral("mmmiEncoding"));
        QVERIFY(encodings);
        QCOMPARE(encodings->title(), QStringLiteral("文字コード(&E)"));
        QCOMPARE(names(encodings->actions()),
                 QStringList({u"actView_EncodingAuto"_s, u"actView_EncodingShiftJis"_s,
                              u"actView_EncodingUtf8"_s}));
        QCOMPARE(names(top[3]->menu()->actions()), QStringList({u"actHelp_About"_s}));

        // Once an index has been opened it is offered again, after cmbを開く.
        OpenThree();
        // mmmiRecent now shows right after the Open action; every other item keeps its place.
        QCOMPARE(
            names(top[0]->menu()->actions()),
            QStringList({u"actFile_New"_s, u"actFile_Open"_s, u"mmmiRecent"_s, u"-"_s,
                         u"actFile_Save"_s, u"actFile_SaveAs"_s, u"actFile_SaveCompacted"_s, u"-"_s,
                         u"actFile_AppOpen"_s, u"actFile_WriteOut"_s, u"-"_s, u"actFile_Exit"_s}));

        // The context popup holds select all, the two entry actions, then the editing actions
        // after a single separator.
        auto *popup = FWindow->findChild<QMenu *>(QStringLiteral("pmMain"));
        QVERIFY(popup);
        QCOMPARE(
            names(popup->actions()),
            QStringList({u"actSelectAll"_s, u"actFile_AppOpen"_s, u"actFile_WriteOut"_s, u"-"_s,
                         u"actEdit_Replace"_s, u"actEdit_Delete"_s, u"actEdit_Rename"_s}));
    }

    void InitialWindow()
    {
        QCOMPARE(FWindow->objectName(), QStringLiteral("frmMain"));
        QCOMPARE(FWindow->windowTitle(), QStringLiteral("cmbViewer"));
        // The start size is 200 x 224 with a 12-pixel font; DoubleClick resizes back to this size
        // so its empty-space point lies below the rows.
        QCOMPARE(FWindow->size(), QSize(200, 224));
        QCOMPARE(FWindow->font().pixelSize(), 12);
        // An empty archive already exists at start; only Exit leaves the window without one, as
        // ExitClosesTheWindowAndReleasesTheArchive checks.
        QVERIFY(FWindow->Archive());
        QVERIFY(FWindow->Archive()->Items().isEmpty());

        TFileListView *view = List();
        QVERIFY(view);
        QCOMPARE(view->model()->rowCount(), 0);
        QCOMPARE(view->model()->columnCount(), 1);
        QCOMPARE(view->model()->headerData(0, Qt::Horizontal).toString(),
                 QStringLiteral("ファイル名"));
        QVERIFY(!view->header()->isHidden());
        QCOMPARE(view->selectionMode(), QAbstractItemView::ExtendedSelection);
        // Editing starts only by the edit key or by a click on an already selected row, which
        // leaves double-click free for opening with an application.
        QCOMPARE(view->editTriggers(),
                 QAbstractItemView::EditKeyPressed | QAbstractItemView::SelectedClicked);
        // With sorting off, rows appear in the order the model gives them.
        QVERIFY(!view->isSortingEnabled());
        // Drawn as a list: no grid, no row numbers.
        QVERIFY(view->verticalHeader()->isHidden());
        QVERIFY(!view->showGrid());
        // The list fills the window; the preview beside it is hidden at
        // first, and so are the message bars above it.
        auto *splitter = FWindow->findChild<QSplitter *>(QStringLiteral("spPreview"));
        QVERIFY(splitter);
        QLayout *layout = FWindow->centralWidget()->layout();
        // Three layout items: the two message bars at 0 and 1, and the splitter last at 2.
        QCOMPARE(layout->count(), 3);
        QCOMPARE(layout->indexOf(splitter), 2);
        for (const char *bar : {"barSettings", "barArchive"}) {
            auto *widget = FWindow->findChild<QWidget *>(QLatin1String(bar));
            QVERIFY(widget);
            QVERIFY(layout->indexOf(widget) < 2);
            QVERIFY(widget->isHidden());
        }
        // The list shares its place with the folder tree, which is hidden.
        auto *area = FWindow->findChild<QStackedWidget *>(QStringLiteral("stFiles"));
        QVERIFY(area);
        // The stacked file area is the splitter's first pane; the preview pane comes after it.
        QCOMPARE(splitter->indexOf(area), 0);
        QCOMPARE(area->currentWidget(), view);
        QVERIFY(FWindow->PreviewPane()->isHidden());
        QVERIFY(!Action("actView_Preview")->isChecked());

        auto *status = FWindow->findChild<QStatusBar *>(QStringLiteral("sbMain"));
        QVERIFY(status);
        QVERIFY(status->currentMessage().isEmpty());
        QVERIFY(FWindow->findChild<QLabel *>(QStringLiteral("lblStatus"))->text().isEmpty());
    }

    // Names are not cut off at a fixed width: the column follows the window.
    void NameColumnFillsTheWidth()
    {
        // The column width follows the viewport, which only has its real size once the window is
        // shown and exposed.
        FWindow->show();
        QVERIFY(QTest::qWaitForWindowExposed(FWindow.get()));
        QCOMPARE(List()->columnWidth(0), List()->viewport()->width());
        FWindow->resize(500, 300);
        // QTRY because the column follows the resize through layout events that arrive after
        // resize returns.
        QTRY_COMPARE(List()->columnWidth(0), List()->viewport()->width());
        // A 500-wide window gives a viewport over 400, so this fails if the column had kept its
        // old width of under 200.
        QVERIFY(List()->columnWidth(0) > 400);
    }

    void OpenListsTheEntries()
    {
        const QString path = OpenThree();
        // The seam records the title, the filter and the start path of the last open dialog.
        QCOMPARE(FSeam->LastOpenTitle, QStringLiteral("cmbファイルを開く"));
        // "cmb" first, the one chosen; all files besides.
        QCOMPARE(FSeam->LastOpenFilter, QStringLiteral("cmb (*.cmb);;すべてのファイル (*)"));
        // Nothing has been chosen yet in this window, so the dialog is given no start path.
        QVERIFY(FSeam->LastOpenPreviousPath.isEmpty());
        QVERIFY(FSeam->Errors().isEmpty());
        QCOMPARE(ListedNames(),
                 QStringList({u"a.txt"_s, QStringLiteral("画像\\b.png"), u"c.txt"_s}));
        QCOMPARE(FWindow->windowTitle(), path);
        QCOMPARE(FWindow->Archive()->Items().size(), 3);
        // Opening selects nothing, so the entry actions stay off.
        QCOMPARE(SelectedRows(), 0);
        QVERIFY(!EntryActionsEnabled());
        // Rows of one height, whole lines of text, Japanese or not.
        for (int row = 1; row < 3; ++row)
            QCOMPARE(List()->rowHeight(row), List()->rowHeight(0));
        // Every row is at least one line of the list's font high, so no text is clipped.
        QVERIFY(List()->rowHeight(0) >= List()->fontMetrics().height());
    }

    void OpenOffersThePreviousPath()
    {
        const QString first = OpenThree();
        const QString missing = FDir->filePath(QStringLiteral("gone.cmb"));
        FSeam->OpenFileAnswers << missing;
        Action("actFile_Open")->trigger();
        // The second dialog started at the index that was then open.
        QCOMPARE(FSeam->LastOpenPreviousPath, first);
        // With the answer queue now empty, this third open is cancelled.
        Action("actFile_Open")->trigger(); // cancelled
        // The cancelled dialog was offered the missing path that was chosen last, not the index
        // that is still shown.
        QCOMPARE(FSeam->LastOpenPreviousPath, missing);
    }

    // The dialog starts at the index on show; with none, where the last
    // index was chosen, at this start or the one before.
    void OpenStartsAtTheIndexShown()
    {
        QVERIFY(QDir(FDir->path()).mkdir(u"other"_s));
        const QString shown =
            WriteArchive(FDir->path(), u"shown.cmb"_s, {{u"a.txt"_s, QByteArray("A")}});
        // The folder exists but the file in it does not, so opening this path fails.
        const QString elsewhere = FDir->filePath(u"other/gone.cmb"_s);
        FSeam->OpenFileAnswers << shown << elsewhere;
        Action("actFile_Open")->trigger();
        Action("actFile_Open")->trigger(); // fails: the index shown stays
        Action("actFile_Open")->trigger(); // cancelled
        QCOMPARE(FSeam->LastOpenPreviousPath, shown);

        // A fresh window with no index shown; the folder where the last index was chosen carries
        // over to it.
        NewWindow();
        Action("actFile_Open")->trigger();
        QCOMPARE(FSeam->LastOpenPreviousPath, FDir->path());
    }

    // Whatever goes wrong, the window keeps showing the index it had.
    void FailedOpenChangesNothing_data()
    {
        QTest::addColumn<QString>("FileName");
        QTest::addColumn<QByteArray>("IndexText"); // written to FileName when not empty
        QTest::addColumn<QString>("Error");        // %1: the path

        // No path is queued: the dialog is cancelled and no error is expected.
        QTest::newRow("cancelled") << QString() << QByteArray() << QString();
        QTest::newRow("missing file")
            << "missing.cmb" << QByteArray() << QStringLiteral("ファイル %1 は開けません.");
        QTest::newRow("missing folder")
            << "no/such/dir/x.cmb" << QByteArray() << QStringLiteral("ファイル %1 は開けません.");
        // An entry section whose first value, 12a, is not an integer; the message quotes that
        // text.
        QTest::newRow("bad number") << "bad.cmb"
                                    << QByteArray("[BinaryCombineData]\r\nd.bin\r\n\r\n"
                                                  "[x.txt]\r\n12a\r\n3\r\n")
                                    << QStringLiteral("'12a' は整数ではありません.");
        // What cannot be read as a file says why, below.
        const auto why = [](const QString &Reason) {
            return QStringLiteral("ファイル %1 は開けません.\n") + Reason;
        };
        QTest::newRow("a folder") << "folder.cmb" << QByteArray()
                                  << why(u"通常のファイルではありません: フォルダです"_s);
        QTest::newRow("a FIFO") << "fifo.cmb" << QByteArray()
                                << why(u"通常のファイルではありません: 名前付きパイプです"_s);
        // An absolute path is used as it stands; relative names are joined to the temporary
        // folder.
        QTest::newRow("a device") << "/dev/null" << QByteArray()
                                  << why(u"通常のファイルではありません: デバイスです"_s);
        // Valid index text that the test then makes write-only, so the reason is the system text
        // for EACCES in the local encoding.
        QTest::newRow("no permission") << "locked.cmb" << QByteArray("[BinaryCombineData]\r\n")
                                       << why(QString::fromLocal8Bit(std::strerror(EACCES)));
    }
    void FailedOpenChangesNothing()
    {
        QFETCH(QString, FileName);
        QFETCH(QByteArray, IndexText);
        QFETCH(QString, Error);

        // A good index is open with one row selected, so every value checked at the end has a
        // known state to keep.
        const QString good = OpenThree();
        Select(1, QItemSelectionModel::ClearAndSelect);
        // The archive pointer is kept to prove that the window still holds the very same archive
        // object afterwards.
        const TwzCMB *archiveBefore = FWindow->Archive();

        QString path;
        if (!FileName.isEmpty()) {
            path = QDir::isAbsolutePath(FileName) ? FileName : FDir->filePath(FileName);
            if (!IndexText.isEmpty())
                WriteIndexText(FDir->path(), FileName, IndexText);
            const QByteArray tag = QTest::currentDataTag();
            // Folders, FIFOs and permissions cannot be held in the data table, so they are made
            // here according to the row tag.
            if (tag == "a folder")
                QVERIFY(QDir(FDir->path()).mkdir(FileName));
            if (tag == "a FIFO")
                QCOMPARE(::mkfifo(QFile::encodeName(path).constData(), 0600), 0);
            if (tag == "no permission") {
                // root ignores permission bits, so the open would succeed and this row would prove
                // nothing.
                if (::geteuid() == 0)
                    QSKIP("root reads any file");
                // Owner write only: the file exists but cannot be read.
                QVERIFY(QFile::setPermissions(path, QFileDevice::WriteOwner));
            }
            FSeam->OpenFileAnswers << path;
        }
        Action("actFile_Open")->trigger();

        // Only the file messages carry %1; the bad-number message has none, and QString::arg on it
        // would print a warning.
        if (Error.contains(QLatin1String("%1")))
            Error = Error.arg(path);
        // A failure gives exactly one error and a cancel gives none.
        QCOMPARE(FSeam->Errors(), Error.isEmpty() ? QStringList() : QStringList{Error});
        QCOMPARE(ListedNames(),
                 QStringList({u"a.txt"_s, QStringLiteral("画像\\b.png"), u"c.txt"_s}));
        QCOMPARE(FWindow->windowTitle(), good);
        QCOMPARE(FWindow->Archive(), archiveBefore);
        QCOMPARE(FWindow->Archive()->Items().size(), 3);
        // The data file name derived from the good index, its path plus .bin, is unchanged too.
        QCOMPARE(FWindow->Archive()->DataFileName(), good + QStringLiteral(".bin"));
        // The selection made before the failed open survives it, so the entry actions stay
        // enabled.
        QCOMPARE(SelectedRows(), 1);
        QVERIFY(EntryActionsEnabled());
    }

    void ReopenReplacesTheListAndClearsTheSelection()
    {
        OpenThree();
        Select(0, QItemSelectionModel::ClearAndSelect);
        QVERIFY(EntryActionsEnabled());

        const QString other = WriteArchive(FDir->path(), QStringLiteral("other.cmb"),
                                           {{QStringLiteral("only.txt"), "1"}});
        FSeam->OpenFileAnswers << other;
        Action("actFile_Open")->trigger();
        QCOMPARE(ListedNames(), QStringList({u"only.txt"_s}));
        QCOMPARE(FWindow->windowTitle(), other);
        // Loading another index clears the selection, and the entry actions go off with it.
        QCOMPARE(SelectedRows(), 0);
        QVERIFY(!EntryActionsEnabled());
    }

    void SelectAllOnAnEmptyList()
    {
        Action("actSelectAll")->trigger();
        // Select all on zero rows selects nothing.
        QCOMPARE(SelectedRows(), 0);
        QVERIFY(!EntryActionsEnabled());
    }

    void SelectAllIsOneRange()
    {
        OpenThree();
        // A partial selection comes first, so select all must replace it.
        Select(1, QItemSelectionModel::ClearAndSelect);
        Action("actSelectAll")->trigger();
        QCOMPARE(SelectedRows(), 3);
        // selection() holds ranges; one range means the three rows were selected as one contiguous
        // block rather than as three single rows.
        QCOMPARE(List()->selectionModel()->selection().size(), 1);
        QVERIFY(EntryActionsEnabled());
    }

    // The entry actions follow whether anything is selected, not the last change.
    void EntryActionsFollowTheSelection()
    {
        OpenThree();
        Select(0, QItemSelectionModel::Select);
        QVERIFY(EntryActionsEnabled());
        // Row 2 is added before row 0 is removed, so the selection never empties; the actions stay
        // on although the last change was a deselect.
        Select(2, QItemSelectionModel::Select);
        Select(0, QItemSelectionModel::Deselect);
        QVERIFY(EntryActionsEnabled());
        Select(2, QItemSelectionModel::Deselect);
        QVERIFY(!EntryActionsEnabled());
        // Toggle on an unselected row selects it, which enables the actions again.
        Select(1, QItemSelectionModel::Toggle);
        QVERIFY(EntryActionsEnabled());
        List()->clearSelection();
        QVERIFY(!EntryActionsEnabled());
    }

    void ClickSelectsAndEnables()
    {
        OpenThree();
        FWindow->show();
        QVERIFY(QTest::qWaitForWindowExposed(FWindow.get()));
        // visualRect gives real coordinates only once the window is shown and exposed.
        const QRect row = List()->visualRect(FWindow->EntryModel()->index(0));
        QTest::mouseClick(List()->viewport(), Qt::LeftButton, {}, row.center());
        QCOMPARE(SelectedRows(), 1);
        QVERIFY(EntryActionsEnabled());
    }

    void DoubleClick_data()
    {
        QTest::addColumn<bool>("OnItem");
        QTest::addColumn<int>("Runs");
        // Runs is how often App Open must fire for the double-click.
        QTest::newRow("on an item") << true << 1;
        QTest::newRow("on empty space") << false << 0;
    }
    void DoubleClick()
    {
        QFETCH(bool, OnItem);
        QFETCH(int, Runs);
        OpenThree();
        // Back at the start size, three rows leave empty space at the bottom of the viewport.
        FWindow->resize(200, 224);
        FWindow->show();
        QVERIFY(QTest::qWaitForWindowExposed(FWindow.get()));
        QSignalSpy appOpen(Action("actFile_AppOpen"), &QAction::triggered);

        const QRect row = List()->visualRect(FWindow->EntryModel()->index(1));
        // Three pixels above the viewport's bottom edge, in the row's column; the next check
        // confirms that no item lies there.
        const QPoint where =
            OnItem ? row.center() : QPoint(row.center().x(), List()->viewport()->height() - 3);
        QVERIFY(List()->indexAt(where).isValid() == OnItem);
        QTest::mouseDClick(List()->viewport(), Qt::LeftButton, {}, where);
        QCOMPARE(appOpen.count(), Runs);
        // A double-click is no slow second click: no caption editor opens.
        QTest::qWait(QApplication::doubleClickInterval() + 100);
        QVERIFY(!List()->viewport()->findChild<QLineEdit *>());
    }

    void DoubleClickWhileDisabledDoesNothing()
    {
        OpenThree();
        Select(0, QItemSelectionModel::ClearAndSelect);
        // Disabled by hand although a row is selected; DblClick is then emitted directly, with no
        // mouse or focus involved.
        Action("actFile_AppOpen")->setEnabled(false);
        QSignalSpy appOpen(Action("actFile_AppOpen"), &QAction::triggered);
        emit List()->DblClick();
        // No trigger recorded means the double-click did not run the disabled action.
        QCOMPARE(appOpen.count(), 0);
    }

    void EditingACaptionChangesTheName_data()
    {
        QTest::addColumn<bool>("ByClick");
        QTest::newRow("F2") << false;
        QTest::newRow("click on the selected item") << true;
    }
    void EditingACaptionChangesTheName()
    {
        QFETCH(bool, ByClick);
        OpenThree();
        FWindow->show();
        QVERIFY(QTest::qWaitForWindowExposed(FWindow.get()));
        const QModelIndex second = FWindow->EntryModel()->index(1);
        if (ByClick) {
            const QPoint where = List()->visualRect(second).center();
            QTest::mouseClick(List()->viewport(), Qt::LeftButton, {}, where);
            QCOMPARE(SelectedRows(), 1);
            // A second click, too late to make a double-click, starts editing.
            QTest::mouseClick(List()->viewport(), Qt::LeftButton, {}, where,
                              QApplication::doubleClickInterval() + 50);
        } else {
            // The current index plus focus make F2, an EditKeyPressed trigger, edit row 1.
            List()->setCurrentIndex(second);
            List()->setFocus();
            QTest::keyClick(List(), Qt::Key_F2);
        }
        QLineEdit *editor = nullptr;
        // The editor can appear after events have run; the assignment inside the macro keeps the
        // editor that was found.
        QTRY_VERIFY((editor = List()->viewport()->findChild<QLineEdit *>()));
        QVERIFY(editor->isVisible());
        // The editor starts with the full name, backslash and non-ASCII part included.
        QCOMPARE(editor->text(), QStringLiteral("画像\\b.png"));
        editor->setText(QStringLiteral("renamed.png"));
        QTest::keyClick(editor, Qt::Key_Return);
        // The delegate commits from a queued call.
        QTRY_COMPARE(ListedNames(), QStringList({u"a.txt"_s, u"renamed.png"_s, u"c.txt"_s}));
        // A rename of that entry, unsaved: the archive shown holds the name.
        QCOMPARE(FWindow->Archive()->Items().at(1).Name, QStringLiteral("renamed.png"));
        // The title gains a leading '*' after the change, as a new archive with an added file does
        // in the drop test.
        QVERIFY(FWindow->windowTitle().startsWith(u'*'));
    }

    void Shortcuts_data()
    {
        QTest::addColumn<QString>("Name");
        QTest::addColumn<QKeySequence>("Keys");
        QTest::newRow("open") << "actFile_Open" << QKeySequence(QStringLiteral("Ctrl+O"));
        QTest::newRow("select all") << "actSelectAll" << QKeySequence(QStringLiteral("Ctrl+A"));
        QTest::newRow("exit") << "actFile_Exit" << QKeySequence(QStringLiteral("Ctrl+W"));
        QTest::newRow("new") << "actFile_New" << QKeySequence(QStringLiteral("Ctrl+N"));
        QTest::newRow("save as") << "actFile_SaveAs"
                                 << QKeySequence(QStringLiteral("Ctrl+Shift+S"));
    }
    void Shortcuts()
    {
        QFETCH(QString, Name);
        QFETCH(QKeySequence, Keys);
        OpenThree();
        FWindow->show();
        // Window shortcuts need an active window; activating it and waiting makes this hold where
        // showing alone does not activate it.
        QApplication::setActiveWindow(FWindow.get());
        QVERIFY(QTest::qWaitForWindowActive(FWindow.get()));
        // Keys go to the list, so each shortcut must reach the window's action from a child
        // widget, which is why ActionTable requires the window to hold every action.
        List()->setFocus();
        QSignalSpy triggered(FWindow->findChild<QAction *>(Name), &QAction::triggered);
        QTest::keySequence(List(), Keys);
        // Exactly one trigger; a key bound to two actions would be ambiguous and Qt would trigger
        // neither.
        QCOMPARE(triggered.count(), 1);
    }

    void ExitClosesTheWindowAndReleasesTheArchive()
    {
        OpenThree();
        FWindow->show();
        Action("actFile_Exit")->trigger();
        // Exit hides the window and drops its archive, leaving the archive pointer null.
        QVERIFY(!FWindow->isVisible());
        QVERIFY(!FWindow->Archive());
    }

    void AboutLeavesTheWindowAsItWas()
    {
        const QString path = OpenThree();
        Select(2, QItemSelectionModel::ClearAndSelect);
        QString shown;
        QWidget *owner = nullptr;
        // The seam runs modal dialogs through this hook instead of a real event loop; accepting at
        // once lets the trigger return.
        FSeam->OnExecModal = [&](QDialog &Dialog) {
            shown = Dialog.objectName();
            owner = Dialog.parentWidget();
            Dialog.accept();
            // The hook returns the dialog's result code, Accepted here.
            return int(Dialog.result());
        };
        Action("actHelp_About")->trigger();
        QCOMPARE(shown, QStringLiteral("frmAbout"));
        QCOMPARE(owner, FWindow.get());
        // No dialog is left behind as a child of the window once the about box has closed.
        QCOMPARE(FWindow->findChildren<QDialog *>().size(), 0); // gone once closed
        QCOMPARE(FWindow->windowTitle(), path);
        QCOMPARE(ListedNames().size(), 3);
        QCOMPARE(SelectedRows(), 1);
        QVERIFY(FSeam->Errors().isEmpty());
    }

    // An index is known by its suffix or, whatever its name, by a section
    // line among its first lines; another file is added to a new archive.
    void DroppingAnIndexOpensIt_data()
    {
        QTest::addColumn<QString>("FileName");
        // Empty text means a real one-entry archive named FileName; otherwise Text is written as
        // the index file.
        QTest::addColumn<QByteArray>("Text"); // empty: a one-entry index
        QTest::addColumn<bool>("Opens");
        QTest::newRow("index") << "drop.cmb" << QByteArray() << true;
        QTest::newRow("upper-case extension") << "DROP.CMB" << QByteArray() << true;
        // A name without the index suffix still opens because its content holds a section line.
        QTest::newRow("index by another name") << "drop.idx" << QByteArray() << true;
        // Blank and space-only lines come first, then an indented section line with trailing
        // spaces.
        QTest::newRow("section after blank lines")
            << "drop.txt" << QByteArray("\r\n  \n\n  [dropped.txt]  \n0\n0\n") << true;
        QTest::newRow("text file")
            << "drop.txt" << QByteArray("just some [text]\nand (more)\n") << false;
        // The first eight lines hold no section, and the section on the ninth line is too far down
        // to count.
        QTest::newRow("section too far down")
            << "drop.txt" << QByteArray("1\n2\n3\n4\n5\n6\n7\n8\n[dropped.txt]\n0\n0\n") << false;
        QTest::newRow("bracket not closed")
            << "drop.txt" << QByteArray("[dropped.txt\n0\n0\n") << false;
        // The explicit length of 10 keeps the leading NUL in the bytes.
        QTest::newRow("a NUL first") << "drop.dat" << QByteArray("\0[x]\n0\n0\n", 10) << false;
    }
    void DroppingAnIndexOpensIt()
    {
        QFETCH(QString, FileName);
        QFETCH(QByteArray, Text);
        QFETCH(bool, Opens);
        // Which kind of file is written depends on Text, as the data table describes.
        const QString path = Text.isEmpty() ? WriteArchive(FDir->path(), FileName,
                                                           {{QStringLiteral("dropped.txt"), "D"}})
                                            : WriteIndexText(FDir->path(), FileName, Text);
        QMimeData data;
        data.setUrls({QUrl::fromLocalFile(path)});
        QDragEnterEvent enter(QPoint(10, 10), Qt::CopyAction, &data, Qt::LeftButton, {});
        QApplication::sendEvent(FWindow.get(), &enter);
        // The enter event must be accepted, or in real use the drop would never arrive.
        QVERIFY(enter.isAccepted());
        QDropEvent drop(QPointF(10, 10), Qt::CopyAction, &data, Qt::LeftButton, {});
        QApplication::sendEvent(FWindow.get(), &drop);
        // An opened index lists its entry; any other file becomes the single entry of a new
        // archive under its own file name.
        QCOMPARE(ListedNames(), QStringList({Opens ? u"dropped.txt"_s : FileName}));
        // A file added to a new archive leaves it unsaved and untitled, hence the '*' title.
        QCOMPARE(FWindow->windowTitle(), Opens ? path : QStringLiteral("*無題"));
    }
};

// Builds a main that creates the application object the widgets need and runs every private slot
// as a test.
QTEST_MAIN(TestTfrmMain)
#include "tst_tfrmmain.moc"
