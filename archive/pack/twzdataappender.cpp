/*
 * Appends whole files, or bytes already read, to an open data file in bounded memory. Two counters
 * carry the state: FWritten counts the bytes that have reached the file, and FUsed counts those
 * still in the one buffer, so Size() is their sum. Small appends gather in the buffer, which is
 * written by Flush, or when the next append would not fit, or before Write and CopyLarge. Large
 * files are copied in KernelChunk steps with copy_file_range and fall back to reading into the
 * buffer. A failed Write or large copy truncates the file back to its last flushed length.
 */
#include "twzdataappender.h"

#include "twzsyscalls.h"

#include <cerrno>
#include <unistd.h>

TwzDataAppender::TwzDataAppender(int Out, qint64 Start)
    : FOut(Out), FBuffer(new char[BufferSize]), FWritten(Start)
{
}

TwzDataAppender::~TwzDataAppender() = default;

TwzSystemError TwzDataAppender::Flush()
{
    if (FUsed == 0)
        return {};
    // FUsed and FWritten change only when the write succeeds, so a failed flush leaves the buffer
    // and Size() as they were.
    const TwzSystemError error = TwzWriteAll(FOut, FBuffer.get(), static_cast<size_t>(FUsed));
    if (!error) {
        FWritten += FUsed;
        FUsed = 0;
    }
    return error;
}

TwzSystemError TwzDataAppender::Write(const char *Data, qint64 Size)
{
    // Buffered bytes go out first, so the file keeps the order in which the appends were made.
    if (const TwzSystemError error = Flush())
        return error;
    if (const TwzSystemError error = TwzWriteAll(FOut, Data, static_cast<size_t>(Size))) {
        // FWritten is the length just after the flush, so any part of Data that was written is cut
        // away again.
        CutBack(FWritten);
        return error;
    }
    FWritten += Size;
    return {};
}

TwzDataAppender::TwzAppendResult TwzDataAppender::Append(int In, qint64 Size,
                                                         const TwzContinue &Continue)
{
    // For example, a 200 KiB file goes to CopyLarge, while a 100 KiB file stays in the 1 MiB
    // buffer.
    if (Size > BufferedLimit)
        return CopyLarge(In, Size, Continue);
    // Size is at most BufferedLimit here, so it always fits once the buffer is flushed. With FUsed
    // at 1,000,000 and Size at 100,000 the sum passes 1,048,576, so the buffer is flushed first.
    if (FUsed + Size > BufferSize) {
        if (const TwzSystemError error = Flush())
            return {TwzStatus::WriteError, error};
    }
    // A file that ends early has shrunk since it was found; one that grew
    // is taken as it was then.
    const auto [got, readError] = TwzReadFully(In, FBuffer.get() + FUsed, Size);
    if (got < 0)
        return {TwzStatus::ReadError, readError};
    // The short read is not added to FUsed, so its bytes are dropped and the buffered contents
    // stay as they were.
    if (got < Size)
        return {TwzStatus::Changed, {}};
    FUsed += Size;
    return {TwzStatus::Appended, {}};
}

void TwzDataAppender::CutBack(qint64 Length)
{
    // Both fail only when the file is gone, and then the archive is too.
    if (::ftruncate(FOut, Length) == 0)
        ::lseek(FOut, Length, SEEK_SET);
}

TwzDataAppender::TwzAppendResult TwzDataAppender::CopyLarge(int In, qint64 Size,
                                                            const TwzContinue &Continue)
{
    if (const TwzSystemError error = Flush())
        return {TwzStatus::WriteError, error};
    // start comes after the flush, so cutting back keeps the earlier appends that were only
    // buffered until now.
    const qint64 start = FWritten;
    qint64 done = 0;
    auto fail = [&](TwzStatus Status, TwzSystemError Error = {}) {
        CutBack(start);
        return TwzAppendResult{Status, Error};
    };
    while (done < Size) {
        // Asked before every chunk, including the first, with the bytes copied so far.
        if (Continue && !Continue(done))
            return fail(TwzStatus::Stopped);
        const qint64 chunk = qMin(Size - done, KernelChunk);
        if (FKernelCopy) {
            const ssize_t n =
                ::copy_file_range(In, nullptr, FOut, nullptr, static_cast<size_t>(chunk), 0);
            if (n > 0) {
                done += n;
                continue;
            }
            // Zero bytes means In ended before Size bytes were copied.
            if (n == 0)
                return fail(TwzStatus::Changed);
            if (errno == EINTR)
                continue;
            // The errors listed mean only that the kernel copy cannot run between these two files.
            // Any other error is a real failure, counted as a write error when the disk is full
            // and as a read error otherwise.
            if (errno != EXDEV && errno != EINVAL && errno != ENOSYS && errno != EOPNOTSUPP &&
                errno != EBADF && errno != EPERM) {
                const TwzSystemError error = TwzSystemError::Last();
                return fail(error.NoRoom() ? TwzStatus::WriteError : TwzStatus::ReadError, error);
            }
            // Not between these files: from here on through the buffer.
            FKernelCopy = false;
        }
        // The buffer is empty after the flush above, so each step of the fallback reads at most
        // one buffer's worth. A short read that is not empty just takes another turn of the loop.
        const auto [got, readError] = TwzReadFully(In, FBuffer.get(), qMin(chunk, BufferSize));
        if (got < 0)
            return fail(TwzStatus::ReadError, readError);
        if (got == 0)
            return fail(TwzStatus::Changed);
        if (const TwzSystemError error = TwzWriteAll(FOut, FBuffer.get(), static_cast<size_t>(got)))
            return fail(TwzStatus::WriteError, error);
        done += got;
    }
    // FWritten moves only at the end. A copy that fails partway has already been truncated back to
    // start.
    FWritten += Size;
    return {TwzStatus::Appended, {}};
}
