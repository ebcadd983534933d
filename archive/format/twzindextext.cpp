#include "twzindextext.h"

#include "twzerrors.h"

#include <QFile>

#include <cstdlib>
#include <cstring>
#include <limits>

TwzIndexText::TwzIndexText(qsizetype WindowSize) : FWindowSize(qMax<qsizetype>(WindowSize, 1)) {}

TwzIndexText::TwzIndexText(QByteArrayView Bytes, qsizetype WindowSize)
    : FSource(Bytes), FFromMemory(true), FWindowSize(WindowSize)
{
    if (WindowSize >= 0) {
        FWindowSize = qMax<qsizetype>(WindowSize, 1);
        Fill();
        return;
    }
    // The whole text at once, without a copy.
    const void *nul =
        Bytes.isEmpty() ? nullptr : std::memchr(Bytes.data(), '\0', size_t(Bytes.size()));
    FData = Bytes.data();
    FLength = nul ? static_cast<const char *>(nul) - Bytes.data() : Bytes.size();
    FMemoryEnd = FLength;
    FWhole = true;
    FAtEnd = true;
}

TwzIndexText::~TwzIndexText()
{
    std::free(FBuffer);
}

bool TwzIndexText::Open(const QString &FileName)
{
    FFileName = FileName;
    try {
        FFile.Open(FileName);
    } catch (const TwzFileOpenError &) {
        if (TwzRegularFile::IsMissing(FileName))
            return false;
        throw;
    }
    FStart = 0;
    FLength = 0;
    FAtEnd = false;
    Fill();
    return true;
}

void TwzIndexText::Grow()
{
    const qsizetype most = std::numeric_limits<qsizetype>::max();
    const qsizetype capacity = FCapacity == 0          ? FWindowSize
                               : FCapacity <= most / 2 ? FCapacity * 2
                                                       : most;
    void *grown = capacity > FCapacity ? std::realloc(FBuffer, size_t(capacity)) : nullptr;
    if (!grown)
        throw TwzOutOfMemoryError(FFileName);
    FBuffer = static_cast<char *>(grown);
    FData = FBuffer;
    FCapacity = capacity;
}

void TwzIndexText::Fill()
{
    if (FCapacity == 0)
        Grow();
    // Past the end of a part, only a few lines are wanted. Always more than
    // held, and at least as much again: a long line past the end is read in
    // a few steps, not rescanned every 4 KiB.
    constexpr qint64 PastEnd = 1 << 12;
    const qint64 least =
        qMin<qint64>(qMax<qint64>(FLength + PastEnd, 2 * qint64(FLength)), FCapacity);
    const qsizetype limit =
        FEnds < 0 ? FCapacity
                  : qsizetype(qBound<qint64>(least, FEnds - FStart + PastEnd, FCapacity));
    while (!FAtEnd && FLength < limit) {
        char *const to = FBuffer + FLength;
        const qint64 at = FStart + FLength;
        qint64 n;
        if (FFromMemory) {
            n = qBound<qint64>(0, FSource.size() - at, limit - FLength);
            if (n > 0)
                std::memcpy(to, FSource.data() + at, size_t(n));
        } else {
            // The file may grow or shrink while it is read: what read()
            // returns is the text, and its end is where read() gives nothing.
            const TwzReadResult read = FReadFrom->ReadAt(to, limit - FLength, at);
            if (read.Bytes < 0)
                throw TwzFileOpenError(FFileName, read.Error.Reason());
            n = read.Bytes;
        }
        if (n == 0) {
            FAtEnd = true;
            break;
        }
        // Nothing after the first NUL is part of the text.
        if (const void *nul = std::memchr(to, '\0', size_t(n))) {
            FLength = static_cast<const char *>(nul) - FBuffer;
            FAtEnd = true;
            break;
        }
        FLength += n;
    }
}

void TwzIndexText::Advance(qsizetype Keep)
{
    Keep = qBound<qsizetype>(0, Keep, FLength);
    FStart += Keep;
    FLength -= Keep;
    if (FData != FBuffer) { // the whole text from memory
        FData += Keep;
        return;
    }
    if (Keep > 0 && FLength > 0)
        std::memmove(FBuffer, FBuffer + Keep, size_t(FLength));
    if (FAtEnd)
        return;
    if (FLength == FCapacity)
        Grow();
    Fill();
}

void TwzIndexText::Rewind()
{
    if (FStart == 0)
        return; // the window still begins with the text
    if (FData != FBuffer) {
        FData -= FStart;
        FLength += FStart;
        FStart = 0;
        return;
    }
    FStart = 0;
    FLength = 0;
    FAtEnd = false;
    Fill();
}

qint64 TwzIndexText::SizeHint() const
{
    return FFromMemory ? FSource.size() : FReadFrom->Size();
}

qint64 TwzIndexText::LineStartAfter(qint64 About) const
{
    // Where the next line starts: after the first LF, which always ends a
    // line (alone or after CR). A NUL first means the text ends before.
    // Lines are short: a small read finds the LF mostly, and a listing cut
    // in parts probes once a part.
    constexpr qint64 Probe = 1 << 16;
    constexpr qint64 FirstProbe = 1 << 12;
    QByteArray read;
    for (qint64 from = 0, upTo = FirstProbe; from < Probe; from = upTo, upTo = Probe) {
        const char *probe;
        qint64 got;
        if (FFromMemory) {
            got = qBound<qint64>(0, FSource.size() - About - from, upTo - from);
            if (got == 0)
                return -1;
            probe = FSource.data() + About + from;
        } else {
            read.resize(upTo - from);
            got = FReadFrom->ReadAt(read.data(), upTo - from, About + from).Bytes;
            probe = read.constData();
        }
        for (qint64 i = 0; i < got; ++i) {
            if (probe[i] == '\0')
                return -1;
            if (probe[i] == '\n')
                return About + from + i + 1;
        }
        if (got < upTo - from)
            return -1; // the text ends first
    }
    return -1;
}

std::unique_ptr<TwzIndexText> TwzIndexText::ReaderAt(qint64 Start, qint64 Ends) const
{
    std::unique_ptr<TwzIndexText> other(new TwzIndexText(qMax<qsizetype>(FWindowSize, 1)));
    other->FEnds = Ends;
    other->FFileName = FFileName;
    other->FSource = FSource;
    other->FFromMemory = FFromMemory;
    other->FReadFrom = FReadFrom;
    other->FStart = Start;
    other->FMemoryEnd = FMemoryEnd;
    other->FWhole = FWhole;
    if (FWhole) {
        other->FData = FSource.data() + Start;
        other->FLength = qMax<qint64>(FMemoryEnd - Start, 0);
        other->FAtEnd = true;
    } else {
        other->Fill();
    }
    return other;
}

void TwzIndexText::Restart(qint64 Start, qint64 Ends)
{
    FStart = Start;
    FEnds = Ends;
    if (FWhole) {
        FData = FSource.data() + Start;
        FLength = qMax<qint64>(FMemoryEnd - Start, 0);
        return;
    }
    FLength = 0;
    FAtEnd = false;
    Fill();
}

std::unique_ptr<TwzIndexText> TwzIndexText::SplitOff(qint64 About) const
{
    const qint64 split = LineStartAfter(About);
    return split < 0 ? nullptr : ReaderAt(split);
}
