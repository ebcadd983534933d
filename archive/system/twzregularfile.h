#pragma once

#include "twzsystemerror.h"

#include <QByteArray>
#include <QString>

// A regular file opened for reading. Opening never blocks (a FIFO or device
// named as an archive file is refused rather than waited on) and the file is
// closed when the object goes.
class TwzRegularFile
{
public:
    TwzRegularFile() = default;
    ~TwzRegularFile();
    TwzRegularFile(const TwzRegularFile &) = delete;
    TwzRegularFile &operator=(const TwzRegularFile &) = delete;

    // Throws TwzFileOpenError (the file, the reason) when the path is
    // missing, not a regular file ("not a regular file: a FIFO", a folder, a
    // device) or not readable.
    void Open(const QString &FileName);
    // Why a file of this st_mode is refused ("not a regular file: a FIFO");
    // empty for a regular file. The one text for a file of the wrong kind.
    static QString NotRegularReason(unsigned Mode);
    // Whether a failed Open means the file is not there at all, as opposed
    // to being there and unusable.
    static bool IsMissing(const QString &FileName);
    // A shared advisory lock: other readers go on, writers that lock are kept
    // out. Fails at once instead of waiting for a writer: TwzFileOpenError.
    void LockShared();
    void Close();

    int Handle() const { return FHandle; }
    qint64 Size() const { return FSize; }

    // Reads up to Length bytes at Offset.
    TwzReadResult ReadAt(char *Buffer, qint64 Length, qint64 Offset) const;

    // The whole file; TwzFileOpenError when it cannot be read.
    static QByteArray ReadAll(const QString &FileName);

private:
    QString FFileName;
    int FHandle = -1;
    qint64 FSize = 0;
};
