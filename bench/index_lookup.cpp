// Times the steps that grow with the number of entries:
//   cmb-index-lookup INDEX [--extract | --core]
// loading, building the name lookup, listing the names, looking every name
// up, and with --extract copying every entry by name into memory, as writing
// all of them out does; with --core only the first two, for profiling them.
// On stdout, for bench/run.sh:
//   core_seconds S       load + lookup built
//   core_cpu_seconds S   processor time of the same, all threads
//   bytes_per_entry B    resident memory the loaded entries added, per entry
//   bytes_with_lookup B  the same with the lookup built

#include "twzcmb.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>

#include <cstdio>
#include <ctime>
#include <unistd.h>

namespace {

double CpuSeconds();
double LastCpu = 0; // at the start of the step being timed

void Report(const char *Step, QElapsedTimer &Timer, qsizetype Count)
{
    const double cpu = CpuSeconds();
    std::fprintf(stderr, "%-14s %8.1f ms, processor %8.1f ms  (%lld entries)\n", Step,
                 Timer.nsecsElapsed() / 1e6, (cpu - LastCpu) * 1e3, static_cast<long long>(Count));
    LastCpu = cpu;
    Timer.restart();
}

// Processor seconds this process has used, on all its threads: on a busy
// machine the wall time says more about the neighbours.
double CpuSeconds()
{
    timespec t{};
    ::clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return double(t.tv_sec) + double(t.tv_nsec) / 1e9;
}

// Resident bytes of this process.
qint64 Resident()
{
    QFile statm(QStringLiteral("/proc/self/statm"));
    if (!statm.open(QIODevice::ReadOnly))
        return 0;
    const QList<QByteArray> fields = statm.readAll().split(' ');
    return fields.value(1).toLongLong() * ::sysconf(_SC_PAGESIZE);
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    const QStringList args = QCoreApplication::arguments();
    if (args.size() < 2 || args.size() > 3 ||
        (args.size() == 3 && args[2] != QLatin1String("--extract") &&
         args[2] != QLatin1String("--core"))) {
        std::fputs("usage: cmb-index-lookup INDEX [--extract | --core]\n", stderr);
        return 2;
    }
    try {
        const qint64 before = Resident();
        const double cpuBefore = CpuSeconds();
        LastCpu = cpuBefore;
        QElapsedTimer timer, total;
        timer.start();
        total.start();
        TwzCMB archive;
        if (!archive.LoadIndex(args[1])) {
            std::fprintf(stderr, "cmb-index-lookup: %s: no such file\n", qPrintable(args[1]));
            return 1;
        }
        const qsizetype count = archive.Count();
        Report("load", timer, count);
        const qint64 loaded = Resident();
        archive.PrepareLookup();
        Report("build lookup", timer, count);
        const double coreSeconds = total.nsecsElapsed() / 1e9;
        const double coreCpu = CpuSeconds() - cpuBefore;
        const qint64 withLookup = Resident();
        const double per = count ? 1.0 / double(count) : 0;
        std::printf("core_seconds %.4f\ncore_cpu_seconds %.4f\nbytes_per_entry %.1f\n"
                    "bytes_with_lookup %.1f\n",
                    coreSeconds, coreCpu, double(loaded - before) * per,
                    double(withLookup - before) * per);
        std::fprintf(stderr, "held by the archive with its lookup: %.1f B per entry\n",
                     double(archive.MemoryUse()) * per);

        if (args.value(2) == QLatin1String("--core"))
            return 0;

        QStringList names;
        archive.GetItemNames(names);
        Report("list names", timer, names.size());

        qsizetype found = 0;
        for (const QString &name : names)
            found += archive.FindItem(name) >= 0;
        Report("lookup all", timer, found);

        if (args.value(2) == QLatin1String("--extract")) {
            QBuffer buffer;
            buffer.open(QIODevice::ReadWrite);
            qsizetype copied = 0;
            for (const QString &name : names) {
                buffer.seek(0);
                copied += archive.ExtractItem(buffer, name);
            }
            Report("extract all", timer, copied);
        }
        return 0;
    } catch (const std::exception &e) {
        std::fprintf(stderr, "cmb-index-lookup: %s\n", e.what());
        return 1;
    }
}
