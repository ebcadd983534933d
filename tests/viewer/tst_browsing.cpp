// The window as a browser: filter, sorting, details, the status bar, the
// keys, and the settings kept between runs.
#include "cmbtestfiles.h"
#include "tentrylistmodel.h"
#include "tfakedesktopseam.h"
#include "tfilelistview.h"
#include "tfrmmain.h"
#include "tmessagebar.h"
#include "tviewerfixture.h"
#include "tviewersettings.h"
#include "twindowfixture.h"
#include "twznamefold.h"
#include "twzwildcard.h"

#include <QAction>
#include <QApplication>
#include <QContextMenuEvent>
#include <QDir>
#include <QDropEvent>
#include <QFileInfo>
#include <QHeaderView>
#include <QHelpEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMimeData>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QToolBar>
#include <QToolButton>
#include <QToolTip>
#include <QUrl>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <memory>
#include <mutex>
#include <thread>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

using namespace Qt::StringLiterals;
using CmbTestFiles::Tree;
using CmbTestFiles::WriteFile;

namespace {

// Names that differ in case, separator and width.
const QStringList FilterNames = {u"readme.txt"_s, u"Docs\\Readme.TXT"_s, u"docs/guide.md"_s,
                                 u"img\\a.png"_s, u"IMG\\b.PNG"_s,       u"画像\\c.png"_s,
                                 u"ａ.txt"_s};

QList<QPair<QString, QByteArray>> Contents(const QStringList &Names)
{
    QList<QPair<QString, QByteArray>> Entries;
    for (const QString &Name : Names)
        Entries.append({Name, Name.toUtf8()});
    return Entries;
}

// Lets a start that blocks on opening a FIFO go after a long while, so that
// the test fails instead of hanging: a writer that opens and closes it.
class TFifoGuard
{
public:
    explicit TFifoGuard(const QString &Fifo)
    {
        if (Fifo.isEmpty())
            return;
        FThread = std::thread([this, Name = QFile::encodeName(Fifo)] {
            std::unique_lock Lock(FMutex);
            if (FDone.wait_for(Lock, std::chrono::seconds(60), [this] { return FStop; }))
                return;
            FFired = true;
            while (!FStop) {
                const int Fd = ::open(Name.constData(), O_WRONLY | O_NONBLOCK);
                if (Fd >= 0)
                    ::close(Fd);
                FDone.wait_for(Lock, std::chrono::milliseconds(100), [this] { return FStop; });
            }
        });
    }
    ~TFifoGuard()
    {
        if (!FThread.joinable())
            return;
        {
            std::lock_guard Lock(FMutex);
            FStop = true;
        }
        FDone.notify_all();
        FThread.join();
    }
    bool Fired() const { return FFired; }

private:
    std::thread FThread;
    std::mutex FMutex;
    std::condition_variable FDone;
    bool FStop = false;
    std::atomic<bool> FFired = false;
};

} // namespace

class TestBrowsing : public QObject, private TWindowFixture
{
    Q_OBJECT

private:
    template <typename T> T *Child(const QString &Name) const
    {
        return FWindow->findChild<T *>(Name);
    }
    QLineEdit *FilterField() const { return Child<QLineEdit>(u"edFilter"_s); }
    QToolBar *FilterBar() const { return Child<QToolBar>(u"tbFilter"_s); }
    QString Status() const { return Child<QLabel>(u"lblStatus"_s)->text(); }
    TMessageBar *ArchiveBar() const { return Child<TMessageBar>(u"barArchive"_s); }
    // What the bar above the list says; empty while it is hidden.
    QString NoticeText() const
    {
        return ArchiveBar()->isHidden() ? QString() : ArchiveBar()->Text();
    }
    QStringList Shown() const { return ShownNames(*FWindow->EntryModel()); }
    QStringList RecentFiles() const
    {
        QStringList Files;
        for (QAction *Item : Child<QMenu>(u"mmmiRecent"_s)->actions())
            Files << Item->text();
        return Files;
    }

    void SelectRows(const QList<int> &Rows)
    {
        List()->clearSelection();
        for (const int Row : Rows)
            List()->selectionModel()->select(FWindow->EntryModel()->index(Row),
                                             QItemSelectionModel::Select |
                                                 QItemSelectionModel::Rows);
    }
    void ClickHeader(int Section)
    {
        QHeaderView *Header = List()->header();
        const QPoint Where(Header->sectionViewportPosition(Section) +
                               Header->sectionSize(Section) / 2,
                           Header->height() / 2);
        QTest::mouseClick(Header->viewport(), Qt::LeftButton, {}, Where);
    }

private slots:
    void init() { QVERIFY(SetUpWindow()); }
    void cleanup() { TearDownWindow(); }

    // --- filter ---

