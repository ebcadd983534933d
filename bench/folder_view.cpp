// Times the window's folder tree on a large index, on the offscreen platform:
//   cmb-bench-folders [RUNS [ENTRIES [FOLDERS]]]
// writes an index of ENTRIES entries (default 1,000,000) in FOLDERS folders
// (default 20,000, two levels), one of them holding a tenth of the entries,
// opens it in the window as the flat list, and prints on stdout, each the
// median of RUNS (default 1) in seconds:
//   tree_on          the folder tree switched on, with the repaint
//   tree_on_cpu      its processor time (a busy machine stretches the wall time)
//   tree_open_big    opening the folder of a tenth of the entries, with the repaint
//   tree_sort_name   a click on the name header (sorting within every folder)
//   tree_sort_size   a click on the size header
//   tree_filter      the slowest keystroke in the filter
//   tree_filter_cpu  the processor time of that keystroke
//   flat_bytes       heap the window holds per entry with the flat list
//   tree_bytes_more  what the folder tree adds to that per entry
#include "tbenchseam.h"
#include "tentrytreemodel.h"
#include "tfiletreeview.h"
#include "tfrmmain.h"

#include <QAction>
#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QHeaderView>
#include <QLineEdit>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <ctime>

namespace {

// Entries spread over Folders folders of two levels ("画像12\obj34\"), the
// last tenth of them all in one folder ("大\"); Shift-JIS names as real
// indexes have them.
QString WriteIndex(const QString &Folder, qint64 Count, qint64 Folders)
{
    const QString Path = Folder + QStringLiteral("/folders.cmb");
    QFile Index(Path);
    QFile Data(Folder + QStringLiteral("/folders.bin"));
    if (!Index.open(QIODevice::WriteOnly) || !Data.open(QIODevice::WriteOnly))
        return QString();
    Data.write(QByteArray(4096, 'x'));
    QByteArray Text = "[BinaryCombineData]\r\nfolders.bin\r\n\r\n";
    const QByteArray Picture("\x89\xe6\x91\x9c"); // 画像
    const QByteArray Large("\x91\xe5");           // 大
    const qint64 Spread = Count - Count / 10;
    const qint64 Spreading = qMax<qint64>(1, Folders - 1);
    for (qint64 i = 0; i < Count; ++i) {
        Text += '[';
        if (i < Spread) {
            const qint64 Leaf = i * Spreading / qMax<qint64>(1, Spread);
            Text += Picture + QByteArray::number(Leaf / 100) + "\\obj" +
                    QByteArray::number(Leaf % 100) + '\\';
        } else {
            Text += Large + '\\';
        }
        Text += "file" + QByteArray::number(i) + ".png]\r\n" + QByteArray::number(i % 4000) +
                "\r\n" + QByteArray::number(i % 96 + 1) + "\r\n\r\n";
        if (Text.size() > (1 << 20)) {
            Index.write(Text);
            Text.clear();
        }
    }
    Index.write(Text);
    return Path;
}

double CpuSeconds()
{
    timespec Time{};
    ::clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &Time);
    return double(Time.tv_sec) + double(Time.tv_nsec) / 1e9;
}

double Seconds(const QElapsedTimer &Timer)
{
    return double(Timer.nsecsElapsed()) / 1e9;
}

struct TTimes
{
    double On = 0, OpenBig = 0, SortName = 0, SortSize = 0, Filter = 0;
    double OnCpu = 0, FilterCpu = 0;
    double FlatBytes = 0, TreeBytes = 0;
};

