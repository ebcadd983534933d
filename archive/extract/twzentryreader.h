#pragma once

#include "twzregularfile.h"

#include <QByteArray>
#include <QIODevice>
#include <QString>

#include <functional>

class TwzCMB;

// Where one entry's bytes lie. Copied out of the archive on the archive's
// thread, so that another thread can read the entry while the archive is
// reloaded or goes away.
struct TwzEntryRange
{
    QString DataFileName;
    qint64 Offset = 0;
    qint64 Size = 0;
    QString NoDataFileReason; // why DataFileName is empty, if it is
};

// Bounded reads of entries from their data file: the one way the core reads
// an entry, for a look inside, a copy into a stream and the extraction job.
// The data file is opened with a shared lock and stays open until Close or
// the reader goes; an entry's range is checked against the file's size
// before anything is read, and a short read is an error.
class TwzEntryReader
{
public:
    enum class TwzStatus { Done, Failed, Stopped };

    // Bytes are read in pieces of this size, with a look at Stop between them.
    static constexpr qint64 ChunkSize = 4 << 20;
    // A copy into a stream goes through a buffer of at most this size.
    static constexpr qint64 CopyChunkSize = 1 << 20;

    // The one rule for "the entry lies within the data file": neither offset
    // nor size negative, and the whole range inside FileSize bytes.
    static bool Within(qint64 Offset, qint64 Size, qint64 FileSize)
    {
        return Offset >= 0 && Size >= 0 && Size <= FileSize && Offset <= FileSize - Size;
    }
    // Why an entry fails that rule against a file of FileSize bytes.
    static QString OutsideReason(qint64 Offset, qint64 Size);

    // The range of entry Index; false with a reason when there is no such entry.
    static bool Range(const TwzCMB &Archive, qsizetype Index, TwzEntryRange &Range,
                      QString *Reason = nullptr);

    // The checks of one read of an entry, for a caller that holds the file
    // itself (a mounted archive), each false with a reason: the index names
    // a data file and the range is not negative; the file opens with a
    // shared lock; the range lies inside it (Within).
    static bool CheckRequest(const QString &DataFileName, qint64 Offset, qint64 Size,
                             QString *Reason = nullptr);
    static bool OpenLocked(const QString &DataFileName, TwzRegularFile &File,
                           QString *Reason = nullptr);
    static bool CheckRange(qint64 Offset, qint64 Size, const TwzRegularFile &File,
                           QString *Reason = nullptr);

    // Up to Length bytes of the entry at Offset, Size in File, from Position
    // within the entry, into Buffer: fewer only where the entry ends, never a
    // byte outside it. File is opened with OpenLocked and the range checked
    // with CheckRange first. -1 with a reason when the file ends before the
    // entry does (it shrank since) or cannot be read. Safe from many threads.
    static qint64 ReadPart(const TwzRegularFile &File, qint64 Offset, qint64 Size, qint64 Position,
                           char *Buffer, qint64 Length, QString *Reason = nullptr);
    // As ReadPart, but the bytes go into the pipe whose write end is Pipe
    // (with room for Length bytes) by splice, without a copy through this
    // process. On -1 the pipe may hold part of the bytes: the caller empties
    // it. errno is EINVAL where the file cannot be spliced (ReadPart reads it).
    static qint64 SplicePart(const TwzRegularFile &File, qint64 Offset, qint64 Size,
                             qint64 Position, int Pipe, qint64 Length, QString *Reason = nullptr);

    // Opens the data file alone, for reading many entries: the index must
    // name one, and it must open with a shared lock. False with a reason
    // that names the file.
    bool OpenFile(const QString &DataFileName, QString *Reason = nullptr);
    // Opens the entry's data file and checks the range, as above.
    bool Open(const TwzEntryRange &Range, QString *Reason = nullptr);
    void Close() { FFile.Close(); }
    bool IsOpen() const { return FFile.Handle() >= 0; }
    const TwzRegularFile &File() const { return FFile; }
    qint64 EntrySize() const { return FRange.Size; }

    // Checks a range against the open file: false with a reason when the
    // entry does not lie within it.
    bool Check(qint64 Offset, qint64 Size, QString *Reason = nullptr) const;
    // Checks the range and makes it the entry that ReadHead and CopyTo read.
    bool Select(qint64 Offset, qint64 Size, QString *Reason = nullptr);

    // Makes Bytes the entry's first min(Limit, EntrySize()) bytes. Bytes it
    // already holds are taken as the entry's start and not read again, so a
    // caller can look at a head first and read more later. Stop, when given,
    // is asked between chunks; a stopped read keeps what it has, a failed one
    // leaves Bytes empty.
    TwzStatus ReadHead(qint64 Limit, QByteArray &Bytes, QString *Reason = nullptr,
                       const std::function<bool()> &Stop = {}) const;

    // Writes the whole entry at Stream's position, in bounded chunks. False
    // with a reason when the file ends early; what was written of the entry
    // is then taken back from a file or buffer. Throws TwzStreamWriteError
    // when Stream refuses bytes.
    bool CopyTo(QIODevice &Stream, QString *Reason = nullptr) const;

    // Entry Index's first min(Limit, size) bytes in one call.
    static bool Read(const TwzCMB &Archive, qsizetype Index, qint64 Limit, QByteArray &Bytes,
                     QString *Reason = nullptr);

    static const QString ShrankReason;

private:
    TwzEntryRange FRange;
    TwzRegularFile FFile;
};