    void FilterRows_data()
    {
        QTest::addColumn<QString>("Filter");
        QTest::addColumn<QStringList>("Expected");
        QTest::newRow("none") << QString() << FilterNames;
        QTest::newRow("part of a name, case ignored")
            << u"README"_s << QStringList{u"readme.txt"_s, u"Docs\\Readme.TXT"_s};
        QTest::newRow("slash finds backslash")
            << u"docs/"_s << QStringList{u"Docs\\Readme.TXT"_s, u"docs/guide.md"_s};
        QTest::newRow("backslash finds slash") << u"docs\\g"_s << QStringList{u"docs/guide.md"_s};
        QTest::newRow("star") << u"*.png"_s
                              << QStringList{u"img\\a.png"_s, u"IMG\\b.PNG"_s, u"画像\\c.png"_s};
        QTest::newRow("star inside") << u"i*b"_s << QStringList{u"IMG\\b.PNG"_s};
        QTest::newRow("question mark")
            << u"i?g\\"_s << QStringList{u"img\\a.png"_s, u"IMG\\b.PNG"_s};
        QTest::newRow("Japanese") << u"画像"_s << QStringList{u"画像\\c.png"_s};
        QTest::newRow("full width, case folded") << u"Ａ.TXT"_s << QStringList{u"ａ.txt"_s};
        QTest::newRow("width is kept") << u"\\a.txt"_s << QStringList();
        QTest::newRow("nothing matches") << u"zzz"_s << QStringList();
    }
    void FilterRows()
    {
        QFETCH(QString, Filter);
        QFETCH(QStringList, Expected);
        QVERIFY(!Open(Contents(FilterNames)).isEmpty());
        ShowWindow();
        Action("actView_Filter")->trigger();
        QVERIFY(FilterBar()->isVisible());
        QTRY_VERIFY(FilterField()->hasFocus());
        // QTest types ASCII only; other text goes in as an input method would.
        bool Ascii = true;
        for (const QChar C : Filter)
            Ascii = Ascii && C.unicode() < 128;
        if (Ascii)
            QTest::keyClicks(FilterField(), Filter);
        else
            FilterField()->insert(Filter);
        QCOMPARE(Shown(), Expected);
        QCOMPARE(Status(),
                 Filter.isEmpty() ? u"7 件"_s : u"7 件中 %1 件を表示"_s.arg(Expected.size()));

        // Select-all takes what is shown; Esc brings everything back.
        Action("actSelectAll")->trigger();
        QCOMPARE(Selected(), Expected);
        QTest::keyClick(FilterField(), Qt::Key_Escape);
        QVERIFY(FilterField()->text().isEmpty());
        QVERIFY(!FilterBar()->isVisible());
        QCOMPARE(Shown(), FilterNames);
        QCOMPARE(Selected(), Expected);
    }

    // Typing narrows what is shown, deleting widens it again: each step
    // shows what the text alone would.
    void FilterFollowsTyping()
    {
        QVERIFY(!Open(Contents(FilterNames)).isEmpty());
        ShowWindow();
        ClickHeader(TEntryListModel::NameColumn); // sorted: the filter keeps the order
        const QStringList Steps = {u"d"_s,    u"do"_s,  u"doc"_s, u"docs"_s, u"docs/"_s,
                                   u"docs"_s, u"do"_s,  u"i"_s,   u"im"_s,   u"img?"_s,
                                   u"img"_s,  u"*.p"_s, u"*"_s,   u""_s};
        for (const QString &Text : Steps) {
            FilterField()->setText(Text);
            QStringList Expected;
            TwzWildcard Pattern = TwzWildcard::Containing(Text);
            QStringList Sorted = FilterNames;
            std::stable_sort(Sorted.begin(), Sorted.end(), [](const QString &A, const QString &B) {
                return TwzNameFold::Key(A) < TwzNameFold::Key(B);
            });
            for (const QString &Name : Sorted)
                if (Pattern.Matches(QStringView(Name)))
                    Expected << Name;
            QCOMPARE(Shown(), Expected);
        }
    }

    // The filter sees the name as edited (a rename), and the write-out
    // takes only the selected entries still shown.
    void WriteOutTakesWhatIsShown()
    {
        QVERIFY(!Open(Contents(FilterNames)).isEmpty());
        FWindow->EntryModel()->setData(FWindow->EntryModel()->index(0), u"notes.png"_s);
        QCoreApplication::processEvents(); // the rename comes queued
        Action("actSelectAll")->trigger(); // everything, before the filter
        FilterField()->setText(u".png"_s);
        QCOMPARE(Shown(),
                 QStringList({u"notes.png"_s, u"img\\a.png"_s, u"IMG\\b.PNG"_s, u"画像\\c.png"_s}));
        QVERIFY(Action("actFile_WriteOut")->isEnabled());
        const QString Out = FDir->filePath(u"out"_s);
        QVERIFY(QDir().mkdir(Out));
        FSeam->FolderAnswers << Out;
        Action("actFile_WriteOut")->trigger();
        // notes.png is readme.txt renamed: its bytes under the new name.
        QVERIFY(FSeam->Texts(u"warning"_s).isEmpty());
        QCOMPARE(Tree(Out), QStringList({u"IMG"_s, u"IMG/b.PNG"_s, u"img"_s, u"img/a.png"_s,
                                         u"notes.png"_s, u"画像"_s, u"画像/c.png"_s}));
        QCOMPARE(CmbTestFiles::ReadFile(Out + u"/notes.png"_s), QByteArray("readme.txt"));
    }

    // --- sorting ---

