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

// Pairs each name with its own UTF-8 bytes as the file content, so a written-out file shows by its
// bytes which entry it came from, as WriteOutTakesWhatIsShown checks for the renamed readme.txt.
QList<QPair<QString, QByteArray>> Contents(const QStringList &Names)
{
    QList<QPair<QString, QByteArray>> entries;
    for (const QString &name : Names)
        entries.append({name, name.toUtf8()});
    return entries;
}

// Lets a start that blocks on opening a FIFO go after a long while, so that
// the test fails instead of hanging: a writer that opens and closes it.
class TFifoGuard
{
public:
    // An empty name starts no thread, so Fired() stays false and the destructor has nothing to
    // join. Otherwise the thread sleeps up to 60 seconds waiting for FStop and only then starts
    // poking the FIFO.
    explicit TFifoGuard(const QString &Fifo)
    {
        if (Fifo.isEmpty())
            return;
        // The name is captured as encoded bytes by value, so the thread does not depend on the
        // caller's QString staying alive.
        FThread = std::thread([this, name = QFile::encodeName(Fifo)] {
            std::unique_lock lock(FMutex);
            // The predicate form returns true when FStop was set in time, the normal case when the
            // test ends within a minute; then the thread exits without ever touching the FIFO.
            if (FDone.wait_for(lock, std::chrono::seconds(60), [this] { return FStop; }))
                return;
            // Set before the first open attempt, so a test that checks Fired() learns that the
            // start took at least 60 seconds.
            FFired = true;
            while (!FStop) {
                // Non-blocking so this writer never blocks itself: with no reader waiting, the
                // open fails and the loop tries again. With a reader blocked in open, it succeeds
                // and releases that reader.
                const int fd = ::open(name.constData(), O_WRONLY | O_NONBLOCK);
                if (fd >= 0)
                    ::close(fd);
                // Waiting on the condition variable releases the mutex, which lets the destructor
                // take it and set FStop between attempts.
                FDone.wait_for(lock, std::chrono::milliseconds(100), [this] { return FStop; });
            }
        });
    }
    // FStop is set under the mutex before notifying, so the thread cannot check the predicate,
    // miss the change and sleep again. The join must finish before the members go, because the
    // thread uses this object.
    ~TFifoGuard()
    {
        // Not joinable only when the constructor returned early on an empty name.
        if (!FThread.joinable())
            return;
        {
            std::lock_guard lock(FMutex);
            FStop = true;
        }
        FDone.notify_all();
        FThread.join();
    }
    // Atomic, so it can be read here without the mutex while the thread may still be writing it.
    bool Fired() const { return FFired; }

private:
    // Captures this, so the object must outlive it; the destructor guarantees that by joining.
    std::thread FThread;
    std::mutex FMutex;
    std::condition_variable FDone;
    // Read and written only with FMutex held; both the 60-second wait and the retry loop test it.
    bool FStop = false;
    // Written by the thread and read by Fired() on the test thread without a lock.
    std::atomic<bool> FFired = false;
};

} // namespace

// Tests the main window as an entry browser. Every test works on the window, seam and temporary
// folder from TWindowFixture. init builds a fresh window before each test, and cleanup tears it
// down.
class TestBrowsing : public QObject, private TWindowFixture
{
    Q_OBJECT

private:
    // Looks up a descendant of the window by object name, so each lookup sees the window currently
    // in FWindow, including one made by NewWindow.
    template <typename T> T *Child(const QString &Name) const
    {
        return FWindow->findChild<T *>(Name);
    }
    // FilterField, FilterBar, Status and ArchiveBar are fetched anew on each call rather than
    // cached, because several tests replace the window partway through.
    QLineEdit *FilterField() const { return Child<QLineEdit>(u"edFilter"_s); }
    QToolBar *FilterBar() const { return Child<QToolBar>(u"tbFilter"_s); }
    QString Status() const { return Child<QLabel>(u"lblStatus"_s)->text(); }
    TMessageBar *ArchiveBar() const { return Child<TMessageBar>(u"barArchive"_s); }
    // What the bar above the list says; empty while it is hidden.
    QString NoticeText() const
    {
        // Uses isHidden rather than isVisible, so the notice can be read even when the window
        // itself was never shown, as in Notice.
        return ArchiveBar()->isHidden() ? QString() : ArchiveBar()->Text();
    }
    // The names as the model presents them, which is after filtering and sorting.
    QStringList Shown() const { return ShownNames(*FWindow->EntryModel()); }
    // Returns the menu action texts as they stand, including the accelerator prefix, which the
    // tests compare as "&1 " plus the path.
    QStringList RecentFiles() const
    {
        QStringList files;
        for (QAction *item : Child<QMenu>(u"mmmiRecent"_s)->actions())
            files << item->text();
        return files;
    }

    // Rows are rows of the entry model as shown, so after filtering, row 1 is the second visible
    // entry. Selecting through the selection model leaves the current index where it was.
    void SelectRows(const QList<int> &Rows)
    {
        List()->clearSelection();
        for (const int row : Rows)
            List()->selectionModel()->select(FWindow->EntryModel()->index(row),
                                             QItemSelectionModel::Select |
                                                 QItemSelectionModel::Rows);
    }
    // Clicks the middle of the section in viewport coordinates. sectionViewportPosition accounts
    // for horizontal scrolling, so the click lands on the section even when the header is
    // scrolled.
    void ClickHeader(int Section)
    {
        QHeaderView *header = List()->header();
        const QPoint where(header->sectionViewportPosition(Section) +
                               header->sectionSize(Section) / 2,
                           header->height() / 2);
        QTest::mouseClick(header->viewport(), Qt::LeftButton, {}, where);
    }

private slots:
    // QVERIFY makes a failed setup fail the test before any test body runs against a missing
    // window.
    void init() { QVERIFY(SetUpWindow()); }
    void cleanup() { TearDownWindow(); }

    // --- filter ---

