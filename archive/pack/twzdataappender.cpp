#include "twzdataappender.h"

#include "twzsyscalls.h"

#include <cerrno>
#include <unistd.h>

namespace {

bool IsWriteSide(int Error)
{
    return Error == ENOSPC || Error == EDQUOT || Error == EFBIG;
}

} // namespace

TwzDataAppender::TwzDataAppender(int Out, qint64 Start)
    : FOut(Out), FBuffer(new char[BufferSize]), FWritten(Start)
{
}

TwzDataAppender::~TwzDataAppender() = default;

int TwzDataAppender::Flush()
{
    if (FUsed == 0)
        return 0;
    const int error = TwzWriteAll(FOut, FBuffer.get(), static_cast<size_t>(FUsed));
    if (error == 0) {
        FWritten += FUsed;
        FUsed = 0;
    }
    return error;
}

int TwzDataAppender::Write(const char *Data, qint64 Size)
{
    if (const int error = Flush())
        return error;
    if (const int error = TwzWriteAll(FOut, Data, static_cast<size_t>(Size))) {
        CutBack(FWritten);
        return error;
    }
    FWritten += Size;
    return 0;
}

TwzDataAppender::TwzStatus TwzDataAppender::Append(int In, qint64 Size, int &Error,
                                                   const TwzContinue &Continue)
{
    Error = 0;
    if (Size > BufferedLimit)
        return CopyLarge(In, Size, Error, Continue);
    if (FUsed + Size > BufferSize && (Error = Flush()) != 0)
        return TwzStatus::WriteError;
    // A file that ends early has shrunk since it was found; one that grew
    // is taken as it was then.
    const qint64 got = TwzReadFully(In, FBuffer.get() + FUsed, Size);
    if (got < 0) {
        Error = errno;
        return TwzStatus::ReadError;
    }
    if (got < Size)
        return TwzStatus::Changed;
    FUsed += Size;
    return TwzStatus::Appended;
}

void TwzDataAppender::CutBack(qint64 Length)
{
    // Both fail only when the file is gone, and then the archive is too.
    if (::ftruncate(FOut, Length) == 0)
        ::lseek(FOut, Length, SEEK_SET);
}

TwzDataAppender::TwzStatus TwzDataAppender::CopyLarge(int In, qint64 Size, int &Error,
                                                      const TwzContinue &Continue)
{
    if ((Error = Flush()) != 0)
        return TwzStatus::WriteError;
    const qint64 start = FWritten;
    qint64 done = 0;
    auto fail = [&](TwzStatus Status) {
        CutBack(start);
        return Status;
    };
    while (done < Size) {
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
            if (n == 0)
                return fail(TwzStatus::Changed);
            if (errno == EINTR)
                continue;
            if (errno != EXDEV && errno != EINVAL && errno != ENOSYS && errno != EOPNOTSUPP &&
                errno != EBADF && errno != EPERM) {
                Error = errno;
                return fail(IsWriteSide(Error) ? TwzStatus::WriteError : TwzStatus::ReadError);
            }
            // Not between these files: from here on through the buffer.
            FKernelCopy = false;
        }
        const qint64 got = TwzReadFully(In, FBuffer.get(), qMin(chunk, BufferSize));
        if (got < 0) {
            Error = errno;
            return fail(TwzStatus::ReadError);
        }
        if (got == 0)
            return fail(TwzStatus::Changed);
        if ((Error = TwzWriteAll(FOut, FBuffer.get(), static_cast<size_t>(got))) != 0)
            return fail(TwzStatus::WriteError);
        done += got;
    }
    FWritten += Size;
    return TwzStatus::Appended;
}
