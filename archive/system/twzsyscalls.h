#pragma once

// Small helpers around system calls, shared by the writing side of the core:
// the system's text for an errno, and calls retried when a signal cut them
// short. Internal to the core.

#include <QString>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/types.h>
#include <unistd.h>

// The system's own text for Error ("No space left on device").
inline QString TwzSystemReason(int Error)
{
    return QString::fromLocal8Bit(std::strerror(Error));
}

// Calls Call until it is not cut short by a signal; its result.
template <typename TCall> inline auto TwzRetryInterrupted(TCall Call)
{
    decltype(Call()) result;
    do {
        result = Call();
    } while (result < 0 && errno == EINTR);
    return result;
}

inline int TwzOpenAt(int Directory, const char *Name, int Flags, mode_t Mode = 0)
{
    return TwzRetryInterrupted([&] { return ::openat(Directory, Name, Flags, Mode); });
}

// Writes all Size bytes: 0, or the errno why not.
inline int TwzWriteAll(int Handle, const char *Data, size_t Size)
{
    while (Size > 0) {
        const ssize_t n = ::write(Handle, Data, Size);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return errno;
        }
        Data += n;
        Size -= static_cast<size_t>(n);
    }
    return 0;
}

// Reads up to Length bytes: fewer only at the end of the file. -1 on error.
inline qint64 TwzReadFully(int Handle, char *Buffer, qint64 Length)
{
    qint64 done = 0;
    while (done < Length) {
        const ssize_t n = ::read(Handle, Buffer + done, static_cast<size_t>(Length - done));
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return -1;
        if (n == 0)
            break;
        done += n;
    }
    return done;
}

// Handles for files and folders ran out: the process's own limit or the system's.
inline bool TwzOutOfHandles(int Error)
{
    return Error == EMFILE || Error == ENFILE;
}