    void FilterRows_data()
    {
        QTest::addColumn<QString>("Filter");
        QTest::addColumn<QStringList>("Expected");
        // With no text, every name is listed in index order.
        QTest::newRow("none") << QString() << FilterNames;
        QTest::newRow("part of a name, case ignored")
            << u"README"_s << QStringList{u"readme.txt"_s, u"Docs\\Readme.TXT"_s};
        // The filter treats slash and backslash as the same separator, so "docs/" finds the
        // backslash name as well.
        QTest::newRow("slash finds backslash")
            << u"docs/"_s << QStringList{u"Docs\\Readme.TXT"_s, u"docs/guide.md"_s};
        QTest::newRow("backslash finds slash") << u"docs\\g"_s << QStringList{u"docs/guide.md"_s};
        QTest::newRow("star") << u"*.png"_s
                              << QStringList{u"img\\a.png"_s, u"IMG\\b.PNG"_s, u"画像\\c.png"_s};
        QTest::newRow("star inside") << u"i*b"_s << QStringList{u"IMG\\b.PNG"_s};
        QTest::newRow("question mark")
            << u"i?g\\"_s << QStringList{u"img\\a.png"_s, u"IMG\\b.PNG"_s};
        QTest::newRow("Japanese") << u"画像"_s << QStringList{u"画像\\c.png"_s};
        // Full-width text is case-folded within its own width: full-width upper-case A.TXT matches
        // the full-width lower-case name.
        QTest::newRow("full width, case folded") << u"Ａ.TXT"_s << QStringList{u"ａ.txt"_s};
        // An ASCII "a" does not match the full-width one, so widths are not folded into each
        // other.
        QTest::newRow("width is kept") << u"\\a.txt"_s << QStringList();
        QTest::newRow("nothing matches") << u"zzz"_s << QStringList();
    }
    void FilterRows()
    {
        QFETCH(QString, Filter);
        QFETCH(QStringList, Expected);
        // Open returns the written index path and an empty string on failure, hence the emptiness
        // check.
        QVERIFY(!Open(Contents(FilterNames)).isEmpty());
        ShowWindow();
        Action("actView_Filter")->trigger();
        QVERIFY(FilterBar()->isVisible());
        // Focus arrives only after events are processed, so this is polled rather than checked at
        // once.
        QTRY_VERIFY(FilterField()->hasFocus());
        // QTest types ASCII only; other text goes in as an input method would.
        bool ascii = true;
        for (const QChar c : Filter)
            ascii = ascii && c.unicode() < 128;
        // keyClicks exercises the real key path for ASCII. insert() puts the whole string in at
        // once, as committed input-method text does.
        if (ascii)
            QTest::keyClicks(FilterField(), Filter);
        else
            FilterField()->insert(Filter);
        QCOMPARE(Shown(), Expected);
        // With no filter, only the total is reported. With one, the total and the shown count: for
        // "README", 2 of 7.
        QCOMPARE(Status(),
                 Filter.isEmpty() ? u"7 件"_s : u"7 件中 %1 件を表示"_s.arg(Expected.size()));

        // Select-all takes what is shown; Esc brings everything back.
        Action("actSelectAll")->trigger();
        // Select-all takes only the visible rows, so the selection equals the filtered list.
        QCOMPARE(Selected(), Expected);
        QTest::keyClick(FilterField(), Qt::Key_Escape);
        QVERIFY(FilterField()->text().isEmpty());
        QVERIFY(!FilterBar()->isVisible());
        QCOMPARE(Shown(), FilterNames);
        // Clearing the filter keeps the selection made through it, even though hidden rows have
        // come back.
        QCOMPARE(Selected(), Expected);
    }

    // Typing narrows what is shown, deleting widens it again: each step
    // shows what the text alone would.
    void FilterFollowsTyping()
    {
        QVERIFY(!Open(Contents(FilterNames)).isEmpty());
        ShowWindow();
        // Sorting by name means the expected order is the fold-key order, not index order.
        ClickHeader(TEntryListModel::NameColumn); // sorted: the filter keeps the order
        const QStringList steps = {u"d"_s,    u"do"_s,  u"doc"_s, u"docs"_s, u"docs/"_s,
                                   u"docs"_s, u"do"_s,  u"i"_s,   u"im"_s,   u"img?"_s,
                                   u"img"_s,  u"*.p"_s, u"*"_s,   u""_s};
        // setText replaces the whole text each time, so steps that delete characters must widen
        // the list back. The expected rows are recomputed from the text alone, never narrowed from
        // the previous step.
        for (const QString &text : steps) {
            FilterField()->setText(text);
            QStringList expected;
            TwzWildcard pattern = TwzWildcard::Containing(text);
            QStringList sorted = FilterNames;
            // stable_sort keeps names with equal fold keys in index order, matching the view's tie
            // order.
            std::stable_sort(sorted.begin(), sorted.end(), [](const QString &A, const QString &B) {
                return TwzNameFold::Key(A) < TwzNameFold::Key(B);
            });
            for (const QString &name : sorted)
                if (pattern.Matches(QStringView(name)))
                    expected << name;
            QCOMPARE(Shown(), expected);
        }
    }

    // The filter sees the name as edited (a rename), and the write-out
    // takes only the selected entries still shown.
    void WriteOutTakesWhatIsShown()
    {
        QVERIFY(!Open(Contents(FilterNames)).isEmpty());
        // Renames row 0, readme.txt, through the model's edit path, as an in-place rename would.
        FWindow->EntryModel()->setData(FWindow->EntryModel()->index(0), u"notes.png"_s);
        QCoreApplication::processEvents(); // the rename comes queued
        Action("actSelectAll")->trigger(); // everything, before the filter
        // ".png" now matches the renamed entry, which stays first because it keeps row 0.
        FilterField()->setText(u".png"_s);
        QCOMPARE(Shown(),
                 QStringList({u"notes.png"_s, u"img\\a.png"_s, u"IMG\\b.PNG"_s, u"画像\\c.png"_s}));
        // The selection still holds shown rows, so write-out stays enabled under the filter.
        QVERIFY(Action("actFile_WriteOut")->isEnabled());
        const QString out = FDir->filePath(u"out"_s);
        QVERIFY(QDir().mkdir(out));
        // Queues the answer the fake folder dialog gives to the next folder request.
        FSeam->FolderAnswers << out;
        Action("actFile_WriteOut")->trigger();
        // notes.png is readme.txt renamed: its bytes under the new name.
        QVERIFY(FSeam->Texts(u"warning"_s).isEmpty());
        // Only the four shown entries are written, although all seven were selected. Backslashes
        // in names became folders, and IMG and img stay separate folders.
        QCOMPARE(Tree(out), QStringList({u"IMG"_s, u"IMG/b.PNG"_s, u"img"_s, u"img/a.png"_s,
                                         u"notes.png"_s, u"画像"_s, u"画像/c.png"_s}));
        QCOMPARE(CmbTestFiles::ReadFile(out + u"/notes.png"_s), QByteArray("readme.txt"));
    }

