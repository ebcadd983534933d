// Times the main window on a large index, on the offscreen platform: opening
// it (load and fill the list), the first paint, select-all, sorting by each
// column, each keystroke in the filter, and the memory the window holds.
// The window builds the archive's name lookup after the first paint; the
// core's share is timed on its own: loading, and building the lookup.
//   cmb-bench-window [ENTRIES...]       generates indexes (default: 100000 1000000)
//                                       and prints a table in milliseconds
//   cmb-bench-window open INDEX [RUNS]  prints "load" and "lookup" (the archive
//                                       alone), "open" (load included),
//                                       "paint", "selectall", "sort_name",
//                                       "sort_size", "sort_offset", "filter" (the
//                                       slowest keystroke) with the median in
//                                       seconds, and "bytes_window" (also
//                                       "bytes_sorted", once sorted) and
//                                       "bytes_archive" per entry
//   cmb-bench-window writeout INDEX OUTDIR
//                                       opens INDEX, selects all and writes it
//                                       out into OUTDIR through the action;
//                                       prints "writeout" with the seconds
#include "tbenchseam.h"
#include "tentrylistmodel.h"
#include "tfilelistview.h"
#include "tfrmmain.h"

#include <QAction>
#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QLineEdit>
#include <QTemporaryDir>

#include <algorithm>

#include <cstdio>

