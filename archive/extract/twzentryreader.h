#pragma once

#include "twzregularfile.h"

#include <QByteArray>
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

// Bounded reads of one entry, for a look inside without writing it out. The
// data file is opened and checked as extraction does: a shared lock, the
// entry's range against the file's size, a short read as an error.
class TwzEntryReader
{
public:
    enum class TwzStatus { Done, Failed, Stopped };

    // Bytes are read in pieces of this size, with a look at Stop between them.
    static constexpr qint64 ChunkSize = 4 << 20;

    // The range of entry Index; false with a reason when there is no such entry.
    static bool Range(const TwzCMB &Archive, qsizetype Index, TwzEntryRange &Range,
                      QString *Reason = nullptr);

    // The checks every read of an entry makes, extraction's too, each false
    // with a reason: the index names a data file and the range is not
    // negative; the file opens with a shared lock; the range lies inside it.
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

    // Opens the entry's data file and keeps it open and locked until Close or
    // the reader goes.
    bool Open(const TwzEntryRange &Range, QString *Reason = nullptr);
    void Close() { FFile.Close(); }
    qint64 EntrySize() const { return FRange.Size; }

    // Makes Bytes the entry's first min(Limit, EntrySize()) bytes. Bytes it
    // already holds are taken as the entry's start and not read again, so a
    // caller can look at a head first and read more later. Stop, when given,
    // is asked between chunks; a stopped read keeps what it has, a failed one
    // leaves Bytes empty.
    TwzStatus ReadHead(qint64 Limit, QByteArray &Bytes, QString *Reason = nullptr,
                       const std::function<bool()> &Stop = {}) const;

    // Entry Index's first min(Limit, size) bytes in one call.
    static bool Read(const TwzCMB &Archive, qsizetype Index, qint64 Limit, QByteArray &Bytes,
                     QString *Reason = nullptr);

private:
    TwzEntryRange FRange;
    TwzRegularFile FFile;
};
