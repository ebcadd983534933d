/*
 * Draws a self-erasing progress line on stderr. Update throttles drawing by time, Clear erases a
 * drawn line before other output, and Finish draws the final state and ends it with a newline.
 */
#include "tprogressline.h"

#include "twzsizetext.h"

#include <QCoreApplication>

#include <cstdio>

namespace {

constexpr qint64 RedrawMilliseconds = 200;

} // namespace

TProgressLine::TProgressLine(bool Enabled, qint64 TotalEntries, qint64 TotalBytes)
    : FEnabled(Enabled), FTotalEntries(TotalEntries), FTotalBytes(TotalBytes)
{
    FClock.start();
}

void TProgressLine::Update(qint64 Entries, qint64 Bytes)
{
    if (!FEnabled)
        return;
    const qint64 now = FClock.elapsed();
    // Later redraws come at least 200 ms apart, at most five a second.
    if (FLastDraw >= 0 && now - FLastDraw < RedrawMilliseconds)
        return;
    // The first draw waits until 200 ms have passed.
    if (FLastDraw < 0 && now < RedrawMilliseconds)
        return; // quick runs show no line at all until the end
    FLastDraw = now;
    Draw(Entries, Bytes);
}

void TProgressLine::Draw(qint64 Entries, qint64 Bytes)
{
    // Elapsed time is clamped to at least 1 ms to avoid dividing by zero. For example, 3 MB after
    // 1500 ms shows 2 MB/s.
    const double seconds = qMax<qint64>(FClock.elapsed(), 1) / 1000.0;
    // The "\r\033[K" prefix returns to the line start and erases it, so each draw replaces the
    // last.
    const QString line = QStringLiteral("\r\033[K") +
                         QCoreApplication::translate("cmbtool", "%1/%2 entries, %3 of %4, %5/s")
                             .arg(Entries)
                             .arg(FTotalEntries)
                             .arg(TwzSizeText::Of(Bytes), TwzSizeText::Of(FTotalBytes),
                                  TwzSizeText::Of(qint64(double(Bytes) / seconds)));
    std::fputs(line.toUtf8().constData(), stderr);
    std::fflush(stderr);
    FShown = true;
}

void TProgressLine::Clear()
{
    if (!FShown)
        return;
    std::fputs("\r\033[K", stderr);
    std::fflush(stderr);
    FShown = false;
}

void TProgressLine::Finish(qint64 Entries, qint64 Bytes)
{
    if (!FEnabled)
        return;
    // Finish ignores the throttle, so the last numbers always show.
    Draw(Entries, Bytes);
    std::fputs("\n", stderr);
    std::fflush(stderr);
    FShown = false;
}