    void Sorting_data()
    {
        QTest::addColumn<int>("Column");
        QTest::addColumn<int>("Clicks"); // 1: ascending, 2: descending
        QTest::addColumn<QStringList>("Expected");
        // Entries, in index order, with their sizes: b.txt 3, A.txt 1, a.TXT 3,
        // c.txt 10, B.TXT 1; offsets grow in index order.
        QTest::newRow("name") << 0 << 1
                              << QStringList{u"A.txt"_s, u"a.TXT"_s, u"b.txt"_s, u"B.TXT"_s,
                                             u"c.txt"_s};
        QTest::newRow("name, descending")
            << 0 << 2 << QStringList{u"c.txt"_s, u"b.txt"_s, u"B.TXT"_s, u"A.txt"_s, u"a.TXT"_s};
        QTest::newRow("size as a number")
            << 1 << 1 << QStringList{u"A.txt"_s, u"B.TXT"_s, u"b.txt"_s, u"a.TXT"_s, u"c.txt"_s};
        QTest::newRow("size, descending")
            << 1 << 2 << QStringList{u"c.txt"_s, u"b.txt"_s, u"a.TXT"_s, u"A.txt"_s, u"B.TXT"_s};
        QTest::newRow("offset") << 2 << 1
                                << QStringList{u"b.txt"_s, u"A.txt"_s, u"a.TXT"_s, u"c.txt"_s,
                                               u"B.TXT"_s};
        QTest::newRow("offset, descending")
            << 2 << 2 << QStringList{u"B.TXT"_s, u"c.txt"_s, u"a.TXT"_s, u"A.txt"_s, u"b.txt"_s};
    }
    void Sorting()
    {
        QFETCH(int, Column);
        QFETCH(int, Clicks);
        QFETCH(QStringList, Expected);
        const QStringList IndexOrder = {u"b.txt"_s, u"A.txt"_s, u"a.TXT"_s, u"c.txt"_s, u"B.TXT"_s};
        QVERIFY(!Open({{IndexOrder[0], "bbb"},
                       {IndexOrder[1], "a"},
                       {IndexOrder[2], "aaa"},
                       {IndexOrder[3], "cccccccccc"},
                       {IndexOrder[4], "b"}})
                     .isEmpty());
        Action("actView_Details")->trigger();
        ShowWindow();
        SelectRows({3}); // c.txt stays selected wherever it goes
        for (int i = 0; i < Clicks; ++i)
            ClickHeader(Column);
        QCOMPARE(Shown(), Expected);
        QCOMPARE(Selected(), QStringList{u"c.txt"_s});
        QVERIFY(List()->header()->isSortIndicatorShown());
        QCOMPARE(List()->header()->sortIndicatorSection(), Column);
        QCOMPARE(List()->header()->sortIndicatorOrder(),
                 Clicks == 1 ? Qt::AscendingOrder : Qt::DescendingOrder);

        Action("actView_IndexOrder")->trigger();
        QCOMPARE(Shown(), IndexOrder);
        QCOMPARE(Selected(), QStringList{u"c.txt"_s});
        QVERIFY(!List()->header()->isSortIndicatorShown());
    }

    void DetailsColumns()
    {
        QVERIFY(!Open({{u"a.bin"_s, QByteArray(1234567, 'x')}, {u"b.bin"_s, "b"}}).isEmpty());
        TEntryListModel *Model = FWindow->EntryModel();
        QCOMPARE(Model->columnCount(), 1);
        Action("actView_Details")->trigger();
        QVERIFY(Action("actView_Details")->isChecked());
        QCOMPARE(Model->columnCount(), 3);
        QCOMPARE(Model->headerData(1, Qt::Horizontal).toString(), u"サイズ"_s);
        QCOMPARE(Model->headerData(2, Qt::Horizontal).toString(), u"オフセット"_s);
        QCOMPARE(Model->index(0, 1).data().toString(), u"1,234,567"_s);
        QCOMPARE(Model->index(1, 2).data().toString(), u"1234567"_s);
        QCOMPARE(Model->index(0, 1).data(Qt::TextAlignmentRole).value<Qt::Alignment>(),
                 Qt::AlignRight | Qt::AlignVCenter);
        QVERIFY(!(Model->flags(Model->index(0, 1)) & Qt::ItemIsEditable));
        Action("actView_Details")->trigger();
        QCOMPARE(Model->columnCount(), 1);
    }

    // --- status bar ---

    void StatusBar_data()
    {
        QTest::addColumn<QList<int>>("Rows");
        QTest::addColumn<QString>("Filter");
        QTest::addColumn<QString>("Expected");
        // Sizes: 1000, 946, 10, 2048 bytes.
        QTest::newRow("nothing selected") << QList<int>{} << QString() << u"4 件"_s;
        QTest::newRow("two") << QList<int>{0, 1} << QString() << u"4 件中 2 件を選択 (1.9 KiB)"_s;
        QTest::newRow("bytes") << QList<int>{2} << QString() << u"4 件中 1 件を選択 (10 バイト)"_s;
        QTest::newRow("all") << QList<int>{0, 1, 2, 3} << QString()
                             << u"4 件中 4 件を選択 (3.9 KiB)"_s;
        QTest::newRow("filtered") << QList<int>{} << u"x"_s << u"4 件中 2 件を表示"_s;
        QTest::newRow("filtered and selected")
            << QList<int>{1} << u"x"_s << u"4 件中 2 件を表示、1 件を選択 (2.0 KiB)"_s;
    }
    void StatusBar()
    {
        QFETCH(QList<int>, Rows);
        QFETCH(QString, Filter);
        QFETCH(QString, Expected);
        QVERIFY(!Open({{u"a.x"_s, QByteArray(1000, 'a')},
                       {u"b"_s, QByteArray(946, 'b')},
                       {u"c.y"_s, QByteArray(10, 'c')},
                       {u"d.x"_s, QByteArray(2048, 'd')}})
                     .isEmpty());
        FilterField()->setText(Filter);
        SelectRows(Rows);
        QCOMPARE(Status(), Expected);
        List()->clearSelection();
        QCOMPARE(Status(), Filter.isEmpty() ? u"4 件"_s : u"4 件中 2 件を表示"_s);
    }

