#pragma once

// Small helpers around system calls, shared by the writing side of the core:
// calls retried when a signal cut them short. Internal to the core.

#include "twzsystemerror.h"

#include <QtGlobal>

#include <cerrno>
#include <fcntl.h>
#include <sys/types.h>
#include <unistd.h>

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

// Writes all Size bytes: none, or the error why not.
inline TwzSystemError TwzWriteAll(int Handle, const char *Data, size_t Size)
{
    while (Size > 0) {
        const ssize_t n = ::write(Handle, Data, Size);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return TwzSystemError::Last();
        }
        Data += n;
        Size -= static_cast<size_t>(n);
    }
    return {};
}

// Reads up to Length bytes: fewer only at the end of the file.
inline TwzReadResult TwzReadFully(int Handle, char *Buffer, qint64 Length)
{
    qint64 done = 0;
    while (done < Length) {
        const ssize_t n = ::read(Handle, Buffer + done, static_cast<size_t>(Length - done));
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return {-1, TwzSystemError::Last()};
        if (n == 0)
            break;
        done += n;
    }
    return {done, {}};
}
