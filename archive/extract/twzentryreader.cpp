#include "twzentryreader.h"

#include "twzcmb.h"
#include "twzerrors.h"
#include "twzsyscalls.h"

#include <QBuffer>
#include <QFileDevice>

#include <fcntl.h>
#include <memory>

namespace {

void SetReason(QString *Reason, const QString &Text)
{
    if (Reason)
        *Reason = Text;
}

// Takes back what a failed copy wrote, where the stream allows it.
void CutBack(QIODevice &Stream, qint64 Start)
{
    if (Stream.isSequential())
        return;
    if (auto *file = qobject_cast<QFileDevice *>(&Stream)) {
        file->resize(Start);
        file->seek(Start);
    } else if (auto *buffer = qobject_cast<QBuffer *>(&Stream)) {
        buffer->buffer().truncate(static_cast<qsizetype>(Start));
        buffer->seek(Start);
    }
}

} // namespace

const QString TwzEntryReader::ShrankReason =
    QStringLiteral("the data file ended before the entry did");

QString TwzEntryReader::OutsideReason(qint64 Offset, qint64 Size)
{
    if (Offset < 0 || Size < 0)
        return QStringLiteral("negative offset or size");
    return QStringLiteral("the entry lies beyond the end of the data file");
}

bool TwzEntryReader::Range(const TwzCMB &Archive, qsizetype Index, TwzEntryRange &Range,
                           QString *Reason)
{
    if (Index < 0 || Index >= Archive.Count()) {
        SetReason(Reason, QStringLiteral("no entry %1 in the index").arg(Index));
        return false;
    }
    // Bytes not yet saved are the whole of the file they come from.
    if (const QString source = Archive.ItemSource(Index); !source.isEmpty()) {
        Range.DataFileName = source;
        Range.NoDataFileReason.clear();
        Range.Offset = 0;
        Range.Size = Archive.ItemSize(Index);
        return true;
    }
    Range.DataFileName = Archive.DataFileName();
    Range.NoDataFileReason = Archive.NoDataFileReason();
    Range.Offset = Archive.ItemOffset(Index);
    Range.Size = Archive.ItemSize(Index);
    return true;
}

bool TwzEntryReader::OpenFile(const QString &DataFileName, QString *Reason)
{
    FRange = TwzEntryRange{DataFileName, 0, 0, QString()};
    if (DataFileName.isEmpty()) {
        FFile.Close();
        SetReason(Reason, QStringLiteral("the index names no data file"));
        return false;
    }
    return OpenLocked(DataFileName, FFile, Reason);
}

bool TwzEntryReader::CheckRequest(const QString &DataFileName, qint64 Offset, qint64 Size,
                                  QString *Reason)
{
    if (DataFileName.isEmpty()) {
        SetReason(Reason, QStringLiteral("the index names no data file"));
        return false;
    }
    if (Offset < 0 || Size < 0) {
        SetReason(Reason, OutsideReason(Offset, Size));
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
    if (Within(Offset, Size, File.Size()))
        return true;
    SetReason(Reason, OutsideReason(Offset, Size));
    return false;
}

bool TwzEntryReader::Check(qint64 Offset, qint64 Size, QString *Reason) const
{
    return CheckRange(Offset, Size, FFile, Reason);
}

bool TwzEntryReader::Select(qint64 Offset, qint64 Size, QString *Reason)
{
    if (!Check(Offset, Size, Reason))
        return false;
    FRange.Offset = Offset;
    FRange.Size = Size;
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
        SetReason(Reason, got < 0 ? TwzSystemReason(errno) : ShrankReason);
        return -1;
    }
    return got;
}

qint64 TwzEntryReader::SplicePart(const TwzRegularFile &File, qint64 Offset, qint64 Size,
                                  qint64 Position, int Pipe, qint64 Length, QString *Reason)
{
    if (Offset < 0 || Size < 0 || Position < 0 || Length < 0) {
        SetReason(Reason, QStringLiteral("negative offset or size"));
        return -1;
    }
    if (Position >= Size)
        return 0;
    const qint64 want = qMin(Length, Size - Position);
    qint64 done = 0;
    while (done < want) {
        loff_t at = Offset + Position + done;
        const ssize_t n = ::splice(File.Handle(), &at, Pipe, nullptr, size_t(want - done), 0);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            SetReason(Reason, n < 0 ? TwzSystemReason(errno) : ShrankReason);
            return -1;
        }
        done += n;
    }
    return done;
}

bool TwzEntryReader::Open(const TwzEntryRange &Range, QString *Reason)
{
    if (Range.DataFileName.isEmpty() && !Range.NoDataFileReason.isEmpty()) {
        FFile.Close();
        SetReason(Reason, Range.NoDataFileReason);
        return false;
    }
    // A request that cannot be served is refused before the file is touched.
    if (Range.DataFileName.isEmpty() || Range.Offset < 0 || Range.Size < 0) {
        FFile.Close();
        SetReason(Reason, Range.DataFileName.isEmpty()
                              ? QStringLiteral("the index names no data file")
                              : OutsideReason(Range.Offset, Range.Size));
        return false;
    }
    if (OpenFile(Range.DataFileName, Reason) && Select(Range.Offset, Range.Size, Reason))
        return true;
    FFile.Close();
    return false;
}

TwzEntryReader::TwzStatus TwzEntryReader::ReadHead(qint64 Limit, QByteArray &Bytes, QString *Reason,
                                                   const std::function<bool()> &Stop) const
{
    if (!IsOpen()) {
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
            SetReason(Reason, got < 0 ? TwzSystemReason(errno) : ShrankReason);
            return TwzStatus::Failed;
        }
        done += got;
    }
    return TwzStatus::Done;
}

bool TwzEntryReader::CopyTo(QIODevice &Stream, QString *Reason) const
{
    if (!IsOpen()) {
        SetReason(Reason, QStringLiteral("the data file is not open"));
        return false;
    }
    const qint64 size = FRange.Size;
    if (size == 0)
        return true;
    const qint64 start = Stream.pos();
    const qint64 chunk = qMin(size, CopyChunkSize);
    const std::unique_ptr<char[]> buffer(new char[static_cast<size_t>(chunk)]);
    for (qint64 done = 0; done < size;) {
        const qint64 want = qMin(chunk, size - done);
        const qint64 got = FFile.ReadAt(buffer.get(), want, FRange.Offset + done);
        if (got != want) {
            const int error = errno;
            CutBack(Stream, start);
            SetReason(Reason, got < 0 ? TwzSystemReason(error) : ShrankReason);
            return false;
        }
        if (Stream.write(buffer.get(), got) != got) {
            const QString why = Stream.errorString();
            CutBack(Stream, start);
            throw TwzStreamWriteError(why);
        }
        done += got;
    }
    // A file holds small writes in its buffer, where a full disk would show
    // only when the caller closes it and the error is lost.
    if (auto *file = qobject_cast<QFileDevice *>(&Stream); file && !file->flush()) {
        const QString why = file->errorString();
        CutBack(Stream, start);
        throw TwzStreamWriteError(why);
    }
    return true;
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
