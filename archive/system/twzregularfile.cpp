/*
 * Opens a path for reading only after stat shows a regular file, then checks again through the
 * handle, since the path may change between the two calls. The object owns FHandle and FSize from
 * Open until Close or its destruction, and LockShared and ReadAt need an open file. ReadAll reads
 * a whole file through a local object with a doubling buffer.
 */
#include "twzregularfile.h"

#include "twzerrors.h"

#include <QCoreApplication>
#include <QFile>

#include <cerrno>
#include <fcntl.h>
#include <limits>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

QString Tr(const char *English)
{
    return QCoreApplication::translate("TwzRegularFile", English);
}

} // namespace

QString TwzRegularFile::NotRegularReason(unsigned Mode)
{
    if (S_ISREG(Mode))
        return QString();
    if (S_ISDIR(Mode))
        return Tr(QT_TRANSLATE_NOOP("TwzRegularFile", "not a regular file: a folder"));
    if (S_ISFIFO(Mode))
        return Tr(QT_TRANSLATE_NOOP("TwzRegularFile", "not a regular file: a FIFO"));
    if (S_ISCHR(Mode) || S_ISBLK(Mode))
        return Tr(QT_TRANSLATE_NOOP("TwzRegularFile", "not a regular file: a device"));
    if (S_ISSOCK(Mode))
        return Tr(QT_TRANSLATE_NOOP("TwzRegularFile", "not a regular file: a socket"));
    return Tr(QT_TRANSLATE_NOOP("TwzRegularFile", "not a regular file"));
}

TwzRegularFile::~TwzRegularFile()
{
    Close();
}

void TwzRegularFile::Open(const QString &FileName)
{
    Close();
    FFileName = FileName;
    const QByteArray path = QFile::encodeName(FileName);
    if (path.isEmpty())
        throw TwzFileOpenError(FileName, TwzSystemReason(ENOENT));
    // A device is not even opened: opening one can have effects of its own
    // (a tape rewinds). O_NONBLOCK keeps open() from waiting for a FIFO's
    // writer should one take the file's place meanwhile.
    struct stat st;
    if (::stat(path.constData(), &st) != 0)
        throw TwzFileOpenError(FileName, TwzSystemReason(errno));
    if (!S_ISREG(st.st_mode))
        throw TwzFileOpenError(FileName, NotRegularReason(st.st_mode));
    // O_NOCTTY keeps a terminal from becoming the controlling one; O_CLOEXEC keeps the handle out
    // of started programs.
    const int fd = ::open(path.constData(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
    if (fd < 0)
        throw TwzFileOpenError(FileName, TwzSystemReason(errno));
    // fstat checks the file actually opened, in case the path was replaced after stat.
    const bool stated = ::fstat(fd, &st) == 0;
    if (!stated || !S_ISREG(st.st_mode)) {
        const QString why = stated ? NotRegularReason(st.st_mode) : TwzSystemReason(errno);
        ::close(fd);
        throw TwzFileOpenError(FileName, why);
    }
    // O_NONBLOCK is cleared again so later reads behave as on a blocking handle; if F_GETFL fails
    // the flag stays set.
    const int flags = ::fcntl(fd, F_GETFL);
    if (flags >= 0)
        ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
    FHandle = fd;
    FSize = st.st_size;
}

bool TwzRegularFile::IsMissing(const QString &FileName)
{
    const QByteArray path = QFile::encodeName(FileName);
    struct stat st;
    // Only ENOENT and ENOTDIR count as missing; a permission or I/O error means the file may be
    // there.
    return path.isEmpty() ||
           (::stat(path.constData(), &st) != 0 && (errno == ENOENT || errno == ENOTDIR));
}

void TwzRegularFile::LockShared()
{
    int result;
    do {
        result = ::flock(FHandle, LOCK_SH | LOCK_NB);
    } while (result != 0 && errno == EINTR);
    // EWOULDBLOCK means a writer holds an exclusive lock; EINTR was already retried above.
    if (result == 0)
        return;
    throw TwzFileOpenError(
        FFileName, errno == EWOULDBLOCK
                       ? Tr(QT_TRANSLATE_NOOP("TwzRegularFile", "the file is locked by a writer"))
                       : TwzSystemReason(errno));
}

void TwzRegularFile::Close()
{
    if (FHandle >= 0)
        ::close(FHandle); // also releases the lock
    FHandle = -1;
    FSize = 0;
}

TwzReadResult TwzRegularFile::ReadAt(char *Buffer, qint64 Length, qint64 Offset) const
{
    qint64 done = 0;
    while (done < Length) {
        const ssize_t n = ::pread(FHandle, Buffer + done, static_cast<size_t>(Length - done),
                                  static_cast<off_t>(Offset + done));
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return {-1, TwzSystemError::Last()};
        }
        // pread gives 0 at end of file, so fewer than Length bytes come back only when the file
        // ended first.
        if (n == 0)
            break;
        done += n;
    }
    return {done, {}};
}

QByteArray TwzRegularFile::ReadAll(const QString &FileName)
{
    TwzRegularFile file;
    file.Open(FileName);
    QByteArray buffer;
    // The size is a hint only: the file may grow or shrink while it is read.
    qint64 capacity = qMax<qint64>(file.Size(), 0) + 1;
    qint64 length = 0;
    for (;;) {
        // Stopping below half the largest qsizetype keeps the doubling and resize from
        // overflowing; such a file is reported as too big.
        if (capacity >= std::numeric_limits<qsizetype>::max() / 2)
            throw TwzFileOpenError(FileName, TwzSystemReason(EFBIG));
        buffer.resize(static_cast<qsizetype>(capacity));
        const auto [n, error] = file.ReadAt(buffer.data() + length, capacity - length, length);
        if (n < 0)
            throw TwzFileOpenError(FileName, error.Reason());
        length += n;
        // A short read means end of file. Example: a 100-byte file gets capacity 101 and reads
        // 100, then stops; had it grown to 101, the buffer fills, doubles to 202, and the read at
        // 101 returns 0.
        if (length < capacity)
            break;
        capacity *= 2;
    }
    buffer.truncate(static_cast<qsizetype>(length));
    return buffer;
}