    // What is wrong with an index as a whole is said once, at open, in a
    // bar above the list; the list shows what the file holds.
    void Notice_data()
    {
        QTest::addColumn<QByteArray>("Index");
        QTest::addColumn<QByteArray>("Data");  // written to d.bin; "-": none, "fifo", "unreadable"
        QTest::addColumn<QString>("Expected"); // %1: the index, %2: the data file
        QTest::addColumn<int>("Rows");
        const QByteArray Entry = "[e.txt]\r\n0\r\n4\r\n";
        const QByteArray Header = "[BinaryCombineData]\r\nd.bin\r\n";
        QTest::newRow("empty file")
            << QByteArray() << QByteArray("-") << u"%1 は cmb インデックスではありません"_s << 0;
        QTest::newRow("random bytes")
            << QByteArray("\x89PNG\r\n\x1a\n\x00\x00", 10) << QByteArray("-")
            << u"%1 は cmb インデックスではありません"_s << 0;
        QTest::newRow("no header")
            << Entry << QByteArray("data") << u"データファイルの指定がありません"_s << 1;
        QTest::newRow("data file missing")
            << Header + Entry << QByteArray("-") << u"データファイル %2 がありません"_s << 1;
        QTest::newRow("data file is a FIFO")
            << Header + Entry << QByteArray("fifo")
            << u"データファイル %2 は開けません (not a regular file: a FIFO)"_s << 1;
        const auto Unreadable = [](int Error) {
            return u"データファイル %2 は開けません ("_s +
                   QString::fromLocal8Bit(std::strerror(Error)) + u')';
        };
        QTest::newRow("data file is a folder")
            << Header + Entry << QByteArray("folder")
            << u"データファイル %2 は開けません (not a regular file: a folder)"_s << 1;
        QTest::newRow("data file unreadable")
            << Header + Entry << QByteArray("unreadable") << Unreadable(EACCES) << 1;
        QTest::newRow("entries outside")
            << Header + Entry + "[f.txt]\r\n1\r\n2\r\n[g.txt]\r\n-1\r\n1\r\n"
            << QByteArray("dat") << u"2 件のエントリがデータファイルの外を指しています"_s << 3;
        QTest::newRow("header only") << Header << QByteArray("-") << QString() << 0;
        QTest::newRow("all fine") << Header + Entry << QByteArray("data") << QString() << 1;
    }
    void Notice()
    {
        QFETCH(QByteArray, Index);
        QFETCH(QByteArray, Data);
        QFETCH(QString, Expected);
        QFETCH(int, Rows);
        const QString Path = WriteIndexText(FDir->path(), u"n.cmb"_s, Index);
        const QString DataPath = FDir->filePath(u"d.bin"_s);
        if (Data == "fifo")
            QCOMPARE(::mkfifo(QFile::encodeName(DataPath).constData(), 0600), 0);
        else if (Data == "folder")
            QVERIFY(QDir().mkdir(DataPath));
        else if (Data != "-")
            QVERIFY(WriteFile(DataPath, Data));
        if (Data == "unreadable") {
            if (::geteuid() == 0)
                QSKIP("root reads any file");
            QVERIFY(QFile::setPermissions(DataPath, QFileDevice::WriteOwner));
        }
        QVERIFY(FWindow->OpenIndexFile(Path));
        QCOMPARE(NoticeText(), Expected.replace(u"%1"_s, u"n.cmb"_s).replace(u"%2"_s, u"d.bin"_s));
        QCOMPARE(ArchiveBar()->Kind(), TMessageBar::TKind::Warning);
        QCOMPARE(FWindow->EntryModel()->rowCount(), Rows);
        QCOMPARE(FWindow->windowTitle(), Path);
        QVERIFY(FSeam->Calls.isEmpty());
        // The next index that is fine clears it.
        QVERIFY(!Open({{u"ok.txt"_s, "ok"}}).isEmpty());
        QVERIFY(NoticeText().isEmpty());
    }

    // However tall the window, the bar keeps to its one line and the list
    // takes the rest.
    void NoticeKeepsToOneLine()
    {
        FWindow->resize(700, 500);
        FWindow->show();
        QVERIFY(QTest::qWaitForWindowExposed(FWindow.get()));
        QVERIFY(FWindow->OpenIndexFile(WriteIndexText(FDir->path(), u"n.cmb"_s, "not an index")));
        QTRY_VERIFY(ArchiveBar()->isVisible());
        QTRY_COMPARE(ArchiveBar()->height(), ArchiveBar()->sizeHint().height());
    }

    // The bar stays until the next index or its close button; a failed open
    // leaves it, as it leaves the archive it speaks of.
    void NoticeStaysWithItsArchive()
    {
        const QString Index = WriteIndexText(FDir->path(), u"n.cmb"_s, "not an index");
        QVERIFY(FWindow->OpenIndexFile(Index));
        const QString Text = NoticeText();
        QVERIFY(!Text.isEmpty());
        QVERIFY(!FWindow->OpenIndexFile(FDir->filePath(u"missing.cmb"_s)));
        QCOMPARE(NoticeText(), Text);
        ArchiveBar()->findChild<QToolButton *>(u"btnCloseMessage"_s)->click();
        QVERIFY(NoticeText().isEmpty());
        // Opened again, it says so again.
        QVERIFY(FWindow->OpenIndexFile(Index));
        QCOMPARE(NoticeText(), Text);
    }

    // Only what is an index is offered again as one.
    void NotAnIndexIsNotARecentFile()
    {
        const QString Good = Open({{u"a.txt"_s, "A"}}, u"good.cmb"_s);
        QVERIFY(!Good.isEmpty());
        for (const QByteArray &Text :
             {QByteArray(), QByteArray("root:x:0:0:root:/root:/bin/sh\n")}) {
            const QString Other = WriteIndexText(FDir->path(), u"other.cmb"_s, Text);
            QVERIFY(FWindow->OpenIndexFile(Other));
            QCOMPARE(FWindow->windowTitle(), Other);
            QCOMPARE(RecentFiles(), QStringList{u"&1 "_s + Good});
            QCOMPARE(TViewerSettings().RecentFiles(), QStringList{Good});
        }
        // An index with nothing in it is still one.
        const QString Empty =
            WriteIndexText(FDir->path(), u"empty.cmb"_s, "[BinaryCombineData]\r\nd.bin\r\n");
        QVERIFY(FWindow->OpenIndexFile(Empty));
        QCOMPARE(TViewerSettings().RecentFiles(), (QStringList{Empty, Good}));
    }

    // --- keys ---

