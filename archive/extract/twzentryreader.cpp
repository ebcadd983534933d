/*
 * Reads entries' bytes from data files, checking bounds before any read. Range turns an archive
 * entry into a self-contained range. Open checks the request, opens and shared-locks the file
 * through OpenFile and OpenLocked, then Selects the range; after that ReadHead and CopyTo read
 * from FFile at FRange. The static helpers let a caller that holds its own file do the same steps
 * without a reader object. Open errors arrive as TwzError exceptions that Open turns into results,
 * while a stream refusing bytes throws TwzStreamWriteError.
 */
#include "twzentryreader.h"

#include "twzcmb.h"
#include "twzerrors.h"
#include "twzsyscalls.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QFileDevice>

#include <fcntl.h>
#include <memory>

namespace {

QString Tr(const char *English)
{
    return QCoreApplication::translate("TwzEntryReader", English);
}

QString NoDataFileReason()
{
    return Tr(QT_TRANSLATE_NOOP("TwzEntryReader", "the index names no data file"));
}

// Takes back what a failed copy wrote, where the stream allows it.
void CutBack(QIODevice &Stream, qint64 Start)
{
    // A sequential stream cannot be resized or sought back, so what was written stays. Only files
    // and QBuffers are trimmed; other random-access devices are left as they are.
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

QString TwzEntryReader::ShrankReason()
{
    return Tr(QT_TRANSLATE_NOOP("TwzEntryReader", "the data file ended before the entry did"));
}

QString TwzEntryReader::OutsideReason(qint64 Offset, qint64 Size)
{
    // Only the signs are told apart here: any other failure of Within is reported as a range past
    // the file's end.
    if (Offset < 0 || Size < 0)
        return Tr(QT_TRANSLATE_NOOP("TwzEntryReader", "negative offset or size"));
    return Tr(
        QT_TRANSLATE_NOOP("TwzEntryReader", "the entry lies beyond the end of the data file"));
}

TwzEntryRange TwzEntryReader::Range(const TwzCMB &Archive, qsizetype Index)
{
    // An Index the archive does not hold gives an empty file name with a reason, which Open turns
    // into a failure before touching any file.
    if (Index < 0 || Index >= Archive.Count())
        return {QString(), 0, 0,
                Tr(QT_TRANSLATE_NOOP("TwzEntryReader", "no entry %1 in the index")).arg(Index)};
    // Bytes not yet saved are the whole of the file they come from.
    if (const QString source = Archive.ItemSource(Index); !source.isEmpty())
        return {source, 0, Archive.ItemSize(Index), QString()};
    // NoDataFileReason travels with the range, so Open can explain an empty name on another
    // thread.
    return {Archive.DataFileName(), Archive.ItemOffset(Index), Archive.ItemSize(Index),
            Archive.NoDataFileReason()};
}

void TwzEntryReader::OpenFile(const QString &DataFileName)
{
    // FRange is reset first, so a failed open never leaves the previous entry's range selected;
    // its size stays 0 until Select.
    FRange = TwzEntryRange{DataFileName, 0, 0, QString()};
    if (DataFileName.isEmpty()) {
        // Any file already held is closed, so IsOpen is false after the throw.
        FFile.Close();
        throw TwzFileOpenError(DataFileName, NoDataFileReason());
    }
    OpenLocked(DataFileName, FFile);
}

TwzEntryReader::TwzResult TwzEntryReader::CheckRequest(const QString &DataFileName, qint64 Offset,
                                                       qint64 Size)
{
    if (DataFileName.isEmpty())
        return TwzResult::Failure(NoDataFileReason());
    if (Offset < 0 || Size < 0)
        return TwzResult::Failure(OutsideReason(Offset, Size));
    return {};
}

void TwzEntryReader::OpenLocked(const QString &DataFileName, TwzRegularFile &File)
{
    try {
        File.Open(DataFileName);
        File.LockShared();
    } catch (const TwzError &) {
        // Closing on a failure of either step means a file that opened but could not be locked is
        // not left open when the error is rethrown.
        File.Close();
        throw;
    }
}

TwzEntryReader::TwzResult TwzEntryReader::CheckRange(qint64 Offset, qint64 Size,
                                                     const TwzRegularFile &File)
{
    // For a file of 100 bytes, offset 60 size 40 passes (60 <= 100 - 40); offset 61 size 40 fails.
    if (Within(Offset, Size, File.Size()))
        return {};
    return TwzResult::Failure(OutsideReason(Offset, Size));
}

TwzEntryReader::TwzResult TwzEntryReader::Check(qint64 Offset, qint64 Size) const
{
    return CheckRange(Offset, Size, FFile);
}

TwzEntryReader::TwzResult TwzEntryReader::Select(qint64 Offset, qint64 Size)
{
    TwzResult result = Check(Offset, Size);
    // The range is kept only when it passes, so a failed Select leaves the earlier entry selected.
    if (result.Ok()) {
        FRange.Offset = Offset;
        FRange.Size = Size;
    }
    return result;
}

qint64 TwzEntryReader::ReadPart(const TwzRegularFile &File, qint64 Offset, qint64 Size,
                                qint64 Position, char *Buffer, qint64 Length)
{
    if (Offset < 0 || Size < 0 || Position < 0 || Length < 0)
        return -1;
    // A Position at or past the entry's end reads nothing (0), which is not an error; otherwise
    // Length is clipped to what is left. With Size 10, Position 7 and Length 8, 3 bytes are read
    // from Offset + 7.
    if (Position >= Size)
        return 0;
    const qint64 want = qMin(Length, Size - Position);
    const qint64 got = File.ReadAt(Buffer, want, Offset + Position).Bytes;
    // A short read means the file ended before the entry did, and is reported as -1 like a
    // failure.
    return got == want ? got : -1;
}

qint64 TwzEntryReader::SplicePart(const TwzRegularFile &File, qint64 Offset, qint64 Size,
                                  qint64 Position, int Pipe, qint64 Length)
{
    if (Offset < 0 || Size < 0 || Position < 0 || Length < 0)
        return -1;
    if (Position >= Size)
        return 0;
    const qint64 want = qMin(Length, Size - Position);
    qint64 done = 0;
    while (done < want) {
        // The offset is rebuilt from done on each pass, including after EINTR, so what splice does
        // to at does not matter.
        loff_t at = Offset + Position + done;
        const ssize_t n = ::splice(File.Handle(), &at, Pipe, nullptr, size_t(want - done), 0);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0 && errno == EINVAL)
            return NotSpliceable; // a file system without splice
        if (n <= 0)
            return -1; // a failure, or the file ended before the entry (it shrank)
        done += n;
    }
    return done;
}

TwzEntryReader::TwzResult TwzEntryReader::Open(const TwzEntryRange &Range)
{
    // An empty name that comes with a reason is from Range. An empty name without one falls
    // through to CheckRequest, which gives its own reason.
    if (Range.DataFileName.isEmpty() && !Range.NoDataFileReason.isEmpty()) {
        FFile.Close();
        return TwzResult::Failure(Range.NoDataFileReason);
    }
    // A request that cannot be served is refused before the file is touched.
    if (TwzResult request = CheckRequest(Range.DataFileName, Range.Offset, Range.Size);
        !request.Ok()) {
        FFile.Close();
        return request;
    }
    try {
        OpenFile(Range.DataFileName);
    } catch (const TwzError &e) {
        // The reason and the file name go into the result, so the caller learns which file failed.
        return TwzResult::Failure(e.Reason(), e.FileName());
    }
    TwzResult result = Select(Range.Offset, Range.Size);
    // A range outside the file closes it again, so a failed Open never leaves the reader open.
    if (!result.Ok())
        FFile.Close();
    return result;
}

TwzEntryReader::TwzResult TwzEntryReader::ReadHead(qint64 Limit, QByteArray &Bytes,
                                                   const std::function<bool()> &Stop) const
{
    if (!IsOpen())
        return TwzResult::Failure(
            Tr(QT_TRANSLATE_NOOP("TwzEntryReader", "the data file is not open")));
    // want is Limit clamped to [0, Size], and done starts at what Bytes already holds. With 4096
    // bytes held, Limit 10000 and Size 6000, want is 6000 and reading starts at 4096. Bytes
    // holding more than want are cut back to want by the resize.
    const qint64 want = qBound<qint64>(0, Limit, FRange.Size);
    qint64 done = qMin<qint64>(Bytes.size(), want);
    Bytes.resize(static_cast<qsizetype>(want));
    while (done < want) {
        if (Stop && Stop()) {
            Bytes.resize(static_cast<qsizetype>(done));
            return {TwzStatus::Stopped, QString(), QString()};
        }
        const qint64 piece = qMin(ChunkSize, want - done);
        const auto [got, error] = FFile.ReadAt(Bytes.data() + done, piece, FRange.Offset + done);
        if (got != piece) {
            // A failure clears even the bytes the caller passed in.
            Bytes.clear();
            return TwzResult::Failure(got < 0 ? error.Reason() : ShrankReason());
        }
        done += got;
    }
    return {};
}

TwzEntryReader::TwzResult TwzEntryReader::CopyTo(QIODevice &Stream) const
{
    if (!IsOpen())
        return TwzResult::Failure(
            Tr(QT_TRANSLATE_NOOP("TwzEntryReader", "the data file is not open")));
    const qint64 size = FRange.Size;
    // An empty entry writes nothing, so no buffer is ever made for zero bytes.
    if (size == 0)
        return {};
    const qint64 start = Stream.pos();
    const qint64 chunk = qMin(size, CopyChunkSize);
    const std::unique_ptr<char[]> buffer(new char[static_cast<size_t>(chunk)]);
    for (qint64 done = 0; done < size;) {
        const qint64 want = qMin(chunk, size - done);
        const auto [got, error] = FFile.ReadAt(buffer.get(), want, FRange.Offset + done);
        if (got != want) {
            CutBack(Stream, start);
            return TwzResult::Failure(got < 0 ? error.Reason() : ShrankReason());
        }
        if (Stream.write(buffer.get(), got) != got) {
            // The error text is taken before CutBack, whose resize and seek could change the
            // stream's error string.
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
    return {};
}

TwzEntryReader::TwzResult TwzEntryReader::Read(const TwzCMB &Archive, qsizetype Index, qint64 Limit,
                                               QByteArray &Bytes)
{
    TwzEntryReader reader;
    // Cleared first, so ReadHead does not take earlier contents for the entry's head, and a failed
    // Open returns with Bytes empty.
    Bytes.clear();
    TwzResult result = reader.Open(Range(Archive, Index));
    return result.Ok() ? reader.ReadHead(Limit, Bytes) : result;
}