    // --- sorting ---

    void Sorting_data()
    {
        QTest::addColumn<int>("Column");
        // Clicking the same header a second time reverses the order.
        QTest::addColumn<int>("Clicks"); // 1: ascending, 2: descending
        QTest::addColumn<QStringList>("Expected");
        // Entries, in index order, with their sizes: b.txt 3, A.txt 1, a.TXT 3,
        // c.txt 10, B.TXT 1; offsets grow in index order.
        QTest::newRow("name") << 0 << 1
                              << QStringList{u"A.txt"_s, u"a.TXT"_s, u"b.txt"_s, u"B.TXT"_s,
                                             u"c.txt"_s};
        // Descending reverses only the names. Tied names still keep index order, so b.txt stays
        // before B.TXT and A.txt before a.TXT.
        QTest::newRow("name, descending")
            << 0 << 2 << QStringList{u"c.txt"_s, u"b.txt"_s, u"B.TXT"_s, u"A.txt"_s, u"a.TXT"_s};
        // Sizes 1, 1, 3, 3, 10 compared as numbers put c.txt (10) last, where text order would put
        // "10" before "3". The 1-byte and 3-byte ties keep index order.
        QTest::newRow("size as a number")
            << 1 << 1 << QStringList{u"A.txt"_s, u"B.TXT"_s, u"b.txt"_s, u"a.TXT"_s, u"c.txt"_s};
        // Reversed by size: 10 first, then b.txt and a.TXT (3), then A.txt and B.TXT (1), ties
        // still in index order.
        QTest::newRow("size, descending")
            << 1 << 2 << QStringList{u"c.txt"_s, u"b.txt"_s, u"a.TXT"_s, u"A.txt"_s, u"B.TXT"_s};
        // Offsets grow with the index, so sorting by offset ascending reproduces index order.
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
        const QStringList indexOrder = {u"b.txt"_s, u"A.txt"_s, u"a.TXT"_s, u"c.txt"_s, u"B.TXT"_s};
        // The content lengths give the sizes listed in the data function, and writing in this
        // order gives the growing offsets.
        QVERIFY(!Open({{indexOrder[0], "bbb"},
                       {indexOrder[1], "a"},
                       {indexOrder[2], "aaa"},
                       {indexOrder[3], "cccccccccc"},
                       {indexOrder[4], "b"}})
                     .isEmpty());
        // Turns on the details columns, without which columns 1 and 2 do not exist to be clicked.
        Action("actView_Details")->trigger();
        ShowWindow();
        // Row 3 in index order is c.txt. Checking the selection after sorting shows that it
        // follows the entry rather than the row number.
        SelectRows({3}); // c.txt stays selected wherever it goes
        for (int i = 0; i < Clicks; ++i)
            ClickHeader(Column);
        QCOMPARE(Shown(), Expected);
        QCOMPARE(Selected(), QStringList{u"c.txt"_s});
        QVERIFY(List()->header()->isSortIndicatorShown());
        QCOMPARE(List()->header()->sortIndicatorSection(), Column);
        QCOMPARE(List()->header()->sortIndicatorOrder(),
                 Clicks == 1 ? Qt::AscendingOrder : Qt::DescendingOrder);

        // Index order both restores the original row order and removes the sort indicator, while
        // the selection still follows c.txt.
        Action("actView_IndexOrder")->trigger();
        QCOMPARE(Shown(), indexOrder);
        QCOMPARE(Selected(), QStringList{u"c.txt"_s});
        QVERIFY(!List()->header()->isSortIndicatorShown());
    }

    void DetailsColumns()
    {
        // a.bin is 1,234,567 bytes and b.bin is 1 byte, so b.bin's offset is a.bin's size.
        QVERIFY(!Open({{u"a.bin"_s, QByteArray(1234567, 'x')}, {u"b.bin"_s, "b"}}).isEmpty());
        TEntryListModel *model = FWindow->EntryModel();
        // By default only the name column exists; Details adds size and offset.
        QCOMPARE(model->columnCount(), 1);
        Action("actView_Details")->trigger();
        QVERIFY(Action("actView_Details")->isChecked());
        QCOMPARE(model->columnCount(), 3);
        QCOMPARE(model->headerData(1, Qt::Horizontal).toString(), u"サイズ"_s);
        QCOMPARE(model->headerData(2, Qt::Horizontal).toString(), u"オフセット"_s);
        // The size is shown with thousands separators.
        QCOMPARE(model->index(0, 1).data().toString(), u"1,234,567"_s);
        // The offset is shown as plain digits, with no separators, unlike the size.
        QCOMPARE(model->index(1, 2).data().toString(), u"1234567"_s);
        QCOMPARE(model->index(0, 1).data(Qt::TextAlignmentRole).value<Qt::Alignment>(),
                 Qt::AlignRight | Qt::AlignVCenter);
        // The size column is not editable, unlike the name, which other tests rename in place.
        QVERIFY(!(model->flags(model->index(0, 1)) & Qt::ItemIsEditable));
        Action("actView_Details")->trigger();
        QCOMPARE(model->columnCount(), 1);
    }

    // --- status bar ---

