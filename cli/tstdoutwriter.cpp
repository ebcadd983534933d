/*
 * Collects output in a buffer and writes it to one file descriptor with as few write() calls as it
 * can. Every append checks for room first and calls MakeRoom when short: in streaming mode that
 * flushes the buffer, and in holding mode it doubles the capacity so nothing is written until
 * Flush(). WriteOut writes in a loop, retrying after EINTR, and sets FFailed on the first error.
 * From then on every later write is dropped and only Flush() or Failed() shows it. QIODevice
 * writes reach the same buffer through writeData.
 */
#include "tstdoutwriter.h"

#include "tsafetext.h"
#include "twzsystemerror.h"

#include <cerrno>
#include <cstring>
#include <unistd.h>

TStdoutWriter::TStdoutWriter(int Handle, TMode Mode)
    : FHandle(Handle), FHolding(Mode == TMode::Holding), FBuffer(new char[BufferSize])
{
    open(QIODevice::WriteOnly | QIODevice::Unbuffered);
}

void TStdoutWriter::MakeRoom(qsizetype Size)
{
    if (!FHolding) {
        Flush();
        return;
    }
    // Doubles the capacity until the request fits, for example 1 MiB with 900 KiB used and 300 KiB
    // asked for gives 2 MiB.
    qsizetype capacity = FCapacity;
    while (capacity - FUsed < Size)
        capacity *= 2;
    std::unique_ptr<char[]> grown(new char[capacity]);
    std::memcpy(grown.get(), FBuffer.get(), static_cast<size_t>(FUsed));
    FBuffer = std::move(grown);
    FCapacity = capacity;
}

TStdoutWriter::~TStdoutWriter()
{
    // What is held waits for its turn, which may never come.
    if (!FHolding)
        Flush();
}

void TStdoutWriter::Append(QByteArrayView Bytes)
{
    if (FUsed + Bytes.size() > FCapacity)
        MakeRoom(Bytes.size());
    // Only in streaming mode can a chunk still not fit after the flush, because it is larger than
    // the whole buffer; it then goes straight to the descriptor.
    if (Bytes.size() > FCapacity - FUsed) {
        WriteOut(Bytes.data(), Bytes.size());
    } else {
        std::memcpy(FBuffer.get() + FUsed, Bytes.data(), static_cast<size_t>(Bytes.size()));
        FUsed += Bytes.size();
    }
}

void TStdoutWriter::Append(char Byte)
{
    if (FUsed >= FCapacity)
        MakeRoom(1);
    FBuffer[FUsed++] = Byte;
}

void TStdoutWriter::AppendUtf8(QStringView Text)
{
    // requiredSpace is the worst-case size, so the encoder can write into the buffer without
    // checking; text whose worst case reaches BufferSize is encoded separately instead.
    const qsizetype most = FUtf8.requiredSpace(Text.size());
    if (most >= BufferSize) {
        Append(Text.toUtf8());
        return;
    }
    if (FUsed + most > FCapacity)
        MakeRoom(most);
    // appendToBuffer returns the end of what it wrote, which gives the new fill level.
    FUsed = FUtf8.appendToBuffer(FBuffer.get() + FUsed, Text) - FBuffer.get();
}

bool TStdoutWriter::Flush()
{
    if (FUsed > 0) {
        WriteOut(FBuffer.get(), FUsed);
        FUsed = 0;
    }
    return !FFailed;
}

bool TStdoutWriter::WriteOut(const char *Data, qint64 Size)
{
    // Partial writes move Data forward; once FFailed is set, the loop does not run.
    while (!FFailed && Size > 0) {
        const ssize_t n = ::write(FHandle, Data, static_cast<size_t>(Size));
        if (n < 0) {
            if (errno == EINTR)
                continue;
            FFailed = true;
            setErrorString(TwzSystemError::Last().Reason());
            break;
        }
        Data += n;
        Size -= n;
    }
    return !FFailed;
}

qint64 TStdoutWriter::writeData(const char *Data, qint64 Size)
{
    Append(QByteArrayView(Data, Size));
    // Reports -1 to QIODevice once any write has failed, even if this chunk was only buffered.
    return FFailed ? -1 : Size;
}

void TStdoutWriter::AppendEscaped(QByteArrayView Utf8)
{
    if (!TSafeText::HasControl(Utf8)) {
        Append(Utf8);
        return;
    }
    FScratch.truncate(0);
    TSafeText::AppendEscaped(Utf8, FScratch);
    Append(FScratch);
}