    void EnterOpensTheEntry()
    {
        QVERIFY(!Open({{u"a.txt"_s, "A"}, {u"b.txt"_s, "B"}}).isEmpty());
        ShowWindow();
        List()->setFocus();
        List()->setCurrentIndex(FWindow->EntryModel()->index(1));
        QSignalSpy AppOpen(Action("actFile_AppOpen"), &QAction::triggered);
        QTest::keyClick(List(), Qt::Key_Return);
        QCOMPARE(AppOpen.count(), 1);
        QCOMPARE(QFileInfo(FSeam->Texts(u"shell"_s).value(0)).fileName(), u"b.txt"_s);
        QTest::keyClick(List(), Qt::Key_Enter, Qt::KeypadModifier);
        QCOMPARE(AppOpen.count(), 2);

        // While a name is being edited, Enter ends the editing.
        QTest::keyClick(List(), Qt::Key_F2);
        QLineEdit *Editor = nullptr;
        QTRY_VERIFY((Editor = List()->viewport()->findChild<QLineEdit *>()));
        QTest::keyClick(Editor, Qt::Key_Return);
        QCOMPARE(AppOpen.count(), 2);
    }

    void KeysOpenTheContextMenu_data()
    {
        QTest::addColumn<bool>("MenuKey"); // else Shift+F10
        QTest::newRow("Shift+F10") << false;
        QTest::newRow("Menu key") << true;
    }
    void KeysOpenTheContextMenu()
    {
        QFETCH(bool, MenuKey);
        QVERIFY(!Open({{u"a.txt"_s, "A"}, {u"b.txt"_s, "B"}}).isEmpty());
        ShowWindow();
        List()->setFocus();
        List()->setCurrentIndex(FWindow->EntryModel()->index(1));
        if (MenuKey) {
            // What the platform sends for the Menu key.
            QContextMenuEvent Event(QContextMenuEvent::Keyboard, QPoint(1, 1));
            QApplication::sendEvent(List()->viewport(), &Event);
        } else {
            QTest::keyClick(List(), Qt::Key_F10, Qt::ShiftModifier);
        }
        auto *Popup = Child<QMenu>(u"pmMain"_s);
        QTRY_VERIFY(Popup->isVisible());
        // At the current row, not at the mouse.
        const QRect Row = List()->visualRect(FWindow->EntryModel()->index(1));
        QVERIFY(qAbs(Popup->pos().y() - List()->viewport()->mapToGlobal(Row.bottomLeft()).y()) <=
                1);
        Popup->close();
    }

    // The keys move as in a list, with or without the details columns.
    void KeysMoveAsInAList_data()
    {
        QTest::addColumn<bool>("Details");
        QTest::addColumn<int>("From"); // current row
        QTest::addColumn<int>("Key");
        QTest::addColumn<int>("Modifiers");
        QTest::addColumn<int>("Current");
        QTest::addColumn<QList<int>>("SelectedRows");
        const int Shift = Qt::ShiftModifier;
        for (const bool Details : {false, true}) {
            const char *Columns = Details ? "details" : "names";
            QTest::addRow("%s: Down, the next row", Columns)
                << Details << 0 << int(Qt::Key_Down) << 0 << 1 << QList<int>{1};
            QTest::addRow("%s: End, the last row", Columns)
                << Details << 1 << int(Qt::Key_End) << 0 << 3 << QList<int>{3};
            QTest::addRow("%s: Home, the first row", Columns)
                << Details << 2 << int(Qt::Key_Home) << 0 << 0 << QList<int>{0};
            QTest::addRow("%s: Shift+End selects to the end", Columns)
                << Details << 1 << int(Qt::Key_End) << Shift << 3 << QList<int>{1, 2, 3};
            QTest::addRow("%s: Right stays on the row", Columns)
                << Details << 2 << int(Qt::Key_Right) << 0 << 2 << QList<int>{2};
            QTest::addRow("%s: Left stays on the row", Columns)
                << Details << 2 << int(Qt::Key_Left) << 0 << 2 << QList<int>{2};
        }
    }
    void KeysMoveAsInAList()
    {
        QFETCH(bool, Details);
        QFETCH(int, From);
        QFETCH(int, Key);
        QFETCH(int, Modifiers);
        QFETCH(int, Current);
        QFETCH(QList<int>, SelectedRows);
        QVERIFY(!Open({{u"a"_s, "A"}, {u"b"_s, "B"}, {u"c"_s, "C"}, {u"d"_s, "D"}}).isEmpty());
        if (Details)
            Action("actView_Details")->trigger();
        ShowWindow();
        List()->setFocus();
        List()->setCurrentIndex(FWindow->EntryModel()->index(From));
        QTest::keyClick(List(), Qt::Key(Key), Qt::KeyboardModifiers(Modifiers));
        QCOMPARE(List()->currentIndex().row(), Current);
        QList<int> Rows;
        for (const QModelIndex &Index : List()->selectionModel()->selectedRows())
            Rows << Index.row();
        std::sort(Rows.begin(), Rows.end());
        QCOMPARE(Rows, SelectedRows);
    }

    void ShortcutsOfTheBrowser()
    {
        QVERIFY(!Open({{u"a.txt"_s, "A"}}).isEmpty());
        ShowWindow();
        List()->setFocus();
        QTest::keySequence(FWindow.get(), QKeySequence(u"Ctrl+F"_s));
        QVERIFY(FilterBar()->isVisible());
        QTRY_VERIFY(FilterField()->hasFocus());
        QTest::keyClicks(FilterField(), u"zz"_s);
        QCOMPARE(Shown(), QStringList());
        QTest::keyClick(FilterField(), Qt::Key_Escape);
        QCOMPARE(Shown(), QStringList{u"a.txt"_s});
        QTRY_VERIFY(List()->hasFocus());

        QSignalSpy Exit(Action("actFile_Exit"), &QAction::triggered);
        QTest::keySequence(List(), QKeySequence(u"Ctrl+Q"_s));
        QCOMPARE(Exit.count(), 1);
        QVERIFY(!FWindow->isVisible());
    }