    void StatusBar_data()
    {
        QTest::addColumn<QList<int>>("Rows");
        QTest::addColumn<QString>("Filter");
        QTest::addColumn<QString>("Expected");
        // Sizes: 1000, 946, 10, 2048 bytes.
        QTest::newRow("nothing selected") << QList<int>{} << QString() << u"4 件"_s;
        // Rows 0 and 1 hold 1000 + 946 = 1946 bytes. 1946 / 1024 = 1.90, shown as 1.9 KiB.
        QTest::newRow("two") << QList<int>{0, 1} << QString() << u"4 件中 2 件を選択 (1.9 KiB)"_s;
        // Below one KiB the size is given in bytes: 10.
        QTest::newRow("bytes") << QList<int>{2} << QString() << u"4 件中 1 件を選択 (10 バイト)"_s;
        // All four rows hold 4004 bytes. 4004 / 1024 = 3.91, shown as 3.9 KiB.
        QTest::newRow("all") << QList<int>{0, 1, 2, 3} << QString()
                             << u"4 件中 4 件を選択 (3.9 KiB)"_s;
        // "x" matches a.x and d.x but not b or c.y, so 2 of 4 are shown.
        QTest::newRow("filtered") << QList<int>{} << u"x"_s << u"4 件中 2 件を表示"_s;
        // Under the filter, row 1 is d.x, so its 2048 bytes show as 2.0 KiB next to the shown
        // count.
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
        // Setting the text is enough to filter, even while the filter bar stays hidden.
        FilterField()->setText(Filter);
        SelectRows(Rows);
        QCOMPARE(Status(), Expected);
        // Dropping the selection removes the selection part and leaves the count or the filtered
        // form.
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
        // One entry whose two numbers place it within the first four bytes of the data file.
        const QByteArray entry = "[e.txt]\r\n0\r\n4\r\n";
        // Names d.bin as the data file, which Notice creates beside the index according to the
        // Data column.
        const QByteArray header = "[BinaryCombineData]\r\nd.bin\r\n";
        // An empty file is not an index at all, so nothing is listed.
        QTest::newRow("empty file")
            << QByteArray() << QByteArray("-") << u"%1 は cmb インデックスではありません"_s << 0;
        QTest::newRow("random bytes")
            << QByteArray("\x89PNG\r\n\x1a\n\x00\x00", 10) << QByteArray("-")
            << u"%1 は cmb インデックスではありません"_s << 0;
        // Without the header, the entry is still read and listed, and the missing data file name
        // is reported.
        QTest::newRow("no header")
            << entry << QByteArray("data") << u"データファイルの指定がありません"_s << 1;
        // A missing data file does not hide the entries; the list still shows the one entry.
        QTest::newRow("data file missing")
            << header + entry << QByteArray("-") << u"データファイル %2 がありません"_s << 1;
        QTest::newRow("data file is a FIFO")
            << header + entry << QByteArray("fifo")
            << u"データファイル %2 は開けません (通常のファイルではありません: 名前付きパイプです)"_s
            << 1;
        // The reason is the system's own text for the error, in the local encoding, so the
        // expectation matches whatever language the system uses.
        const auto unreadable = [](int Error) {
            return u"データファイル %2 は開けません ("_s +
                   QString::fromLocal8Bit(std::strerror(Error)) + u')';
        };
        QTest::newRow("data file is a folder")
            << header + entry << QByteArray("folder")
            << u"データファイル %2 は開けません (通常のファイルではありません: フォルダです)"_s
            << 1;
        QTest::newRow("data file unreadable")
            << header + entry << QByteArray("unreadable") << unreadable(EACCES) << 1;
        // With the three-byte data, e.txt and g.txt fall outside it while f.txt fits. The count is
        // 2, yet all three rows are listed.
        QTest::newRow("entries outside")
            << header + entry + "[f.txt]\r\n1\r\n2\r\n[g.txt]\r\n-1\r\n1\r\n"
            << QByteArray("dat") << u"2 件のエントリがデータファイルの外を指しています"_s << 3;
        // A header with no entries is a valid, empty index: no notice and no rows.
        QTest::newRow("header only") << header << QByteArray("-") << QString() << 0;
        QTest::newRow("all fine") << header + entry << QByteArray("data") << QString() << 1;
    }
    void Notice()
    {
        QFETCH(QByteArray, Index);
        QFETCH(QByteArray, Data);
        QFETCH(QString, Expected);
        QFETCH(int, Rows);
        // WriteIndexText writes the raw bytes as n.cmb in the temporary folder and returns its
        // path.
        const QString path = WriteIndexText(FDir->path(), u"n.cmb"_s, Index);
        const QString dataPath = FDir->filePath(u"d.bin"_s);
        // Builds whatever kind of object at d.bin the data row asks for. "-" leaves nothing there.
        if (Data == "fifo")
            QCOMPARE(::mkfifo(QFile::encodeName(dataPath).constData(), 0600), 0);
        else if (Data == "folder")
            QVERIFY(QDir().mkdir(dataPath));
        else if (Data != "-")
            QVERIFY(WriteFile(dataPath, Data));
        if (Data == "unreadable") {
            // Permission bits do not stop root, so the unreadable case cannot be made and the row
            // is skipped.
            if (::geteuid() == 0)
                QSKIP("root reads any file");
            // Leaves only the owner's write permission, so opening the file for reading fails with
            // EACCES.
            QVERIFY(QFile::setPermissions(dataPath, QFileDevice::WriteOwner));
        }
        // The open succeeds despite the problems; they show up in the bar instead of failing the
        // open.
        QVERIFY(FWindow->OpenIndexFile(path));
        // Fills in the file names for the placeholders, so the expected texts stay independent of
        // the temporary path.
        QCOMPARE(NoticeText(), Expected.replace(u"%1"_s, u"n.cmb"_s).replace(u"%2"_s, u"d.bin"_s));
        // Checked on every row, including those where the bar stays hidden.
        QCOMPARE(ArchiveBar()->Kind(), TMessageBar::TKind::Warning);
        QCOMPARE(FWindow->EntryModel()->rowCount(), Rows);
        // The title is set to the opened path even for a file that is not an index.
        QCOMPARE(FWindow->windowTitle(), path);
        // Nothing went through the desktop seam, so the bar is the only report.
        QVERIFY(FSeam->Calls.isEmpty());
        // The next index that is fine clears it.
        QVERIFY(!Open({{u"ok.txt"_s, "ok"}}).isEmpty());
        QVERIFY(NoticeText().isEmpty());
    }

    // However tall the window, the bar keeps to its one line and the list
    // takes the rest.
    void NoticeKeepsToOneLine()
    {
        // A window taller than the notice needs, so extra height has to go to the list.
        FWindow->resize(700, 500);
        FWindow->show();
        QVERIFY(QTest::qWaitForWindowExposed(FWindow.get()));
        QVERIFY(FWindow->OpenIndexFile(WriteIndexText(FDir->path(), u"n.cmb"_s, "not an index")));
        QTRY_VERIFY(ArchiveBar()->isVisible());
        // Polled because the layout settles only after the window is shown.
        QTRY_COMPARE(ArchiveBar()->height(), ArchiveBar()->sizeHint().height());
    }

