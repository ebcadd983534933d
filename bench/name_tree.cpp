// Times building the folder tree of many entries, names made in memory:
//   cmb-name-tree [--interleaved] [COUNT [FOLDERS]]
// COUNT entries (default 1,000,000) in FOLDERS folders (default 20,000) of
// two levels, Japanese names as a game archive has them; the entries of a
// folder follow each other, or with --interleaved the folders take turns.
// On stdout, for bench/run.sh:
//   tree_seconds S         building the tree, median of 5
//   tree_cpu_seconds S     its processor time
//   tree_bytes_per_entry B what the tree holds, per entry
//   store_bytes_per_entry B the entries themselves (the flat list), per entry

#include "twzentrystore.h"
#include "twznametree.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QStringList>

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <vector>

namespace {

double CpuSeconds()
{
    timespec t{};
    ::clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return double(t.tv_sec) + double(t.tv_nsec) / 1e9;
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    QStringList args = QCoreApplication::arguments().mid(1);
    const bool interleaved = args.removeAll(QStringLiteral("--interleaved")) > 0;
    const qint64 count = args.value(0, QStringLiteral("1000000")).toLongLong();
    const qint64 folders = qMax<qint64>(1, args.value(1, QStringLiteral("20000")).toLongLong());
    if (count <= 0 || args.size() > 2) {
        std::fputs("usage: cmb-name-tree [--interleaved] [COUNT [FOLDERS]]\n", stderr);
        return 2;
    }

    TwzEntryStore store;
    QByteArray name;
    for (qint64 i = 0; i < count; ++i) {
        const qint64 folder = interleaved ? i % folders : i * folders / count;
        name = "エフェクト" + QByteArray::number(folder / 100) + "\\Obj" +
               QByteArray::number(folder % 100) + "\\obj_" + QByteArray::number(i) + ".dat";
        store.Append(TwzEntryView{name, qint32(i), qint32(i % 8192), {}});
    }
    store.Squeeze();

    std::vector<double> wall, cpu;
    TwzNameTree tree;
    for (int run = 0; run < 5; ++run) {
        QElapsedTimer timer;
        const double cpuBefore = CpuSeconds();
        timer.start();
        tree.Build(store);
        wall.push_back(timer.nsecsElapsed() / 1e9);
        cpu.push_back(CpuSeconds() - cpuBefore);
    }
    std::sort(wall.begin(), wall.end());
    std::sort(cpu.begin(), cpu.end());
    std::fprintf(stderr, "%lld entries, %lld folders in the tree\n", static_cast<long long>(count),
                 static_cast<long long>(tree.FolderCount() - 1));
    std::printf("tree_seconds %.4f\ntree_cpu_seconds %.4f\ntree_bytes_per_entry %.1f\n"
                "store_bytes_per_entry %.1f\n",
                wall[2], cpu[2], double(tree.MemoryUse()) / double(count),
                double(store.MemoryUse()) / double(count));
    return 0;
}