    void TooltipShowsACutOffName()
    {
        const QString Long = u"a very long folder name\\and a very long file name.txt"_s;
        QVERIFY(!Open({{u"short"_s, "s"}, {Long, "l"}}).isEmpty());
        ShowWindow();
        for (int Row = 0; Row < 2; ++Row) {
            const QRect Rect = List()->visualRect(FWindow->EntryModel()->index(Row));
            QHelpEvent Help(QEvent::ToolTip, Rect.center(),
                            List()->viewport()->mapToGlobal(Rect.center()));
            QApplication::sendEvent(List()->viewport(), &Help);
            QCOMPARE(QToolTip::isVisible(), Row == 1);
            if (Row == 1)
                QCOMPARE(QToolTip::text(), Long);
            QToolTip::hideText();
        }
    }

    // --- settings ---

    void SettingsAreReadBack()
    {
        const QString Index = Open({{u"a.txt"_s, "A"}}, u"first.cmb"_s);
        QVERIFY(!Index.isEmpty());
        const QString Out = FDir->filePath(u"out"_s);
        QVERIFY(QDir().mkdir(Out));
        // The first write-out starts beside the index.
        Action("actSelectAll")->trigger();
        FSeam->FolderAnswers << Out;
        Action("actFile_WriteOut")->trigger();
        QCOMPARE(FSeam->LastFolderStart, FDir->path());
        Action("actView_Details")->trigger();
        Action("actView_Filter")->trigger();
        FilterField()->setText(u"a."_s);
        FWindow->resize(480, 320);
        ShowWindow();
        FWindow->close();

        NewWindow();
        QCOMPARE(FWindow->size(), QSize(480, 320));
        QVERIFY(Action("actView_Details")->isChecked());
        QCOMPARE(FWindow->EntryModel()->columnCount(), 3);
        // The field is shown as it was left, but empty: yesterday's text
        // would hide entries of today's index.
        QVERIFY(!FilterBar()->isHidden());
        QVERIFY(FilterField()->text().isEmpty());
        QCOMPARE(RecentFiles(), QStringList{u"&1 "_s + Index});
        QVERIFY(Child<QMenu>(u"mmmiRecent"_s)->menuAction()->isVisible());
        // The write-out browser starts where the last one went.
        QVERIFY(!Open({{u"b.txt"_s, "B"}, {u"ba.txt"_s, "BA"}}, u"second.cmb"_s).isEmpty());
        QCOMPARE(Shown(), QStringList({u"b.txt"_s, u"ba.txt"_s}));
        Action("actSelectAll")->trigger();
        FSeam->FolderAnswers << QString();
        Action("actFile_WriteOut")->trigger();
        QCOMPARE(FSeam->LastFolderStart, Out);
    }

    // Opening an index, by any way, shows it whole: the filter's text goes.
    // Reading the same index again in another encoding keeps it.
    void OpeningClearsTheFilter_data()
    {
        QTest::addColumn<QString>("How");
        QTest::addColumn<bool>("Cleared");
        QTest::newRow("open dialog") << u"dialog"_s << true;
        QTest::newRow("recent files") << u"recent"_s << true;
        QTest::newRow("dropped") << u"drop"_s << true;
        QTest::newRow("started with it") << u"direct"_s << true;
        QTest::newRow("other encoding") << u"encoding"_s << false;
    }
    void OpeningClearsTheFilter()
    {
        QFETCH(QString, How);
        QFETCH(bool, Cleared);
        const QString First = Open({{u"a.txt"_s, "A"}, {u"b.txt"_s, "B"}}, u"first.cmb"_s);
        const QString Second =
            Open({{u"c.txt"_s, "C"}, {u"d.txt"_s, "D"}, {u"e.txt"_s, "E"}}, u"second.cmb"_s);
        QVERIFY(!First.isEmpty() && !Second.isEmpty());
        Action("actView_Filter")->trigger();
        FilterField()->setText(u"zz"_s);
        QCOMPARE(Shown(), QStringList());
        if (How == u"dialog"_s) {
            FSeam->OpenFileAnswers << First;
            Action("actFile_Open")->trigger();
        } else if (How == u"recent"_s) {
            Child<QMenu>(u"mmmiRecent"_s)->actions().at(1)->trigger(); // first.cmb
        } else if (How == u"drop"_s) {
            QMimeData Data;
            Data.setUrls({QUrl::fromLocalFile(First)});
            QDragEnterEvent Enter(QPoint(10, 10), Qt::CopyAction, &Data, Qt::LeftButton, {});
            QApplication::sendEvent(FWindow.get(), &Enter);
            QDropEvent Drop(QPointF(10, 10), Qt::CopyAction, &Data, Qt::LeftButton, {});
            QApplication::sendEvent(FWindow.get(), &Drop);
        } else if (How == u"direct"_s) {
            QVERIFY(FWindow->OpenIndexFile(First));
        } else {
            Child<QAction>(u"actView_EncodingUtf8"_s)->trigger();
        }
        QCOMPARE(FilterField()->text().isEmpty(), Cleared);
        QVERIFY(!FilterBar()->isHidden());
        if (Cleared) {
            QCOMPARE(FWindow->windowTitle(), First);
            QCOMPARE(Shown(), QStringList({u"a.txt"_s, u"b.txt"_s}));
            QCOMPARE(Status(), u"2 件"_s);
        } else {
            QCOMPARE(Shown(), QStringList());
            QCOMPARE(Status(), u"3 件中 0 件を表示"_s);
        }
    }