    // The bar stays until the next index or its close button; a failed open
    // leaves it, as it leaves the archive it speaks of.
    void NoticeStaysWithItsArchive()
    {
        const QString index = WriteIndexText(FDir->path(), u"n.cmb"_s, "not an index");
        QVERIFY(FWindow->OpenIndexFile(index));
        const QString text = NoticeText();
        QVERIFY(!text.isEmpty());
        // The failed open returns false and keeps the earlier archive, along with its notice.
        QVERIFY(!FWindow->OpenIndexFile(FDir->filePath(u"missing.cmb"_s)));
        QCOMPARE(NoticeText(), text);
        // The bar's own close button hides the notice without opening anything else.
        ArchiveBar()->findChild<QToolButton *>(u"btnCloseMessage"_s)->click();
        QVERIFY(NoticeText().isEmpty());
        // Opened again, it says so again.
        QVERIFY(FWindow->OpenIndexFile(index));
        QCOMPARE(NoticeText(), text);
    }

    // Only what is an index is offered again as one.
    void NotAnIndexIsNotARecentFile()
    {
        // A well-formed index that goes into the recent list, for the others to be compared
        // against.
        const QString good = Open({{u"a.txt"_s, "A"}}, u"good.cmb"_s);
        QVERIFY(!good.isEmpty());
        // An empty file and plain text that is not an index: both open, setting the title, yet
        // neither joins the recent list.
        for (const QByteArray &text :
             {QByteArray(), QByteArray("root:x:0:0:root:/root:/bin/sh\n")}) {
            const QString other = WriteIndexText(FDir->path(), u"other.cmb"_s, text);
            QVERIFY(FWindow->OpenIndexFile(other));
            QCOMPARE(FWindow->windowTitle(), other);
            // The menu shows the entry with its accelerator prefix. The stored list, read through
            // a new TViewerSettings, holds only the path.
            QCOMPARE(RecentFiles(), QStringList{u"&1 "_s + good});
            QCOMPARE(TViewerSettings().RecentFiles(), QStringList{good});
        }
        // An index with nothing in it is still one.
        const QString empty =
            WriteIndexText(FDir->path(), u"empty.cmb"_s, "[BinaryCombineData]\r\nd.bin\r\n");
        QVERIFY(FWindow->OpenIndexFile(empty));
        // The empty index joins the list, newest first.
        QCOMPARE(TViewerSettings().RecentFiles(), (QStringList{empty, good}));
    }

    // --- keys ---

    void EnterOpensTheEntry()
    {
        QVERIFY(!Open({{u"a.txt"_s, "A"}, {u"b.txt"_s, "B"}}).isEmpty());
        ShowWindow();
        List()->setFocus();
        // Makes b.txt current, so Enter must act on row 1 and not on the first row.
        List()->setCurrentIndex(FWindow->EntryModel()->index(1));
        QSignalSpy appOpen(Action("actFile_AppOpen"), &QAction::triggered);
        QTest::keyClick(List(), Qt::Key_Return);
        QCOMPARE(appOpen.count(), 1);
        // The seam recorded the path handed to the desktop for opening, and it names b.txt.
        QCOMPARE(QFileInfo(FSeam->Texts(u"shell"_s).value(0)).fileName(), u"b.txt"_s);
        // Keypad Enter arrives with the keypad modifier and must act the same as Return.
        QTest::keyClick(List(), Qt::Key_Enter, Qt::KeypadModifier);
        QCOMPARE(appOpen.count(), 2);

        // While a name is being edited, Enter ends the editing.
        QTest::keyClick(List(), Qt::Key_F2);
        QLineEdit *editor = nullptr;
        // The editor appears in the viewport only after events are processed, hence the polling.
        QTRY_VERIFY((editor = List()->viewport()->findChild<QLineEdit *>()));
        QTest::keyClick(editor, Qt::Key_Return);
        // Return went to the editor, so the open action did not fire a third time.
        QCOMPARE(appOpen.count(), 2);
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
            QContextMenuEvent event(QContextMenuEvent::Keyboard, QPoint(1, 1));
            QApplication::sendEvent(List()->viewport(), &event);
        } else {
            QTest::keyClick(List(), Qt::Key_F10, Qt::ShiftModifier);
        }
        auto *popup = Child<QMenu>(u"pmMain"_s);
        QTRY_VERIFY(popup->isVisible());
        // At the current row, not at the mouse.
        const QRect row = List()->visualRect(FWindow->EntryModel()->index(1));
        // The menu's top lies within one pixel of the current row's bottom edge, in global
        // coordinates.
        QVERIFY(qAbs(popup->pos().y() - List()->viewport()->mapToGlobal(row.bottomLeft()).y()) <=
                1);
        // Closed here so the popup does not outlive the test.
        popup->close();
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
        const int shift = Qt::ShiftModifier;
        // Each case runs once with the name column alone and once with all three columns.
        for (const bool details : {false, true}) {
            const char *columns = details ? "details" : "names";
            QTest::addRow("%s: Down, the next row", columns)
                << details << 0 << int(Qt::Key_Down) << 0 << 1 << QList<int>{1};
            QTest::addRow("%s: End, the last row", columns)
                << details << 1 << int(Qt::Key_End) << 0 << 3 << QList<int>{3};
            QTest::addRow("%s: Home, the first row", columns)
                << details << 2 << int(Qt::Key_Home) << 0 << 0 << QList<int>{0};
            // Shift extends the selection from the current row 1 through the last row, giving rows
            // 1, 2 and 3.
            QTest::addRow("%s: Shift+End selects to the end", columns)
                << details << 1 << int(Qt::Key_End) << shift << 3 << QList<int>{1, 2, 3};
            // With several columns, Right and Left must still neither move the current row nor
            // change the selection.
            QTest::addRow("%s: Right stays on the row", columns)
                << details << 2 << int(Qt::Key_Right) << 0 << 2 << QList<int>{2};
            QTest::addRow("%s: Left stays on the row", columns)
                << details << 2 << int(Qt::Key_Left) << 0 << 2 << QList<int>{2};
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
        // Key and modifiers travel as ints in the data table and are cast back here.
        QTest::keyClick(List(), Qt::Key(Key), Qt::KeyboardModifiers(Modifiers));
        QCOMPARE(List()->currentIndex().row(), Current);
        QList<int> rows;
        for (const QModelIndex &index : List()->selectionModel()->selectedRows())
            rows << index.row();
        // selectedRows gives no promised order, so the rows are sorted before comparing.
        std::sort(rows.begin(), rows.end());
        QCOMPARE(rows, SelectedRows);
    }

