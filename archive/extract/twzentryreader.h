#pragma once

#include "twzregularfile.h"
#include "twzresult.h"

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
    // A read or check of an entry: the path is empty when the entry's range
    // is at fault rather than its file.
    using TwzResult = ::TwzResult;
    using TwzStatus = TwzResult::TwzStatus;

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

    // The range of entry Index. An index the archive does not hold gives a
    // range without a data file, whose reason says so.
    static TwzEntryRange Range(const TwzCMB &Archive, qsizetype Index);

    // The checks of one read of an entry, for a caller that holds the file
    // itself (a mounted archive): the index names a data file and the range
    // is not negative; the file opens with a shared lock (TwzFileOpenError
    // otherwise); the range lies inside it (Within).
    static TwzResult CheckRequest(const QString &DataFileName, qint64 Offset, qint64 Size);
    static void OpenLocked(const QString &DataFileName, TwzRegularFile &File);
    static TwzResult CheckRange(qint64 Offset, qint64 Size, const TwzRegularFile &File);

    // Up to Length bytes of the entry at Offset, Size in File, from Position
    // within the entry, into Buffer: fewer only where the entry ends, never a
    // byte outside it. File is opened with OpenLocked and the range checked
    // with CheckRange first. -1 when the file ends before the entry does (it
    // shrank since) or cannot be read. Safe from many threads.
    static qint64 ReadPart(const TwzRegularFile &File, qint64 Offset, qint64 Size, qint64 Position,
                           char *Buffer, qint64 Length);
    // As ReadPart, but the bytes go into the pipe whose write end is Pipe
    // (with room for Length bytes) by splice, without a copy through this
    // process. On -1 or NotSpliceable the pipe may hold part of the bytes:
    // the caller empties it.
    static constexpr qint64 NotSpliceable = -2; // ReadPart reads such a file
    static qint64 SplicePart(const TwzRegularFile &File, qint64 Offset, qint64 Size,
                             qint64 Position, int Pipe, qint64 Length);

    // Opens the data file alone, for reading many entries: the index must
    // name one, and it must open with a shared lock. TwzFileOpenError, with
    // the file and the reason, when it cannot.
    void OpenFile(const QString &DataFileName);
    // Opens the entry's data file and checks the range, as above.
    TwzResult Open(const TwzEntryRange &Range);
    void Close() { FFile.Close(); }
    bool IsOpen() const { return FFile.Handle() >= 0; }
    const TwzRegularFile &File() const { return FFile; }
    qint64 EntrySize() const { return FRange.Size; }

    // Checks a range against the open file: Failed when the entry does not
    // lie within it.
    TwzResult Check(qint64 Offset, qint64 Size) const;
    // Checks the range and makes it the entry that ReadHead and CopyTo read.
    TwzResult Select(qint64 Offset, qint64 Size);

    // Makes Bytes the entry's first min(Limit, EntrySize()) bytes. Bytes it
    // already holds are taken as the entry's start and not read again, so a
    // caller can look at a head first and read more later. Stop, when given,
    // is asked between chunks; a stopped read keeps what it has, a failed one
    // leaves Bytes empty.
    TwzResult ReadHead(qint64 Limit, QByteArray &Bytes,
                       const std::function<bool()> &Stop = {}) const;

    // Writes the whole entry at Stream's position, in bounded chunks. Failed
    // when the file ends early; what was written of the entry is then taken
    // back from a file or buffer. Throws TwzStreamWriteError when Stream
    // refuses bytes.
    TwzResult CopyTo(QIODevice &Stream) const;

    // Entry Index's first min(Limit, size) bytes in one call.
    static TwzResult Read(const TwzCMB &Archive, qsizetype Index, qint64 Limit, QByteArray &Bytes);

    // Why a read stopped short: the file shrank since it was checked.
    static QString ShrankReason();

private:
    TwzEntryRange FRange;
    TwzRegularFile FFile;
};
