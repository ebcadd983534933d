// Times the index's UTF-8 check on the listing of many entries, names made
// in memory, with the core's validator and with Qt's:
//   cmb-utf8-validate [COUNT]
// COUNT names (default 1,000,000), Japanese as a game archive has them,
// with the offset and size lines of an index between them. Two uses, as
// the index reader makes them: the whole text at once, and name by name.
// On stdout, for bench/run.sh (medians of 7):
//   whole_core_seconds S  whole_qt_seconds S
//   names_core_seconds S  names_qt_seconds S
//
//   cmb-utf8-validate --listing-floor FILE
// does what a listing of FILE cannot do without, and nothing more, for the
// benchmark to time: FILE read twice on two threads in steps of 256 KiB,
// each step checked as the listing checks it (the second pass also looks
// for control characters, as the walk's check does).

#include "readsteps.h"
#include "twzlinedecoder.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QStringList>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstring>
#include <functional>
#include <thread>
#include <vector>

namespace {

double Median(const std::function<bool()> &Run)
{
    std::vector<double> times;
    for (int i = 0; i < 7; ++i) {
        QElapsedTimer timer;
        timer.start();
        if (!Run())
            std::fputs("cmb-utf8-validate: the text was taken for invalid\n", stderr);
        times.push_back(timer.nsecsElapsed() / 1e9);
    }
    std::sort(times.begin(), times.end());
    return times[3];
}

// Where the first line after About starts (the text is split there, as
// the listing splits it); About itself when no LF is found soon.
off_t LineStartAfter(int Handle, off_t About)
{
    char probe[1 << 16];
    const ssize_t got = ::pread(Handle, probe, sizeof probe, About);
    const void *lf = got > 0 ? std::memchr(probe, '\n', size_t(got)) : nullptr;
    return lf ? About + (static_cast<const char *>(lf) - probe) + 1 : About;
}

int ListingFloor(const char *Path)
{
    const int handle = ::open(Path, O_RDONLY | O_CLOEXEC);
    struct stat st;
    if (handle < 0 || ::fstat(handle, &st) != 0) {
        std::perror(Path);
        return 1;
    }
    const off_t half = LineStartAfter(handle, st.st_size / 2);
    std::atomic<bool> valid = true;
    const auto check = [&](off_t From, off_t To, bool Screen) {
        ReadInSteps(handle, From, To, [&](const char *Bytes, ssize_t Size, bool Last) {
            // Each step ends after a line, so that no character is cut.
            const void *lf = Last ? nullptr : ::memrchr(Bytes, '\n', size_t(Size));
            const ssize_t used = lf ? static_cast<const char *>(lf) - Bytes + 1 : Size;
            const QByteArrayView step(Bytes, used);
            bool control = false;
            if (!(Screen ? TwzLineDecoder::IsValidUtf8(step, control)
                         : TwzLineDecoder::IsValidUtf8(step)))
                valid = false;
            return used;
        });
    };
    for (const bool screen : {false, true}) {
        std::thread second([&] { check(half, st.st_size, screen); });
        check(0, half, screen);
        second.join();
    }
    if (!valid) {
        std::fprintf(stderr, "cmb-utf8-validate: %s is not UTF-8\n", Path);
        return 1;
    }
    return 0;
}

} // namespace

int main(int argc, char *argv[])
{
    if (argc == 3 && std::strcmp(argv[1], "--listing-floor") == 0)
        return ListingFloor(argv[2]);
    QCoreApplication app(argc, argv);
    const QStringList args = QCoreApplication::arguments().mid(1);
    const qint64 count = args.value(0, QStringLiteral("1000000")).toLongLong();
    if (count <= 0 || args.size() > 1) {
        std::fputs("usage: cmb-utf8-validate [COUNT]\n"
                   "       cmb-utf8-validate --listing-floor FILE\n",
                   stderr);
        return 2;
    }

    QByteArray text;
    std::vector<QByteArrayView> names;
    std::vector<qsizetype> starts;
    for (qint64 i = 0; i < count; ++i) {
        const qint64 folder = i * 20000 / count;
        starts.push_back(text.size() + 1);
        text += "[エフェクト" + QByteArray::number(folder / 100) + "\\Obj" +
                QByteArray::number(folder % 100) + "\\obj_" + QByteArray::number(i) + ".dat]\r\n";
        starts.push_back(text.size() - 3);
        text += QByteArray::number(i * 4096) + "\r\n" + QByteArray::number(i % 8192) + "\r\n\r\n";
    }
    for (size_t i = 0; i < starts.size(); i += 2)
        names.emplace_back(text.constData() + starts[i], starts[i + 1] - starts[i]);

    const QByteArrayView whole(text);
    const double wholeCore = Median([&] { return TwzLineDecoder::IsValidUtf8(whole); });
    const double wholeQt = Median([&] { return whole.isValidUtf8(); });
    const double namesCore = Median([&] {
        bool valid = true;
        for (const QByteArrayView name : names)
            valid &= TwzLineDecoder::IsValidUtf8(name);
        return valid;
    });
    const double namesQt = Median([&] {
        bool valid = true;
        for (const QByteArrayView name : names)
            valid &= name.isValidUtf8();
        return valid;
    });
    std::fprintf(stderr, "%lld names, %.1f MiB of index text\n", static_cast<long long>(count),
                 double(text.size()) / (1 << 20));
    std::printf("whole_core_seconds %.5f\nwhole_qt_seconds %.5f\n"
                "names_core_seconds %.5f\nnames_qt_seconds %.5f\n",
                wholeCore, wholeQt, namesCore, namesQt);
    return 0;
}