namespace {

// An index of Count entries with Shift-JIS names under a few folders, and a
// data file they all point into.
QString WriteIndex(const QString &Folder, int Count)
{
    const QString Path = Folder + QStringLiteral("/bench.cmb");
    QFile Index(Path);
    QFile Data(Folder + QStringLiteral("/bench.bin"));
    if (!Index.open(QIODevice::WriteOnly) || !Data.open(QIODevice::WriteOnly))
        return QString();
    Data.write(QByteArray(4096, 'x'));
    QByteArray Text = "[BinaryCombineData]\r\nbench.bin\r\n\r\n";
    // "画像" in Shift-JIS, so that the names take the decoding path of real indexes.
    const QByteArray Folder932("\x89\xe6\x91\x9c");
    for (int i = 0; i < Count; ++i) {
        Text += '[' + Folder932 + QByteArray::number(i % 100) + "\\file" + QByteArray::number(i) +
                ".png]\r\n" + QByteArray::number(i % 4000) + "\r\n" +
                QByteArray::number(i % 96 + 1) + "\r\n\r\n";
        if (Text.size() > (1 << 20)) {
            Index.write(Text);
            Text.clear();
        }
    }
    Index.write(Text);
    return Path;
}

double Ms(const QElapsedTimer &Timer)
{
    return double(Timer.nsecsElapsed()) / 1e6;
}

struct TTimes
{
    double Load = 0;         // the archive alone: read the index
    double Lookup = 0;       // the archive alone: build the name lookup
    double Open = 0;         // load the index and fill the list
    double FirstPaint = 0;   // lay out and paint the list
    double SelectAll = 0;    // the select-all action
    double SelectPaint = 0;  // repaint with everything selected
    double Sort[3] = {};     // a click on each column header, with the repaint
    double Filter = 0;       // the slowest keystroke in the filter, with the repaint
    double BytesWindow = 0;  // heap the window holds per entry, archive included
    double BytesSorted = 0;  // the same once sorted, with the order it keeps
    double BytesArchive = 0; // heap the archive alone holds per entry
};

// The archive by itself, as the window loads it: time and heap.
void MeasureArchive(const QString &Path, TTimes &Times)
{
    const double Before = HeapInUse();
    QElapsedTimer Timer;
    Timer.start();
    TwzCMB Archive;
    Archive.LoadIndex(Path);
    Times.Load = Ms(Timer);
    Timer.restart();
    Archive.PrepareLookup();
    Times.Lookup = Ms(Timer);
    if (Archive.Count() > 0)
        Times.BytesArchive = (HeapInUse() - Before) / double(Archive.Count());
}

// Opens Path in a fresh window and times each step; false on any failure.
bool Measure(const QString &Path, TTimes &Times, int &Rows)
{
    MeasureArchive(Path, Times);
    const double HeapBefore = HeapInUse();
    TBenchSeam Seam;
    TfrmMain Window(Seam);
    Window.show();
    QApplication::processEvents();
    auto *List = Window.findChild<TFileListView *>(QStringLiteral("lvFiles"));
    const auto Repaint = [&] {
        QApplication::processEvents();
        List->viewport()->repaint();
    };

    QElapsedTimer Timer;
    Timer.start();
    const bool Opened = Window.OpenIndexFile(Path);
    Times.Open = Ms(Timer);
    Timer.restart();
    Repaint();
    Times.FirstPaint = Ms(Timer);
    Rows = Window.EntryModel()->rowCount();
    if (!Opened || Seam.Errors)
        return false;
    // The window builds the lookup once it has painted: let it, untimed.
    QElapsedTimer Idle;
    Idle.start();
    while (Idle.elapsed() < 200)
        QApplication::processEvents(QEventLoop::WaitForMoreEvents, 20);

    Timer.restart();
    Window.findChild<QAction *>(QStringLiteral("actSelectAll"))->trigger();
    Times.SelectAll = Ms(Timer);
    Timer.restart();
    Repaint();
    Times.SelectPaint = Ms(Timer);
    // One range, and the entry actions follow it.
    const bool OneRange =
        List->selectionModel()->selection().size() == (Rows ? 1 : 0) &&
        Window.findChild<QAction *>(QStringLiteral("actFile_WriteOut"))->isEnabled() == (Rows > 0);
    if (Rows > 0)
        Times.BytesWindow = (HeapInUse() - HeapBefore) / double(Rows);

    // Sorting through the header, as a click does; the selection goes along.
    for (int Column = 2; Column >= 0; --Column) {
        Timer.restart();
        emit List->header()->sectionClicked(Column);
        Repaint();
        Times.Sort[Column] = Ms(Timer);
    }
    if (Rows > 0)
        Times.BytesSorted = (HeapInUse() - HeapBefore) / double(Rows);
    Window.findChild<QAction *>(QStringLiteral("actView_IndexOrder"))->trigger();
    List->clearSelection();

    // Typing a name part, a wildcard, then deleting back: each keystroke.
    Window.findChild<QAction *>(QStringLiteral("actView_Filter"))->trigger();
    auto *Filter = Window.findChild<QLineEdit *>(QStringLiteral("edFilter"));
    const QStringList Keystrokes = {
        QStringLiteral("1"),    QStringLiteral("12"),   QStringLiteral("123"),
        QStringLiteral("123?"), QStringLiteral("123"),  QStringLiteral("12"),
        QStringLiteral("1"),    QStringLiteral("*1*2"), QStringLiteral("\\*2"),
        QStringLiteral("ファ"), QStringLiteral("画像"), QString()};
    for (const QString &Text : Keystrokes) {
        Timer.restart();
        Filter->setText(Text);
        Repaint();
        Times.Filter = std::max(Times.Filter, Ms(Timer));
    }
    return OneRange && Window.EntryModel()->rowCount() == Rows;
}

double Median(QList<double> Values)
{
    std::sort(Values.begin(), Values.end());
    return Values.isEmpty() ? 0 : Values[Values.size() / 2];
}

int OpenExisting(const QString &Path, int Runs)
{
    QList<double> Load, Lookup, Open, Paint, Select, SortName, SortSize, SortOffset, Filter, Window,
        Sorted, Archive;
    for (int i = 0; i < Runs; ++i) {
        TTimes Times;
        int Rows = 0;
        if (!Measure(Path, Times, Rows)) {
            std::fprintf(stderr, "cmb-bench-window: opening %s failed\n", qPrintable(Path));
            return 1;
        }
        Load << Times.Load;
        Lookup << Times.Lookup;
        Open << Times.Open;
        Paint << Times.FirstPaint;
        Select << Times.SelectAll;
        SortName << Times.Sort[0];
        SortSize << Times.Sort[1];
        SortOffset << Times.Sort[2];
        Filter << Times.Filter;
        Window << Times.BytesWindow;
        Sorted << Times.BytesSorted;
        Archive << Times.BytesArchive;
    }
    std::printf("load %.6f\nlookup %.6f\nopen %.6f\npaint %.6f\nselectall %.6f\n",
                Median(Load) / 1000, Median(Lookup) / 1000, Median(Open) / 1000,
                Median(Paint) / 1000, Median(Select) / 1000);
    std::printf("sort_name %.6f\nsort_size %.6f\nsort_offset %.6f\nfilter %.6f\n",
                Median(SortName) / 1000, Median(SortSize) / 1000, Median(SortOffset) / 1000,
                Median(Filter) / 1000);
    std::printf("bytes_window %.1f\nbytes_sorted %.1f\nbytes_archive %.1f\n", Median(Window),
                Median(Sorted), Median(Archive));
    return 0;
}

int WriteOut(const QString &Path, const QString &Folder)
{
    TBenchSeam Seam;
    Seam.Folder = Folder;
    TfrmMain Window(Seam);
    Window.show();
    QApplication::processEvents();
    if (!Window.OpenIndexFile(Path))
        return 1;
    Window.findChild<QAction *>(QStringLiteral("actSelectAll"))->trigger();
    QApplication::processEvents();

    QElapsedTimer Timer;
    Timer.start();
    Window.findChild<QAction *>(QStringLiteral("actFile_WriteOut"))->trigger();
    const double Seconds = double(Timer.nsecsElapsed()) / 1e9;
    std::printf("writeout %.6f\nentries %d\n", Seconds, Window.EntryModel()->rowCount());
    if (Seam.Errors || Seam.Messages) {
        std::fprintf(stderr, "cmb-bench-window: %d messages, %d errors\n", Seam.Messages,
                     Seam.Errors);
        return 1;
    }
    return 0;
}

int Generated(const QList<int> &Sizes)
{
    std::printf("%10s %10s %10s %10s %10s %10s %10s %10s %10s %10s %8s %8s\n", "entries", "load",
                "lookup", "open+fill", "1st paint", "select-all", "sort name", "sort size",
                "sort offs", "filter key", "B/entry", "archive");
    for (int Count : Sizes) {
        QTemporaryDir Dir;
        const QString Path = WriteIndex(Dir.path(), Count);
        if (Path.isEmpty()) {
            std::fprintf(stderr, "cannot write the index in %s\n", qPrintable(Dir.path()));
            return 1;
        }
        TTimes Times;
        int Rows = 0;
        if (!Measure(Path, Times, Rows) || Rows != Count) {
            std::fprintf(stderr, "the window failed on %d entries\n", Count);
            return 1;
        }
        std::printf("%10d %7.1f ms %7.1f ms %7.1f ms %7.1f ms %7.1f ms %7.1f ms %7.1f ms %7.1f ms "
                    "%7.1f ms "
                    "%8.1f %8.1f\n",
                    Count, Times.Load, Times.Lookup, Times.Open, Times.FirstPaint, Times.SelectAll,
                    Times.Sort[0], Times.Sort[1], Times.Sort[2], Times.Filter, Times.BytesWindow,
                    Times.BytesArchive);
    }
    return 0;
}

} // namespace

int main(int argc, char *argv[])
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication Application(argc, argv);
    // The window keeps settings: none of the user's, none left behind.
    QTemporaryDir Settings;
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(Settings.path()));
    const QStringList Args = QApplication::arguments().mid(1);

    if (Args.value(0) == QLatin1String("open") && Args.size() >= 2)
        return OpenExisting(Args[1], Args.size() >= 3 ? qMax(1, Args[2].toInt()) : 1);
    if (Args.value(0) == QLatin1String("writeout") && Args.size() == 3)
        return WriteOut(Args[1], Args[2]);
    QList<int> Sizes;
    for (const QString &Arg : Args) {
        bool Ok = false;
        Sizes << Arg.toInt(&Ok);
        if (!Ok || Sizes.back() < 0) {
            std::fputs("usage: cmb-bench-window [ENTRIES...] | open INDEX [RUNS]"
                       " | writeout INDEX OUTDIR\n",
                       stderr);
            return 2;
        }
    }
    if (Sizes.isEmpty())
        Sizes = {100000, 1000000};
    return Generated(Sizes);
}