    void ShortcutsOfTheBrowser()
    {
        QVERIFY(!Open({{u"a.txt"_s, "A"}}).isEmpty());
        ShowWindow();
        List()->setFocus();
        // The shortcut is sent to the window while the list has focus, so it must work from
        // outside the field.
        QTest::keySequence(FWindow.get(), QKeySequence(u"Ctrl+F"_s));
        QVERIFY(FilterBar()->isVisible());
        QTRY_VERIFY(FilterField()->hasFocus());
        QTest::keyClicks(FilterField(), u"zz"_s);
        QCOMPARE(Shown(), QStringList());
        // Escape both restores the full list and gives focus back to the list.
        QTest::keyClick(FilterField(), Qt::Key_Escape);
        QCOMPARE(Shown(), QStringList{u"a.txt"_s});
        QTRY_VERIFY(List()->hasFocus());

        // Watches the exit action, to show the shortcut goes through it rather than straight to a
        // close.
        QSignalSpy exit(Action("actFile_Exit"), &QAction::triggered);
        QTest::keySequence(List(), QKeySequence(u"Ctrl+Q"_s));
        QCOMPARE(exit.count(), 1);
        // Exit hides the window.
        QVERIFY(!FWindow->isVisible());
    }

    void TooltipShowsACutOffName()
    {
        const QString longName = u"a very long folder name\\and a very long file name.txt"_s;
        // In the small default window the long name cannot fit, while "short" does.
        QVERIFY(!Open({{u"short"_s, "s"}, {longName, "l"}}).isEmpty());
        ShowWindow();
        // Row 0 must give no tooltip, and row 1 must give the full name.
        for (int row = 0; row < 2; ++row) {
            const QRect rect = List()->visualRect(FWindow->EntryModel()->index(row));
            // A tooltip request at the centre of the row, as the mouse resting there would
            // produce.
            QHelpEvent help(QEvent::ToolTip, rect.center(),
                            List()->viewport()->mapToGlobal(rect.center()));
            QApplication::sendEvent(List()->viewport(), &help);
            QCOMPARE(QToolTip::isVisible(), row == 1);
            if (row == 1)
                QCOMPARE(QToolTip::text(), longName);
            // Hidden between rows so the check on the next row starts from no tooltip.
            QToolTip::hideText();
        }
    }

    // --- settings ---

    void SettingsAreReadBack()
    {
        const QString index = Open({{u"a.txt"_s, "A"}}, u"first.cmb"_s);
        QVERIFY(!index.isEmpty());
        const QString out = FDir->filePath(u"out"_s);
        QVERIFY(QDir().mkdir(out));
        // The first write-out starts beside the index.
        Action("actSelectAll")->trigger();
        FSeam->FolderAnswers << out;
        Action("actFile_WriteOut")->trigger();
        // The folder dialog started in the index's folder; later runs start where the last
        // write-out went.
        QCOMPARE(FSeam->LastFolderStart, FDir->path());
        Action("actView_Details")->trigger();
        Action("actView_Filter")->trigger();
        FilterField()->setText(u"a."_s);
        FWindow->resize(480, 320);
        ShowWindow();
        // Closing the window stores the settings that NewWindow then reads back.
        FWindow->close();

        NewWindow();
        QCOMPARE(FWindow->size(), QSize(480, 320));
        QVERIFY(Action("actView_Details")->isChecked());
        QCOMPARE(FWindow->EntryModel()->columnCount(), 3);
        // The field is shown as it was left, but empty: yesterday's text
        // would hide entries of today's index.
        QVERIFY(!FilterBar()->isHidden());
        QVERIFY(FilterField()->text().isEmpty());
        QCOMPARE(RecentFiles(), QStringList{u"&1 "_s + index});
        QVERIFY(Child<QMenu>(u"mmmiRecent"_s)->menuAction()->isVisible());
        // The write-out browser starts where the last one went.
        QVERIFY(!Open({{u"b.txt"_s, "B"}, {u"ba.txt"_s, "BA"}}, u"second.cmb"_s).isEmpty());
        // With "a." still in the field, b.txt would be hidden, since "ba.txt" contains "a." but
        // "b.txt" does not. Both shown proves the text was not restored.
        QCOMPARE(Shown(), QStringList({u"b.txt"_s, u"ba.txt"_s}));
        Action("actSelectAll")->trigger();
        // An empty answer cancels the folder dialog. Only the starting folder matters here.
        FSeam->FolderAnswers << QString();
        Action("actFile_WriteOut")->trigger();
        QCOMPARE(FSeam->LastFolderStart, out);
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
        // Opening second last makes it current and puts first.cmb second in the recent menu.
        const QString first = Open({{u"a.txt"_s, "A"}, {u"b.txt"_s, "B"}}, u"first.cmb"_s);
        const QString second =
            Open({{u"c.txt"_s, "C"}, {u"d.txt"_s, "D"}, {u"e.txt"_s, "E"}}, u"second.cmb"_s);
        QVERIFY(!first.isEmpty() && !second.isEmpty());
        Action("actView_Filter")->trigger();
        // "zz" hides every entry, so any entry seen afterwards proves the text was cleared.
        FilterField()->setText(u"zz"_s);
        QCOMPARE(Shown(), QStringList());
        if (How == u"dialog"_s) {
            // The fake open dialog answers with first.cmb.
            FSeam->OpenFileAnswers << first;
            Action("actFile_Open")->trigger();
        } else if (How == u"recent"_s) {
            Child<QMenu>(u"mmmiRecent"_s)->actions().at(1)->trigger(); // first.cmb
        } else if (How == u"drop"_s) {
            QMimeData data;
            data.setUrls({QUrl::fromLocalFile(first)});
            // Enter comes before drop, in the order a real drag delivers them.
            QDragEnterEvent enter(QPoint(10, 10), Qt::CopyAction, &data, Qt::LeftButton, {});
            QApplication::sendEvent(FWindow.get(), &enter);
            QDropEvent drop(QPointF(10, 10), Qt::CopyAction, &data, Qt::LeftButton, {});
            QApplication::sendEvent(FWindow.get(), &drop);
        } else if (How == u"direct"_s) {
            QVERIFY(FWindow->OpenIndexFile(first));
        } else {
            // Rereads the current second.cmb in another encoding, which must keep the filter text.
            Child<QAction>(u"actView_EncodingUtf8"_s)->trigger();
        }
        QCOMPARE(FilterField()->text().isEmpty(), Cleared);
        // Whether or not its text was cleared, the filter bar stays shown.
        QVERIFY(!FilterBar()->isHidden());
        if (Cleared) {
            QCOMPARE(FWindow->windowTitle(), first);
            QCOMPARE(Shown(), QStringList({u"a.txt"_s, u"b.txt"_s}));
            QCOMPARE(Status(), u"2 件"_s);
        } else {
            QCOMPARE(Shown(), QStringList());
            // The text survived, so none of second.cmb's three entries is shown.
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
        const int tab = Qt::Key_Tab;
        const int down = Qt::Key_Down;
        const int enter = Qt::Key_Return;
        // Ctrl+A is packed into one int with its modifier and split again with the modifier mask
        // when sent.
        const int selectAll = int(Qt::CTRL | Qt::Key_A);
        QTest::newRow("Tab, none selected") << tab << QList<int>{} << QList<int>{0} << 0 << true;
        QTest::newRow("Tab keeps a selected row")
            << tab << QList<int>{2} << QList<int>{2} << 2 << true;
        QTest::newRow("Enter, none selected")
            << enter << QList<int>{} << QList<int>{0} << 0 << true;
        QTest::newRow("Down goes to the first row")
            << down << QList<int>{2} << QList<int>{0} << 0 << true;
        // Current -1 means the current row is not checked. Focus stays in the field, since InList
        // is false.
        QTest::newRow("Ctrl+A selects every shown entry")
            << selectAll << QList<int>{1} << QList<int>{0, 1, 2, 3} << -1 << false;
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
        // Makes the selected row current without touching the selection, so Tab and Enter find a
        // selected current row to keep.
        if (!Before.isEmpty())
            List()->selectionModel()->setCurrentIndex(FWindow->EntryModel()->index(Before[0]),
                                                      QItemSelectionModel::NoUpdate);
        // Focus goes back to the field, since selecting rows may have moved it.
        FilterField()->setFocus();
        QTRY_VERIFY(FilterField()->hasFocus());

        // Sent to whatever holds focus, which the previous check made the filter field.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key(Key & ~Qt::KeyboardModifierMask),
                        Qt::KeyboardModifiers(Key & Qt::KeyboardModifierMask));
        QList<int> rows;
        // Runs turns the selection into first and last row pairs, expanded here into single rows.
        for (const auto &[first, last] :
             TEntryListModel::Runs(List()->selectionModel()->selection()))
            for (int row = first; row <= last; ++row)
                rows << row;
        QCOMPARE(rows, After);
        QCOMPARE(List()->hasFocus(), InList);
        // No key here changes the filter's text.
        QCOMPARE(FilterField()->text(), u".txt"_s);
        if (Current >= 0)
            QCOMPARE(List()->currentIndex().row(), Current);
        // The entry commands act on it.
        QVERIFY(Action("actFile_WriteOut")->isEnabled());
    }

