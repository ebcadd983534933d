// Times the preview pane on the offscreen platform.
//   cmb-bench-preview make DIR      writes DIR/archive.cmb with a 64 MiB PNG, a
//                                   64 MiB binary entry and 100,000 small
//                                   entries of every kind, and DIR/big.png
//   cmb-bench-preview run INDEX [RUNS]
//                                   prints, with medians in seconds:
//     image      focus on the 64 MiB PNG until it shows
//     hex        focus on the 64 MiB binary entry until its dump shows
//     step       the window's time per focus move while results come in (one
//                move every 5 ms through 2,000 entries), median and "step99"
//                for the 99th percentile ("stepcpu99": the same in the
//                window thread's CPU time, which other programs do not raise)
//     hold       the window's time per move holding a key through all
//                100,000 small entries at once (requests coalesce)
#include "tpreviewpane.h"
#include "twzcmb.h"

#include <QApplication>
#include <QBuffer>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QImage>
#include <QImageWriter>
#include <QRandomGenerator>
#include <QSignalSpy>
#include <QThread>

#include <algorithm>
#include <cstdio>
#include <ctime>

namespace {

constexpr int SmallEntries = 100000;

QByteArray Png(int Side)
{
    // Noise does not compress: 4720 x 4720 RGB comes to just under 64 MiB.
    QImage image(Side, Side, QImage::Format_RGB888);
    QRandomGenerator random(7);
    for (int y = 0; y < Side; ++y) {
        auto *line = reinterpret_cast<quint32 *>(image.scanLine(y));
        for (int i = 0; i < image.bytesPerLine() / 4; ++i)
            line[i] = random.generate();
    }
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, "png");
    writer.setCompression(1);
    writer.write(image);
    return bytes;
}

int Make(const QString &Dir)
{
    QDir().mkpath(Dir);
    QFile data(Dir + QStringLiteral("/archive.bin"));
    QFile index(Dir + QStringLiteral("/archive.cmb"));
    if (!data.open(QIODevice::WriteOnly) || !index.open(QIODevice::WriteOnly))
        return 1;
    QByteArray text = "[BinaryCombineData]\r\narchive.bin\r\n\r\n";
    qint64 offset = 0;
    auto add = [&](const QByteArray &Name, const QByteArray &Bytes) {
        data.write(Bytes);
        text += "[" + Name + "]\r\n" + QByteArray::number(offset) + "\r\n" +
                QByteArray::number(Bytes.size()) + "\r\n\r\n";
        offset += Bytes.size();
    };
    const QByteArray png = Png(4720);
    std::fprintf(stderr, "png: %lld bytes\n", static_cast<long long>(png.size()));
    QFile big(Dir + QStringLiteral("/big.png"));
    if (!big.open(QIODevice::WriteOnly) || big.write(png) != png.size())
        return 1;
    add("big.png", png);
    QByteArray binary(64 << 20, '\0');
    for (qsizetype i = 0; i < binary.size(); i += 7)
        binary[i] = static_cast<char>(i);
    add("big.bin", binary);
    const QByteArray smallPng = Png(16);
    for (int i = 0; i < SmallEntries; ++i) {
        const QByteArray n = QByteArray::number(i);
        switch (i % 3) {
        case 0:
            add("t" + n + ".txt", QByteArray("日本語のテキスト ").repeated(1 + i % 40));
            break;
        case 1:
            add("b" + n + ".bin", QByteArray(1 + i % 4000, '\x01') + QByteArray(8, '\0'));
            break;
        default:
            add("p" + n + ".png", smallPng);
        }
    }
    return index.write(text) == text.size() ? 0 : 1;
}

// CPU seconds of the calling thread: unlike the wall clock, not raised by
// other programs taking the processor.
double ThreadSeconds()
{
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return now.tv_sec + now.tv_nsec / 1e9;
}

double Median(QList<double> Values)
{
    std::sort(Values.begin(), Values.end());
    return Values.isEmpty() ? 0 : Values.at(Values.size() / 2);
}

double Percentile(QList<double> Values, double P)
{
    std::sort(Values.begin(), Values.end());
    return Values.isEmpty() ? 0 : Values.at(qMin<qsizetype>(Values.size() - 1, Values.size() * P));
}

// Seconds from the focus landing on Index until its result is on screen.
double TimeToShow(TPreviewPane &Pane, int Index)
{
    Pane.Clear();
    QSignalSpy shown(&Pane, &TPreviewPane::Shown);
    QElapsedTimer timer;
    timer.start();
    Pane.ShowEntry(Index);
    while (shown.isEmpty())
        QApplication::processEvents(QEventLoop::WaitForMoreEvents);
    return timer.nsecsElapsed() / 1e9;
}

int Run(const QString &Index, int Runs)
{
    TwzCMB archive;
    if (!archive.LoadIndex(Index))
        return 1;
    TPreviewPane pane;
    pane.resize(520, 700);
    pane.show();
    QApplication::processEvents();
    pane.SetArchive(&archive);

    QList<double> image, hex;
    for (int r = 0; r < Runs; ++r) {
        image << TimeToShow(pane, 0);
        hex << TimeToShow(pane, 1);
    }
    if (pane.Content().Kind != TPreviewContent::TKind::Binary)
        return 2;
    std::printf("image %.6f\nhex %.6f\n", Median(image), Median(hex));

    // One move every 5 ms: results come in between moves and are shown.
    QList<double> steps, cpu;
    QElapsedTimer timer;
    for (int i = 2; i < 2002; ++i) {
        timer.start();
        double cpuStart = ThreadSeconds();
        pane.ShowEntry(i);
        QApplication::processEvents();
        steps << timer.nsecsElapsed() / 1e9;
        cpu << ThreadSeconds() - cpuStart;
        QThread::msleep(5);
        timer.start();
        cpuStart = ThreadSeconds();
        QApplication::processEvents();
        steps.last() += timer.nsecsElapsed() / 1e9;
        cpu.last() += ThreadSeconds() - cpuStart;
    }
    std::printf("step %.6f\nstep99 %.6f\nstepcpu99 %.6f\n", Median(steps), Percentile(steps, 0.99),
                Percentile(cpu, 0.99));

    // Holding the key through everything: the window never waits for a read.
    timer.start();
    for (int i = 2; i < archive.Count(); ++i) {
        pane.ShowEntry(i);
        QApplication::processEvents();
    }
    const double hold = timer.nsecsElapsed() / 1e9 / (archive.Count() - 2);
    std::printf("hold %.6f\n", hold);
    return 0;
}

} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() >= 3 && args.at(1) == QLatin1String("make"))
        return Make(args.at(2));
    if (args.size() >= 3 && args.at(1) == QLatin1String("run"))
        return Run(args.at(2), args.size() > 3 ? args.at(3).toInt() : 5);
    std::fprintf(stderr, "usage: cmb-bench-preview make DIR | run INDEX [RUNS]\n");
    return 2;
}
