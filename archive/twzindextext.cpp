#include "twzindextext.h"

#include "twzerrors.h"
#include "twzregularfile.h"

#include <QFile>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <sys/stat.h>

namespace {

constexpr qsizetype FirstRead = 1 << 20;

// Whether a failed open means the file is not there at all, as opposed to
// being there and unreadable.
bool IsMissing(const QString &FileName)
{
    const QByteArray path = QFile::encodeName(FileName);
    struct stat st;
    return path.isEmpty() ||
           (::stat(path.constData(), &st) != 0 && (errno == ENOENT || errno == ENOTDIR));
}

} // namespace

TwzIndexText::~TwzIndexText()
{
    std::free(FBuffer);
}

bool TwzIndexText::Read(const QString &FileName)
{
    std::free(FBuffer);
    FBuffer = nullptr;
    FLength = FCapacity = 0;

    TwzRegularFile file;
    QString reason;
    if (!file.Open(FileName, &reason)) {
        if (IsMissing(FileName))
            return false;
        throw TwzFileOpenError(FileName, reason);
    }
    // The size is a hint only: the file may grow or shrink while it is read.
    const qint64 hint = qMax<qint64>(file.Size(), 0) + 1;
    qsizetype capacity = static_cast<qsizetype>(qMin<qint64>(hint, FirstRead));
    for (;;) {
        if (FLength == FCapacity) {
            if (FCapacity > 0)
                capacity = FCapacity <= std::numeric_limits<qsizetype>::max() / 2
                               ? FCapacity * 2
                               : std::numeric_limits<qsizetype>::max();
            void *grown = std::realloc(FBuffer, static_cast<size_t>(capacity));
            if (!grown || capacity == FCapacity)
                throw TwzOutOfMemoryError(FileName);
            FBuffer = static_cast<char *>(grown);
            FCapacity = capacity;
        }
        const qint64 n = file.ReadAt(FBuffer + FLength, FCapacity - FLength, FLength);
        if (n < 0)
            throw TwzFileOpenError(FileName, QString::fromLocal8Bit(std::strerror(errno)));
        if (n == 0)
            return true;
        // Nothing after the first NUL is part of the text.
        if (const void *nul = std::memchr(FBuffer + FLength, '\0', static_cast<size_t>(n))) {
            FLength = static_cast<const char *>(nul) - FBuffer;
            return true;
        }
        FLength += n;
    }
}