bool Measure(const QString &Path, qint64 Count, TTimes &Times)
{
    const double HeapBefore = HeapInUse();
    TBenchSeam Seam;
    TfrmMain Window(Seam);
    // The view is remembered: the round before left it on.
    auto *TreeAction = Window.findChild<QAction *>(QStringLiteral("actView_FolderTree"));
    if (TreeAction->isChecked())
        TreeAction->trigger();
    Window.show();
    QApplication::processEvents();
    if (!Window.OpenIndexFile(Path) || Seam.Errors)
        return false;
    QApplication::processEvents();
    // The name lookup comes after the first paint: let it, untimed.
    QElapsedTimer Idle;
    Idle.start();
    while (Idle.elapsed() < 300)
        QApplication::processEvents(QEventLoop::WaitForMoreEvents, 20);
    malloc_trim(0);
    Times.FlatBytes = (HeapInUse() - HeapBefore) / double(Count);

    auto *Tree = Window.findChild<TFileTreeView *>(QStringLiteral("tvFiles"));
    auto *Model = qobject_cast<TEntryTreeModel *>(Tree->model());
    const auto Repaint = [&] {
        QApplication::processEvents();
        Tree->viewport()->repaint();
    };
    QElapsedTimer Timer;
    double Cpu = CpuSeconds();
    Timer.start();
    TreeAction->trigger();
    Repaint();
    Times.On = Seconds(Timer);
    Times.OnCpu = CpuSeconds() - Cpu;
    Times.TreeBytes = (HeapInUse() - HeapBefore) / double(Count) - Times.FlatBytes;

    QModelIndex Big;
    for (int Row = 0; Row < Model->rowCount() && !Big.isValid(); ++Row) {
        if (Model->index(Row).data().toString() == QStringLiteral("大"))
            Big = Model->index(Row);
    }
    Tree->scrollTo(Big, QAbstractItemView::PositionAtTop);
    Repaint();
    Timer.restart();
    Tree->expand(Big);
    Repaint();
    Times.OpenBig = Seconds(Timer);
    if (Model->rowCount(Big) != int(Count - (Count - Count / 10))) {
        std::fprintf(stderr, "the big folder holds %d entries\n", Model->rowCount(Big));
        return false;
    }

    Timer.restart();
    emit Tree->header()->sectionClicked(TEntryTreeModel::NameColumn);
    Repaint();
    Times.SortName = Seconds(Timer);
    Window.findChild<QAction *>(QStringLiteral("actView_Details"))->trigger();
    Timer.restart();
    emit Tree->header()->sectionClicked(TEntryTreeModel::SizeColumn);
    Repaint();
    Times.SortSize = Seconds(Timer);
    Window.findChild<QAction *>(QStringLiteral("actView_IndexOrder"))->trigger();

    Window.findChild<QAction *>(QStringLiteral("actView_Filter"))->trigger();
    auto *Filter = Window.findChild<QLineEdit *>(QStringLiteral("edFilter"));
    const QStringList Keystrokes = {
        QStringLiteral("1"),    QStringLiteral("12"),   QStringLiteral("123"),
        QStringLiteral("123?"), QStringLiteral("123"),  QStringLiteral("12"),
        QStringLiteral("1"),    QStringLiteral("*1*2"), QStringLiteral("\\*2"),
        QStringLiteral("obj7"), QStringLiteral("画像"), QString()};
    for (const QString &Text : Keystrokes) {
        Timer.restart();
        Cpu = CpuSeconds();
        Filter->setText(Text);
        Repaint();
        if (Seconds(Timer) > Times.Filter) {
            Times.Filter = Seconds(Timer);
            Times.FilterCpu = CpuSeconds() - Cpu;
        }
    }
    if (Model->ShownEntryCount() != Count) {
        std::fprintf(stderr, "%lld entries shown\n",
                     static_cast<long long>(Model->ShownEntryCount()));
        return false;
    }
    return true;
}

double Median(QList<double> Values)
{
    std::sort(Values.begin(), Values.end());
    return Values.isEmpty() ? 0 : Values[Values.size() / 2];
}

} // namespace

int main(int argc, char *argv[])
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication Application(argc, argv);
    QTemporaryDir Settings;
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(Settings.path()));
    const QStringList Args = QApplication::arguments().mid(1);
    const int Runs = qMax(1, Args.value(0, QStringLiteral("1")).toInt());
    const qint64 Count = Args.value(1, QStringLiteral("1000000")).toLongLong();
    const qint64 Folders = Args.value(2, QStringLiteral("20000")).toLongLong();
    if (Count < 10 || Folders < 2 || Args.size() > 3) {
        std::fputs("usage: cmb-bench-folders [RUNS [ENTRIES [FOLDERS]]]\n", stderr);
        return 2;
    }
    QTemporaryDir Dir;
    const QString Path = WriteIndex(Dir.path(), Count, Folders);
    if (Path.isEmpty()) {
        std::fprintf(stderr, "cannot write the index in %s\n", qPrintable(Dir.path()));
        return 1;
    }
    QList<double> On, OnCpu, OpenBig, SortName, SortSize, Filter, FilterCpu, Flat, More;
    for (int i = 0; i < Runs; ++i) {
        TTimes Times;
        if (!Measure(Path, Count, Times)) {
            std::fputs("cmb-bench-folders: the folder tree failed\n", stderr);
            return 1;
        }
        On << Times.On;
        OnCpu << Times.OnCpu;
        FilterCpu << Times.FilterCpu;
        OpenBig << Times.OpenBig;
        SortName << Times.SortName;
        SortSize << Times.SortSize;
        Filter << Times.Filter;
        Flat << Times.FlatBytes;
        More << Times.TreeBytes;
    }
    std::printf("tree_on_cpu %.6f\ntree_filter_cpu %.6f\n", Median(OnCpu), Median(FilterCpu));
    std::printf("tree_on %.6f\ntree_open_big %.6f\ntree_sort_name %.6f\ntree_sort_size %.6f\n"
                "tree_filter %.6f\nflat_bytes %.1f\ntree_bytes_more %.1f\n",
                Median(On), Median(OpenBig), Median(SortName), Median(SortSize), Median(Filter),
                Median(Flat), Median(More));
    return 0;
}
