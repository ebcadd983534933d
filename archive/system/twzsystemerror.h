#pragma once

// The system's error for a failed call, as a value the caller asks by name
// (NameTaken(), OutOfHandles()...) and turns into the system's text with
// Reason(): no error number travels between classes, and each decision on
// one is made here, once. An int inside, nothing allocated: it is made and
// passed on for every file written.

#include <QString>

#include <cerrno>
#include <cstring>
#include <type_traits>

// The system's own text for Error ("No space left on device"): the one
// place that turns error numbers into words.
inline QString TwzSystemReason(int Error)
{
    return QString::fromLocal8Bit(std::strerror(Error));
}

class TwzSystemError
{
public:
    // None: the call did what was asked.
    constexpr TwzSystemError() = default;

    // The error of the call that has just failed; read before anything else
    // can change errno.
    static TwzSystemError Last() { return TwzSystemError(errno); }
    // A handle that is not open (or no longer).
    static constexpr TwzSystemError BadHandle() { return TwzSystemError(EBADF); }
    // A symbolic link where none is followed.
    static constexpr TwzSystemError Link() { return TwzSystemError(ELOOP); }

    constexpr bool Failed() const { return FCode != 0; }
    constexpr explicit operator bool() const { return Failed(); }

    // Nothing of that name is there (or a link leads nowhere).
    constexpr bool Missing() const { return FCode == ENOENT; }
    // Something of that name is there already.
    constexpr bool NameTaken() const { return FCode == EEXIST; }
    // Handles for files and folders ran out: the process's own limit or the
    // system's. Closing some and trying again may help.
    constexpr bool OutOfHandles() const { return FCode == EMFILE || FCode == ENFILE; }
    // A symbolic link was met where none is followed.
    constexpr bool IsLink() const { return FCode == ELOOP; }
    // The file being written cannot take more bytes: the disk or the quota
    // is full, or the file reached the largest size allowed.
    constexpr bool NoRoom() const { return FCode == ENOSPC || FCode == EDQUOT || FCode == EFBIG; }
    // The device failed to read or write.
    constexpr bool DeviceFailed() const { return FCode == EIO; }

    // The system's text for it.
    QString Reason() const { return TwzSystemReason(FCode); }

private:
    constexpr explicit TwzSystemError(int Code) : FCode(Code) {}

    int FCode = 0;
};

// What a read gave: the bytes read, fewer than asked only at the end of the
// file, or -1 and why not.
struct TwzReadResult
{
    qint64 Bytes = 0;
    TwzSystemError Error;
};

static_assert(std::is_trivially_copyable_v<TwzSystemError> &&
              sizeof(TwzSystemError) == sizeof(int));