    // From the filter into the list by keyboard: Tab and Enter make the
    // first shown row current and selected, or keep a selected row; Down
    // takes the first shown row. Ctrl+A in the field selects the entries.
    void KeysFromTheFilter_data()
    {
        QTest::addColumn<int>("Key");
        QTest::addColumn<QList<int>>("Before"); // rows selected first
        QTest::addColumn<QList<int>>("After");  // rows selected then
        QTest::addColumn<int>("Current");
        QTest::addColumn<bool>("InList");
        const int Tab = Qt::Key_Tab;
        const int Down = Qt::Key_Down;
        const int Enter = Qt::Key_Return;
        const int SelectAll = int(Qt::CTRL | Qt::Key_A);
        QTest::newRow("Tab, none selected") << Tab << QList<int>{} << QList<int>{0} << 0 << true;
        QTest::newRow("Tab keeps a selected row")
            << Tab << QList<int>{2} << QList<int>{2} << 2 << true;
        QTest::newRow("Enter, none selected")
            << Enter << QList<int>{} << QList<int>{0} << 0 << true;
        QTest::newRow("Down goes to the first row")
            << Down << QList<int>{2} << QList<int>{0} << 0 << true;
        QTest::newRow("Ctrl+A selects every shown entry")
            << SelectAll << QList<int>{1} << QList<int>{0, 1, 2, 3} << -1 << false;
    }
    void KeysFromTheFilter()
    {
        QFETCH(int, Key);
        QFETCH(QList<int>, Before);
        QFETCH(QList<int>, After);
        QFETCH(int, Current);
        QFETCH(bool, InList);
        // Six entries, four shown through the filter.
        QVERIFY(!Open(Contents(
                          {u"a.txt"_s, u"x.bin"_s, u"b.txt"_s, u"c.txt"_s, u"y.bin"_s, u"d.txt"_s}))
                     .isEmpty());
        ShowWindow();
        Action("actView_Filter")->trigger();
        QTRY_VERIFY(FilterField()->hasFocus());
        QTest::keyClicks(FilterField(), u".txt"_s);
        QCOMPARE(Shown(), QStringList({u"a.txt"_s, u"b.txt"_s, u"c.txt"_s, u"d.txt"_s}));
        SelectRows(Before);
        if (!Before.isEmpty())
            List()->selectionModel()->setCurrentIndex(FWindow->EntryModel()->index(Before[0]),
                                                      QItemSelectionModel::NoUpdate);
        FilterField()->setFocus();
        QTRY_VERIFY(FilterField()->hasFocus());

        QTest::keyClick(QApplication::focusWidget(), Qt::Key(Key & ~Qt::KeyboardModifierMask),
                        Qt::KeyboardModifiers(Key & Qt::KeyboardModifierMask));
        QList<int> Rows;
        for (const auto &[First, Last] :
             TEntryListModel::Runs(List()->selectionModel()->selection()))
            for (int Row = First; Row <= Last; ++Row)
                Rows << Row;
        QCOMPARE(Rows, After);
        QCOMPARE(List()->hasFocus(), InList);
        QCOMPARE(FilterField()->text(), u".txt"_s);
        if (Current >= 0)
            QCOMPARE(List()->currentIndex().row(), Current);
        // The entry commands act on it.
        QVERIFY(Action("actFile_WriteOut")->isEnabled());
    }

    void RecentFilesKeepTheLastEight()
    {
        QStringList Paths;
        for (int i = 0; i < 10; ++i)
            Paths << Open({{u"e.txt"_s, "E"}}, u"%1.cmb"_s.arg(i));
        Paths.removeAll(QString());
        QCOMPARE(Paths.size(), 10);
        QVERIFY(FWindow->OpenIndexFile(Paths[5])); // again: to the top, once
        QStringList Expected;
        for (const int i : {5, 9, 8, 7, 6, 4, 3, 2})
            Expected << Paths[i];
        QCOMPARE(TViewerSettings().RecentFiles(), Expected);
        QCOMPARE(RecentFiles().size(), 8);
        QCOMPARE(RecentFiles().first(), u"&1 "_s + Paths[5]);

        // Choosing one opens it.
        Child<QMenu>(u"mmmiRecent"_s)->actions().at(3)->trigger();
        QCOMPARE(FWindow->windowTitle(), Paths[7]);
        QCOMPARE(RecentFiles().first(), u"&1 "_s + Paths[7]);
    }

    void BrokenSettingsMeanDefaults_data()
    {
        QTest::addColumn<QByteArray>("Content");
        QTest::addColumn<bool>("Folder"); // a folder where the file should be
        QTest::newRow("random bytes")
            << QByteArray("\x00\xff\xfe[\x01\x02=\r\n\x80\x81", 12) << false;
        QTest::newRow("values of the wrong kind")
            << QByteArray("[view]\ndetails=maybe\nfilterShown=1x\nfilterText=@Variant(zz)\n"
                          "[window]\ngeometry=@ByteArray(not a geometry)\n"
                          "[writeOut]\nfolder=relative/out\n"
                          "[General]\nrecentFiles=relative.cmb, also relative\n")
            << false;
        QTest::newRow("a folder in its place") << QByteArray() << true;
    }
    void BrokenSettingsMeanDefaults()
    {
        QFETCH(QByteArray, Content);
        QFETCH(bool, Folder);
        FWindow.reset();
        const QString FileName = TViewerSettings::FileName();
        QVERIFY(QDir().mkpath(QFileInfo(FileName).absolutePath()));
        QFile::remove(FileName);
        if (Folder)
            QVERIFY(QDir().mkdir(FileName));
        else
            QVERIFY(WriteFile(FileName, Content));
        const auto Cleanup = qScopeGuard([&] {
            if (Folder)
                QDir(FileName).removeRecursively();
        });

        NewWindow();
        QCOMPARE(FWindow->size(), QSize(200, 224));
        QVERIFY(!Action("actView_Details")->isChecked());
        QCOMPARE(FWindow->EntryModel()->columnCount(), 1);
        QVERIFY(FilterBar()->isHidden());
        QVERIFY(FilterField()->text().isEmpty());
        QVERIFY(!Child<QMenu>(u"mmmiRecent"_s)->menuAction()->isVisible());
        const QString Index = Open({{u"a.txt"_s, "A"}});
        QCOMPARE(Shown(), QStringList{u"a.txt"_s});
        FSeam->FolderAnswers << QString();
        Action("actSelectAll")->trigger();
        Action("actFile_WriteOut")->trigger();
        QCOMPARE(FSeam->LastFolderStart, FDir->path());
        FWindow->close();
        QVERIFY(FSeam->Errors().isEmpty());
    }

