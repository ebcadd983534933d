#include "twzentryreader.h"

#include "twzcmb.h"

#include <cerrno>
#include <cstring>

namespace {

void SetReason(QString *Reason, const QString &Text)
{
    if (Reason)
        *Reason = Text;
}

} // namespace

bool TwzEntryReader::Range(const TwzCMB &Archive, qsizetype Index, TwzEntryRange &Range,
                           QString *Reason)
{
    if (Index < 0 || Index >= Archive.Count()) {
        SetReason(Reason, QStringLiteral("no entry %1 in the index").arg(Index));
        return false;
    }
    Range.DataFileName = Archive.DataFileName();
    Range.NoDataFileReason = Archive.NoDataFileReason();
    Range.Offset = Archive.ItemOffset(Index);
    Range.Size = Archive.ItemSize(Index);
    return true;
}

bool TwzEntryReader::CheckRequest(const QString &DataFileName, qint64 Offset, qint64 Size,
                                  QString *Reason)
{
    if (DataFileName.isEmpty()) {
        SetReason(Reason, QStringLiteral("the index names no data file"));
        return false;
    }
    if (Offset < 0 || Size < 0) {
        SetReason(Reason, QStringLiteral("negative offset or size"));
        return false;
    }
    return true;
}

bool TwzEntryReader::OpenLocked(const QString &DataFileName, TwzRegularFile &File, QString *Reason)
{
    QString why;
    if (File.Open(DataFileName, &why) && File.LockShared(&why))
        return true;
    File.Close();
    SetReason(Reason, QStringLiteral("%1: %2").arg(DataFileName, why));
    return false;
}

bool TwzEntryReader::CheckRange(qint64 Offset, qint64 Size, const TwzRegularFile &File,
                                QString *Reason)
{
    if (Size > File.Size() || Offset > File.Size() - Size) {
        SetReason(Reason, QStringLiteral("the entry lies beyond the end of the data file"));
        return false;
    }
    return true;
}

qint64 TwzEntryReader::ReadPart(const TwzRegularFile &File, qint64 Offset, qint64 Size,
                                qint64 Position, char *Buffer, qint64 Length, QString *Reason)
{
    if (Offset < 0 || Size < 0 || Position < 0 || Length < 0) {
        SetReason(Reason, QStringLiteral("negative offset or size"));
        return -1;
    }
    if (Position >= Size)
        return 0;
    const qint64 want = qMin(Length, Size - Position);
    const qint64 got = File.ReadAt(Buffer, want, Offset + Position);
    if (got != want) {
        SetReason(Reason, got < 0 ? QString::fromLocal8Bit(std::strerror(errno))
                                  : QStringLiteral("the data file ended before the entry did"));
        return -1;
    }
    return got;
}

bool TwzEntryReader::Open(const TwzEntryRange &Range, QString *Reason)
{
    FRange = Range;
    if (Range.DataFileName.isEmpty() && !Range.NoDataFileReason.isEmpty()) {
        FFile.Close();
        SetReason(Reason, Range.NoDataFileReason);
        return false;
    }
    if (CheckRequest(Range.DataFileName, Range.Offset, Range.Size, Reason) &&
        OpenLocked(Range.DataFileName, FFile, Reason) &&
        CheckRange(Range.Offset, Range.Size, FFile, Reason))
        return true;
    FFile.Close();
    return false;
}

TwzEntryReader::TwzStatus TwzEntryReader::ReadHead(qint64 Limit, QByteArray &Bytes, QString *Reason,
                                                   const std::function<bool()> &Stop) const
{
    if (FFile.Handle() < 0) {
        SetReason(Reason, QStringLiteral("the data file is not open"));
        return TwzStatus::Failed;
    }
    const qint64 want = qBound<qint64>(0, Limit, FRange.Size);
    qint64 done = qMin<qint64>(Bytes.size(), want);
    Bytes.resize(static_cast<qsizetype>(want));
    while (done < want) {
        if (Stop && Stop()) {
            Bytes.resize(static_cast<qsizetype>(done));
            return TwzStatus::Stopped;
        }
        const qint64 piece = qMin(ChunkSize, want - done);
        const qint64 got = FFile.ReadAt(Bytes.data() + done, piece, FRange.Offset + done);
        if (got != piece) {
            Bytes.clear();
            SetReason(Reason, got < 0 ? QString::fromLocal8Bit(std::strerror(errno))
                                      : QStringLiteral("the data file ended before the entry did"));
            return TwzStatus::Failed;
        }
        done += got;
    }
    return TwzStatus::Done;
}

bool TwzEntryReader::Read(const TwzCMB &Archive, qsizetype Index, qint64 Limit, QByteArray &Bytes,
                          QString *Reason)
{
    TwzEntryRange range;
    TwzEntryReader reader;
    Bytes.clear();
    return Range(Archive, Index, range, Reason) && reader.Open(range, Reason) &&
           reader.ReadHead(Limit, Bytes, Reason) == TwzStatus::Done;
}