    void RecentFilesKeepTheLastEight()
    {
        QStringList paths;
        // Ten indexes, each opened in turn, which adds each to the front of the recent list.
        for (int i = 0; i < 10; ++i)
            paths << Open({{u"e.txt"_s, "E"}}, u"%1.cmb"_s.arg(i));
        // A failed Open would leave an empty path. Removing those and then requiring ten makes any
        // failure show.
        paths.removeAll(QString());
        QCOMPARE(paths.size(), 10);
        // Opening paths[5] again moves it to the top without leaving a second copy.
        QVERIFY(FWindow->OpenIndexFile(paths[5])); // again: to the top, once
        QStringList expected;
        // 5 comes first, then 9 down to 6, then 4 down to 2. Only eight are kept, so 1 and 0 are
        // dropped.
        for (const int i : {5, 9, 8, 7, 6, 4, 3, 2})
            expected << paths[i];
        QCOMPARE(TViewerSettings().RecentFiles(), expected);
        QCOMPARE(RecentFiles().size(), 8);
        QCOMPARE(RecentFiles().first(), u"&1 "_s + paths[5]);

        // Choosing one opens it.
        Child<QMenu>(u"mmmiRecent"_s)->actions().at(3)->trigger();
        QCOMPARE(FWindow->windowTitle(), paths[7]);
        QCOMPARE(RecentFiles().first(), u"&1 "_s + paths[7]);
    }