    // Anything but a regular file at the settings' place is neither read
    // (a FIFO would block the start) nor written (a link to a device would
    // be written through or replaced): the window starts with the defaults,
    // says so once, and leaves the thing as it was.
    void SettingsFileThatIsNoFile_data()
    {
        QTest::addColumn<QString>("Kind");
        QTest::addColumn<QString>("Reason");
        QTest::newRow("FIFO") << u"fifo"_s << u"名前付きパイプです"_s;
        QTest::newRow("link to a device") << u"device link"_s << u"デバイスです"_s;
        QTest::newRow("link to nothing") << u"dangling link"_s << u"リンク先がありません"_s;
        QTest::newRow("folder") << u"folder"_s << u"フォルダです"_s;
    }
    void SettingsFileThatIsNoFile()
    {
        QFETCH(QString, Kind);
        QFETCH(QString, Reason);
        FWindow.reset();
        const QString FileName = TViewerSettings::FileName();
        const QByteArray Name = QFile::encodeName(FileName);
        QVERIFY(QDir().mkpath(QFileInfo(FileName).absolutePath()));
        QFile::remove(FileName);
        QString Target = FDir->filePath(u"nothing"_s);
        if (Kind == u"device link"_s) {
            // Never a device of the system's for root, who could replace it.
            Target = u"/dev/null"_s;
            if (::geteuid() == 0) {
                Target = FDir->filePath(u"null"_s);
                if (::mknod(QFile::encodeName(Target).constData(), S_IFCHR | 0666, makedev(1, 3)) !=
                    0)
                    QSKIP("no device can be made here");
            }
        }
        if (Kind == u"fifo"_s)
            QCOMPARE(::mkfifo(Name.constData(), 0600), 0);
        else if (Kind == u"folder"_s)
            QVERIFY(QDir().mkdir(FileName));
        else
            QVERIFY(QFile::link(Target, FileName));
        const auto Cleanup = qScopeGuard([&] {
            if (Kind == u"folder"_s)
                QDir().rmdir(FileName);
            else
                QFile::remove(FileName);
        });
        // A start that blocks on the FIFO is let go, and fails, rather than
        // hanging the test.
        TFifoGuard Guard(Kind == u"fifo"_s ? FileName : QString());

        NewWindow();
        ShowWindow();
        QVERIFY(!Guard.Fired());
        auto *Bar = Child<TMessageBar>(u"barSettings"_s);
        QVERIFY(!Bar->isHidden());
        QCOMPARE(Bar->Text(),
                 u"設定ファイル %1 を使えません (%2)。既定の設定を使い、設定は保存しません"_s.arg(
                     FileName, Reason));
        QCOMPARE(FWindow->size(), QSize(200, 224));
        // The choices hold for this run, and go nowhere.
        Action("actView_Details")->trigger();
        QVERIFY(!Open({{u"a.txt"_s, "A"}}).isEmpty());
        QCOMPARE(FWindow->EntryModel()->columnCount(), 3);
        QVERIFY(Child<QMenu>(u"mmmiRecent"_s)->menuAction()->isVisible());
        FWindow->close();
        NewWindow();
        QVERIFY(!Guard.Fired());
        QVERIFY(!Action("actView_Details")->isChecked());
        QVERIFY(FSeam->Errors().isEmpty());
        FWindow.reset();

        const QFileInfo After(FileName);
        if (Kind == u"fifo"_s) {
            struct stat St;
            QCOMPARE(::lstat(Name.constData(), &St), 0);
            QVERIFY(S_ISFIFO(St.st_mode));
        } else if (Kind == u"folder"_s) {
            QVERIFY(After.isDir());
            QVERIFY(QDir(FileName).isEmpty());
        } else {
            QVERIFY(After.isSymLink());
            QCOMPARE(After.symLinkTarget(), Target);
            QVERIFY(!QFileInfo::exists(FDir->filePath(u"nothing"_s)));
            struct stat St;
            QVERIFY(
                Kind != u"device link"_s ||
                (::lstat(QFile::encodeName(Target).constData(), &St) == 0 && S_ISCHR(St.st_mode)));
        }
    }

    // A link to a regular file (settings kept with other dotfiles) is used:
    // read, and saved into the file it names, the link left a link.
    void SettingsThroughALinkToAFile()
    {
        FWindow.reset();
        const QString FileName = TViewerSettings::FileName();
        const QString Real = FDir->filePath(u"real.conf"_s);
        QVERIFY(QDir().mkpath(QFileInfo(FileName).absolutePath()));
        QFile::remove(FileName);
        QVERIFY(WriteFile(Real, "[view]\ndetails=true\n"));
        QVERIFY(QFile::link(Real, FileName));
        const auto Cleanup = qScopeGuard([&] { QFile::remove(FileName); });
        NewWindow();
        QVERIFY(Child<TMessageBar>(u"barSettings"_s)->isHidden());
        QVERIFY(Action("actView_Details")->isChecked());
        Action("actView_Details")->trigger();
        FWindow.reset();
        QVERIFY(QFileInfo(FileName).isSymLink());
        NewWindow();
        QVERIFY(!Action("actView_Details")->isChecked());
    }
};

QTEST_MAIN(TestBrowsing)
#include "tst_browsing.moc"