    void BrokenSettingsMeanDefaults_data()
    {
        QTest::addColumn<QByteArray>("Content");
        QTest::addColumn<bool>("Folder"); // a folder where the file should be
        // Bytes that do not parse as settings at all.
        QTest::newRow("random bytes")
            << QByteArray("\x00\xff\xfe[\x01\x02=\r\n\x80\x81", 12) << false;
        // Each key holds a value of the wrong type, an unusable geometry, or relative paths that
        // must not be taken as folders or recent files.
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
        // Destroys the window first, so its saving does not overwrite the file prepared below.
        FWindow.reset();
        const QString fileName = TViewerSettings::FileName();
        QVERIFY(QDir().mkpath(QFileInfo(fileName).absolutePath()));
        QFile::remove(fileName);
        if (Folder)
            QVERIFY(QDir().mkdir(fileName));
        else
            QVERIFY(WriteFile(fileName, Content));
        // Removes the folder at the end, so a later test does not find it where the settings file
        // belongs.
        const auto cleanup = qScopeGuard([&] {
            if (Folder)
                QDir(fileName).removeRecursively();
        });

        NewWindow();
        // The default window size, which the other tests also expect when no settings apply.
        QCOMPARE(FWindow->size(), QSize(200, 224));
        QVERIFY(!Action("actView_Details")->isChecked());
        QCOMPARE(FWindow->EntryModel()->columnCount(), 1);
        QVERIFY(FilterBar()->isHidden());
        QVERIFY(FilterField()->text().isEmpty());
        QVERIFY(!Child<QMenu>(u"mmmiRecent"_s)->menuAction()->isVisible());
        const QString index = Open({{u"a.txt"_s, "A"}});
        QCOMPARE(Shown(), QStringList{u"a.txt"_s});
        FSeam->FolderAnswers << QString();
        Action("actSelectAll")->trigger();
        Action("actFile_WriteOut")->trigger();
        // The relative folder from the settings was not used: the dialog starts beside the index.
        QCOMPARE(FSeam->LastFolderStart, FDir->path());
        FWindow->close();
        // Neither starting nor closing with the broken settings reported an error through the
        // seam.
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
        QTest::newRow("FIFO") << u"fifo"_s << u"通常のファイルではありません: 名前付きパイプです"_s;
        QTest::newRow("link to a device")
            << u"device link"_s << u"通常のファイルではありません: デバイスです"_s;
        QTest::newRow("link to nothing") << u"dangling link"_s << u"リンク先がありません"_s;
        QTest::newRow("folder") << u"folder"_s << u"通常のファイルではありません: フォルダです"_s;
    }
    void SettingsFileThatIsNoFile()
    {
        QFETCH(QString, Kind);
        QFETCH(QString, Reason);
        FWindow.reset();
        const QString fileName = TViewerSettings::FileName();
        const QByteArray name = QFile::encodeName(fileName);
        QVERIFY(QDir().mkpath(QFileInfo(fileName).absolutePath()));
        QFile::remove(fileName);
        // A path in the temporary folder that does not exist, so a link to it dangles.
        QString target = FDir->filePath(u"nothing"_s);
        if (Kind == u"device link"_s) {
            // Never a device of the system's for root, who could replace it.
            target = u"/dev/null"_s;
            if (::geteuid() == 0) {
                target = FDir->filePath(u"null"_s);
                // A private character device in the temporary folder; if one cannot be made, the
                // device case is skipped.
                if (::mknod(QFile::encodeName(target).constData(), S_IFCHR | 0666, makedev(1, 3)) !=
                    0)
                    QSKIP("no device can be made here");
            }
        }
        // Creates the object to test at the settings path: a FIFO, a folder, or a link to the
        // target.
        if (Kind == u"fifo"_s)
            QCOMPARE(::mkfifo(name.constData(), 0600), 0);
        else if (Kind == u"folder"_s)
            QVERIFY(QDir().mkdir(fileName));
        else
            QVERIFY(QFile::link(target, fileName));
        // Removes the object afterwards, a folder with rmdir and anything else with remove, which
        // deletes a link itself rather than its target.
        const auto cleanup = qScopeGuard([&] {
            if (Kind == u"folder"_s)
                QDir().rmdir(fileName);
            else
                QFile::remove(fileName);
        });
        // A start that blocks on the FIFO is let go, and fails, rather than
        // hanging the test.
        TFifoGuard guard(Kind == u"fifo"_s ? fileName : QString());

        NewWindow();
        ShowWindow();
        // Not fired means the start finished long before the guard's 60 seconds, so it never
        // blocked on the FIFO.
        QVERIFY(!guard.Fired());
        auto *bar = Child<TMessageBar>(u"barSettings"_s);
        QVERIFY(!bar->isHidden());
        // The message names the path and the reason, and says that defaults are used and nothing
        // is saved.
        QCOMPARE(bar->Text(),
                 u"設定ファイル %1 を使えません (%2)。既定の設定を使い、設定は保存しません"_s.arg(
                     fileName, Reason));
        QCOMPARE(FWindow->size(), QSize(200, 224));
        // The choices hold for this run, and go nowhere.
        Action("actView_Details")->trigger();
        QVERIFY(!Open({{u"a.txt"_s, "A"}}).isEmpty());
        QCOMPARE(FWindow->EntryModel()->columnCount(), 3);
        // The open still fills the recent menu for this run.
        QVERIFY(Child<QMenu>(u"mmmiRecent"_s)->menuAction()->isVisible());
        FWindow->close();
        // A second start must again read nothing: Details unchecked shows the close saved nothing.
        NewWindow();
        QVERIFY(!guard.Fired());
        QVERIFY(!Action("actView_Details")->isChecked());
        QVERIFY(FSeam->Errors().isEmpty());
        // Destroys the window before the checks, so no later saving can change what is found.
        FWindow.reset();

        const QFileInfo after(fileName);
        if (Kind == u"fifo"_s) {
            struct stat st;
            QCOMPARE(::lstat(name.constData(), &st), 0);
            // lstat does not follow links, so this shows the FIFO is still the FIFO and was not
            // replaced.
            QVERIFY(S_ISFIFO(st.st_mode));
        } else if (Kind == u"folder"_s) {
            QVERIFY(after.isDir());
            // The folder is still there and still empty: nothing was written into it.
            QVERIFY(QDir(fileName).isEmpty());
        } else {
            QVERIFY(after.isSymLink());
            QCOMPARE(after.symLinkTarget(), target);
            // Nothing was created at the dangling link's target.
            QVERIFY(!QFileInfo::exists(FDir->filePath(u"nothing"_s)));
            struct stat st;
            // For the device case, the target is still a character device, neither replaced nor
            // turned into a regular file.
            QVERIFY(
                Kind != u"device link"_s ||
                (::lstat(QFile::encodeName(target).constData(), &st) == 0 && S_ISCHR(st.st_mode)));
        }
    }

    // A link to a regular file (settings kept with other dotfiles) is used:
    // read, and saved into the file it names, the link left a link.
    void SettingsThroughALinkToAFile()
    {
        FWindow.reset();
        const QString fileName = TViewerSettings::FileName();
        const QString real = FDir->filePath(u"real.conf"_s);
        QVERIFY(QDir().mkpath(QFileInfo(fileName).absolutePath()));
        QFile::remove(fileName);
        // The real file turns Details on, so reading it through the link is observable.
        QVERIFY(WriteFile(real, "[view]\ndetails=true\n"));
        QVERIFY(QFile::link(real, fileName));
        // Removes only the link; the real file is in the temporary folder.
        const auto cleanup = qScopeGuard([&] { QFile::remove(fileName); });
        NewWindow();
        // A link to a regular file is accepted, so no settings notice is shown.
        QVERIFY(Child<TMessageBar>(u"barSettings"_s)->isHidden());
        QVERIFY(Action("actView_Details")->isChecked());
        // Turns Details off, so saving has a change to write.
        Action("actView_Details")->trigger();
        // Destroying the window saves the settings.
        FWindow.reset();
        // Saving left the link itself in place rather than replacing it with a file.
        QVERIFY(QFileInfo(fileName).isSymLink());
        NewWindow();
        // The new window reads Details off through the link, so the save reached the real file.
        QVERIFY(!Action("actView_Details")->isChecked());
    }
};

// Creates the application the widgets need and runs every private slot as a test, with init and
// cleanup around each.
QTEST_MAIN(TestBrowsing)
#include "tst_browsing.moc"
