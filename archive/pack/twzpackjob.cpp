/*
 * Packs files below a root folder into a data file and an index, in two phases. Prepare opens the
 * output folder, walks and sorts the inputs, and can rearrange them like an existing index. It
 * then checks every path, name and size, and builds and reads back the index it would write,
 * writing nothing. Run takes the writer lock and copies each input into a temporary data file:
 * batches read ahead by TwzInputReader, other files opened here. It rebuilds the index only when
 * the placements differ from those Prepare checked, then publishes the data file before the index.
 * Problems, skipped inputs and changed inputs go to separate lists for the caller.
 */
#include "twzpackjob.h"

#include "twzatomicfile.h"
#include "twzcmb.h"
#include "twzcp932encoder.h"
#include "twzdataappender.h"
#include "twzentrynamerules.h"
#include "twzindexreader.h"
#include "twzindexwriter.h"
#include "twzinputopener.h"
#include "twzinputreader.h"
#include "twzlikeorder.h"
#include "twzsyscalls.h"
#include "twzwriterlock.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>

#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

namespace {

// The same limit caps a single entry and the running end of the data file; CheckInputs, PackFile
// and Run all compare against it.
constexpr qint64 MaxDataSize = 0x7FFFFFFF; // offsets and sizes are signed 32-bit

QString Tr(const char *English)
{
    // Looks up under the "TwzPackJob" context, the one every QT_TRANSLATE_NOOP here marks its
    // message with.
    return QCoreApplication::translate("TwzPackJob", English);
}

// An input left out because it could not be read, and the system's reason.
QString SkippedReason(TwzSystemError Error)
{
    return Tr(QT_TRANSLATE_NOOP("TwzPackJob", "%1; skipped")).arg(Error.Reason());
}
// Made when said, in the language the program speaks then.
QString NotRegularReason()
{
    return Tr(QT_TRANSLATE_NOOP("TwzPackJob", "is not a regular file now; skipped"));
}
QString ShrankReason()
{
    return Tr(QT_TRANSLATE_NOOP("TwzPackJob", "changed while it was read; skipped"));
}

// A character named in a reason: itself and its code point.
QString DescribeCharacter(QStringView Text, qsizetype At)
{
    char32_t code = Text[At].unicode();
    // A surrogate pair starting at At is combined into one code point; a lone surrogate is
    // described by its own value.
    if (Text[At].isHighSurrogate() && At + 1 < Text.size() && Text[At + 1].isLowSurrogate())
        code = QChar::surrogateToUcs4(Text[At], Text[At + 1]);
    // Padded to at least four hex digits: code 0xE9 gives "00E9", while 0x1F600 stays "1F600".
    const QString hex = QString::number(code, 16).toUpper().rightJustified(4, QLatin1Char('0'));
    return QStringLiteral("\"%1\", U+%2").arg(QString::fromUcs4(&code, 1), hex);
}

} // namespace

QString TwzPackJob::PathRefusal(const QByteArray &Path)
{
    // The path's bytes must decode as UTF-8 before they can be turned into an entry name at all.
    if (!TwzLineDecoder::IsValidUtf8(Path))
        return Tr(QT_TRANSLATE_NOOP(
            "TwzPackJob", "the file name is not valid UTF-8, so no entry name can be made of "
                          "it"));
    // Entry names join components with "\", so a backslash inside one component would read back as
    // an extra folder.
    if (Path.contains('\\'))
        return Tr(QT_TRANSLATE_NOOP(
            "TwzPackJob", "a file or folder name contains \"\\\", which separates folders "
                          "in entry names"));
    return QString();
}

QString TwzPackJob::NameRefusal(const QString &Name, const TwzIndexWriter &Writer,
                                TwzPackNotice::TwzKind &Kind)
{
    // Set first so that every return, including the general rule refusals below, leaves Kind
    // defined.
    Kind = TwzPackNotice::TwzKind::Other;
    // General entry-name rules are tried before the encoding, and their refusals keep Kind Other.
    if (QString why = TwzEntryNameRules::EntryNameRefusal(Name); !why.isEmpty())
        return why;
    if (Writer.CanEncode(Name))
        return QString();
    Kind = TwzPackNotice::TwzKind::NotInEncoding;
    // Only for CP932 can the first character that fails be pointed at; otherwise at is -1 and the
    // message names just the encoding.
    const qsizetype at = Writer.Encoding() == TwzEncoding::Cp932
                             ? TwzCp932Encoder::Instance().FirstUnencodable(Name)
                             : -1;
    return at >= 0 ? Tr(QT_TRANSLATE_NOOP("TwzPackJob",
                                          "the name has a character (%1) that %2 cannot represent"))
                         .arg(DescribeCharacter(Name, at), Writer.EncodingName())
                   : Tr(QT_TRANSLATE_NOOP("TwzPackJob", "the name cannot be written in %1"))
                         .arg(Writer.EncodingName());
}

TwzPackJob::TwzPackJob(const TwzSettings &Settings) : FSettings(Settings) {}

TwzPackJob::~TwzPackJob()
{
    // FOutput is the folder handle from OpenOutput; -1 means it was never opened.
    if (FOutput >= 0)
        ::close(FOutput);
}

QString TwzPackJob::DataFilePath() const
{
    // For a bare index name QFileInfo::path gives ".", so the data file is then shown without a
    // "./" prefix.
    return FOutputFolder == QLatin1String(".") ? FDataName
                                               : FOutputFolder + QLatin1Char('/') + FDataName;
}

TwzPackJob::TwzStatus TwzPackJob::Refuse(const QString &Path, const QString &Reason)
{
    // Records the problem and returns Refused, so callers can return the call directly.
    FProblems.append({Path, Reason});
    return TwzStatus::Refused;
}

TwzPackJob::TwzStatus TwzPackJob::Fail(const QString &Path, TwzSystemError Error)
{
    FProblems.append({Path, Error.Reason()});
    return TwzStatus::Failed;
}

TwzPackJob::TwzStatus TwzPackJob::Locked(const TwzResult &Result)
{
    // A lock wait ended by Stop is a cancel, not a problem, so nothing is recorded for it.
    if (Result.Status == TwzResult::TwzStatus::Stopped)
        return TwzStatus::Cancelled;
    FProblems.append({Result.Path, Result.Reason});
    return TwzStatus::Failed;
}

bool TwzPackJob::OpenOutput()
{
    const QString &index = FSettings.IndexFile;
    const QFileInfo info(index);
    // Split into folder and bare name because later steps work on names relative to a handle on
    // the folder.
    FIndexName = info.fileName();
    FOutputFolder = info.path();
    // For example "out/" gives an empty file name and "out/.." gives "..", neither of which can be
    // written.
    if (FIndexName.isEmpty() || FIndexName == QLatin1String(".") ||
        FIndexName == QLatin1String("..")) {
        Refuse(index, Tr(QT_TRANSLATE_NOOP("TwzPackJob", "the index needs a file name")));
        return false;
    }
    // By default "out.cmb" gives "out.bin"; completeBaseName drops only the last suffix, so
    // "a.b.cmb" gives "a.b.bin".
    FDataName = FSettings.DataFileName.isEmpty() ? info.completeBaseName() + QStringLiteral(".bin")
                                                 : FSettings.DataFileName;
    if (const QString why = TwzEntryNameRules::DataFileNameRefusal(FDataName); !why.isEmpty()) {
        Refuse(FDataName, why);
        return false;
    }
    if (FDataName == FIndexName) {
        Refuse(index, Tr(QT_TRANSLATE_NOOP("TwzPackJob",
                                           "the index and its data file would be the same file")));
        return false;
    }
    const QByteArray folder = QFile::encodeName(FOutputFolder);
    // O_PATH gives a handle usable only as a base for *at calls: the checks below, the temporary
    // files and publishing all resolve names against it.
    FOutput = TwzOpenAt(AT_FDCWD, folder.constData(), O_PATH | O_DIRECTORY | O_CLOEXEC);
    if (FOutput < 0) {
        Refuse(FOutputFolder, TwzSystemReason(errno));
        return false;
    }
    // A folder where a file belongs would fail only after the data file
    // had replaced its predecessor.
    for (const QString &name : {FIndexName, FDataName}) {
        struct stat st;
        // AT_SYMLINK_NOFOLLOW means a link to a folder does not count as a folder here; a name
        // that does not exist yet passes.
        if (::fstatat(FOutput, QFile::encodeName(name).constData(), &st, AT_SYMLINK_NOFOLLOW) ==
                0 &&
            S_ISDIR(st.st_mode)) {
            Refuse(name == FIndexName ? index : DataFilePath(), TwzSystemReason(EISDIR));
            return false;
        }
    }
    struct stat st;
    // Gives the walker the output folder's device and inode and both file names; when fstat fails
    // the walker is not told.
    if (::fstat(FOutput, &st) == 0)
        FWalker.SetOutput(st.st_dev, st.st_ino, QFile::encodeName(FIndexName),
                          QFile::encodeName(FDataName), index);
    return true;
}

TwzPackJob::TwzStatus TwzPackJob::Prepare()
{
    // Runs once: Run calls it again and gets the stored status without a second walk.
    if (FPrepared)
        return FPrepareStatus;
    FPrepared = true;
    // Every return below that does not set another status reports Refused.
    FPrepareStatus = TwzStatus::Refused;
    if (!OpenOutput())
        return FPrepareStatus;

    TwzCMB like;
    if (!FSettings.LikeIndex.isEmpty()) {
        try {
            // A false result is reported as a missing file; a TwzError thrown while loading gives
            // its own message instead.
            if (!like.LoadIndex(FSettings.LikeIndex))
                return FPrepareStatus = Refuse(FSettings.LikeIndex, TwzSystemReason(ENOENT));
        } catch (const TwzError &e) {
            return FPrepareStatus = Refuse(FSettings.LikeIndex, e.Message());
        }
    }

    const QString root = FSettings.Root.isEmpty() ? QStringLiteral(".") : FSettings.Root;
    if (const TwzResult opened = FWalker.Open(root); !opened.Ok())
        return FPrepareStatus = Refuse(opened.Path, opened.Reason);
    // Lets the walk in Add notice Stop.
    FWalker.SetStop(&FStop);
    // A single empty path stands for the whole root.
    const QStringList paths = FSettings.Paths.isEmpty() ? QStringList{QString()} : FSettings.Paths;
    for (const QString &path : paths) {
        // A path that cannot be added is noted, but the remaining paths are still walked, so all
        // problems are reported together.
        if (const TwzResult added = FWalker.Add(path); !added.Ok())
            FProblems.append({added.Path, added.Reason});
        if (Stopped())
            return FPrepareStatus = TwzStatus::Cancelled;
    }
    FProblems.append(FWalker.Refused());
    FSkipped.append(FWalker.Skipped());
    // Sorted before Arrange, whose leftover inputs keep this order.
    FWalker.Sort();
    FInputs = std::move(FWalker.Inputs());
    if (!FSettings.LikeIndex.isEmpty())
        FMissing = TwzLikeOrder::Arrange(FInputs, like);

    TwzIndexWriter writer(FSettings.Encoding);
    // CheckInputs runs even after walk problems, so name and size problems are listed as well; it
    // also returns false whenever problems exist.
    const bool fine = CheckInputs(writer) && FProblems.isEmpty();
    // A stop outranks refusal: Cancelled is returned even when problems were found.
    if (Stopped())
        return FPrepareStatus = TwzStatus::Cancelled;
    if (!fine)
        return FPrepareStatus;
    return FPrepareStatus = TwzStatus::Done;
}

bool TwzPackJob::CheckInputs(TwzIndexWriter &Writer)
{
    QList<TPlaced> placed;
    placed.reserve(FInputs.size());
    // Limits the data-file size notice to one, given at the first input whose end crosses the
    // limit.
    bool sizeReported = false;
    FTotalBytes = 0;
    for (qsizetype i = 0; i < FInputs.size(); ++i) {
        const TwzPackInput &input = FInputs[i];
        auto refuse = [&](const QString &Reason,
                          TwzPackNotice::TwzKind Kind = TwzPackNotice::TwzKind::Other) {
            // Notices carry the on-disk path decoded with QFile::decodeName, not the entry name.
            FProblems.append({QFile::decodeName(input.Path), Reason, Kind});
        };
        if (const QString why = PathRefusal(input.Path); !why.isEmpty()) {
            refuse(why);
            continue;
        }
        TwzPackNotice::TwzKind kind;
        if (const QString why = NameRefusal(input.Name, Writer, kind); !why.isEmpty()) {
            refuse(why, kind);
            continue;
        }
        // An input too big by itself is neither placed nor added to the total.
        if (input.Size > MaxDataSize) {
            refuse(Tr(QT_TRANSLATE_NOOP(
                "TwzPackJob", "is larger than 2 GiB - 1 bytes, the most an entry can hold")));
            continue;
        }
        // With 0x7FFFFF00 bytes placed, a 0x200-byte file crosses the limit and is noted; later
        // files are still placed, without another notice.
        if (FTotalBytes + input.Size > MaxDataSize && !sizeReported) {
            // Every later file would pass the limit as well: one notice.
            sizeReported = true;
            refuse(Tr(QT_TRANSLATE_NOOP("TwzPackJob",
                                        "would end past 2 GiB - 1 bytes, the most a data file can "
                                        "hold (the index has signed 32-bit offsets)")));
        }
        // Offsets are clamped so the cast stays in range; clamping only happens after a notice,
        // and any notice stops the build below, so clamped values never reach an index.
        placed.append({i, static_cast<qint32>(qMin(FTotalBytes, MaxDataSize)),
                       static_cast<qint32>(input.Size)});
        FTotalBytes += input.Size;
    }
    // Also true when the walk itself noted problems before CheckInputs began.
    if (!FProblems.isEmpty() || Stopped())
        return false;
    // Built and read back now, so a name that would not survive refuses the archive before any
    // file is written.
    if (!BuildIndex(Writer, placed, true))
        return false;
    // Kept so that Run can reuse FIndex when the copy places every input the same way.
    FPlaced = std::move(placed);
    FIndex = Writer.Bytes();
    return true;
}

bool TwzPackJob::BuildIndex(TwzIndexWriter &Writer, const QList<TPlaced> &Placed, bool ReadBack)
{
    // The index starts with the data file's name, which must be encodable too.
    if (!Writer.Begin(FDataName)) {
        FProblems.append({FDataName,
                          Tr(QT_TRANSLATE_NOOP("TwzPackJob", "the name cannot be written in %1"))
                              .arg(Writer.EncodingName()),
                          TwzPackNotice::TwzKind::NotInEncoding});
        return false;
    }
    for (const TPlaced &entry : Placed) {
        // Stops at the first name Append rejects, so one build notes at most one such problem.
        if (!Writer.Append(FInputs[entry.Input].Name, entry.Offset, entry.Size)) {
            FProblems.append(
                {QFile::decodeName(FInputs[entry.Input].Path),
                 Tr(QT_TRANSLATE_NOOP("TwzPackJob", "the name cannot be written in %1"))
                     .arg(Writer.EncodingName()),
                 TwzPackNotice::TwzKind::NotInEncoding});
            return false;
        }
    }

    if (!ReadBack)
        return true;
    // Read back as a reader that guesses the encoding would: CP932 bytes
    // that happen to be valid UTF-8 throughout would be taken for UTF-8.
    qsizetype count = 0;
    qsizetype wrong = -1;
    QString readAs;
    const TwzIndexContent content =
        TwzIndexReader::Walk(Writer.Bytes(), TwzEncoding::Auto, [&](const TwzEntryView &Item) {
            // Only the first mismatch is kept; an entry beyond the end of Placed also counts as
            // one.
            if (wrong < 0 &&
                (count >= Placed.size() ||
                 !QAnyStringView::equal(QUtf8StringView(Item.NameUtf8),
                                        FInputs[Placed[count].Input].Name) ||
                 Item.Offset != Placed[count].Offset || Item.Size != Placed[count].Size)) {
                wrong = count;
                readAs = Item.Name();
            }
            ++count;
        });
    // With fewer entries than placed, wrong points just past the last one read.
    if (wrong < 0 && count != Placed.size())
        wrong = count;
    // When the guessed encoding is not the one written, the mismatch comes from the guess, and the
    // messages say so.
    const bool encodingGuessed = content.Encoding == Writer.Encoding();
    // Whole sentences, so that a translation can order them its own way.
    if (content.DataFileLine != FDataName) {
        const QString readBack =
            encodingGuessed
                ? Tr(QT_TRANSLATE_NOOP("TwzPackJob",
                                       "the data file's name would be read back as \"%1\""))
                : Tr(QT_TRANSLATE_NOOP("TwzPackJob",
                                       "readers that guess the encoding would take this CP932 "
                                       "index for UTF-8 and the data file's name would be "
                                       "read back as \"%1\""));
        // An absent data-file line is shown as an empty name.
        FProblems.append({FDataName, readBack.arg(content.DataFileLine.value_or(QString())),
                          TwzPackNotice::TwzKind::NotInEncoding});
        return false;
    }
    if (wrong >= 0) {
        // A position past the end of Placed has no input of its own, so the index file is named
        // instead.
        const QString path = wrong < Placed.size()
                                 ? QFile::decodeName(FInputs[Placed[wrong].Input].Path)
                                 : FIndexName;
        const QString readBack =
            encodingGuessed
                ? Tr(QT_TRANSLATE_NOOP("TwzPackJob", "the name would be read back as \"%1\""))
                : Tr(QT_TRANSLATE_NOOP("TwzPackJob",
                                       "readers that guess the encoding would take this CP932 "
                                       "index for UTF-8 and the name would be read back as "
                                       "\"%1\""));
        // A mismatch under the right encoding is Other, since another encoding would not help;
        // under a wrong guess it is NotInEncoding.
        FProblems.append({path, readBack.arg(readAs),
                          encodingGuessed ? TwzPackNotice::TwzKind::Other
                                          : TwzPackNotice::TwzKind::NotInEncoding});
        return false;
    }
    return true;
}

TwzPackJob::TwzStatus TwzPackJob::Grown(const QByteArray &Path)
{
    // Unlike a file that shrank, which is only skipped, this ends the run: entries past the limit
    // cannot be written.
    FProblems.append(
        {QFile::decodeName(Path),
         Tr(QT_TRANSLATE_NOOP("TwzPackJob", "has grown, and the data file would pass 2 GiB - 1 "
                                            "bytes, the most it can hold"))});
    return TwzStatus::Failed;
}

void TwzPackJob::NoteNotOpened(const QByteArray &Path, TwzSystemError Error)
{
    // A path that has become a symbolic link since the walk gets its own message; other errors
    // carry the system's reason.
    FSkipped.append(
        {QFile::decodeName(Path),
         Error.IsLink()
             ? Tr(QT_TRANSLATE_NOOP("TwzPackJob", "is a symbolic link now; not followed, skipped"))
             : SkippedReason(Error)});
}

void TwzPackJob::NoteChanged(const QByteArray &Path, qint64 Size)
{
    // Packed as it was when opened, its first Size bytes, and the user is
    // told (as tar tells "file changed as we read it").
    FChanged.append(
        {QFile::decodeName(Path),
         Tr(QT_TRANSLATE_NOOP("TwzPackJob", "file changed as we read it; its first %1 "
                                            "bytes were packed, the size it had when opened"))
             .arg(Size)});
}

std::optional<TwzPackJob::TwzStatus> TwzPackJob::PackFile(qsizetype Input, TwzInputOpener &Opener,
                                                          TwzDataAppender &Appender,
                                                          QList<TPlaced> &Placed,
                                                          const TwzProgress &Progress)
{
    // std::as_const keeps the QList from detaching when it is indexed.
    const QByteArray &path = std::as_const(FInputs)[Input].Path;
    const TwzInputOpener::TwzOpened opened = Opener.Open(path);
    const int in = opened.Handle;
    if (in < 0) {
        NoteNotOpened(path, opened.Error);
        return std::nullopt;
    }
    struct stat st;
    // The walk found a regular file, but by the time it is opened it may be something else; then
    // it is skipped, not refused.
    if (::fstat(in, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(in);
        FSkipped.append({QFile::decodeName(path), NotRegularReason()});
        return std::nullopt;
    }
    // Run writes any pending read-ahead bytes before calling here, so the appender's size is where
    // this file starts.
    const qint64 offset = Appender.Size();
    // Uses the size at open: offset 0x7FFF0000 and a 0x20000-byte file end at 0x80010000, past the
    // limit, so the run ends.
    if (st.st_size > MaxDataSize || offset + st.st_size > MaxDataSize) {
        ::close(in);
        return Grown(path);
    }
    // The callback reports progress as the running data size and returns false once Stop was
    // called.
    const auto [status, error] = Appender.Append(in, st.st_size, [&](qint64 Bytes) {
        if (Progress)
            Progress(Input, offset + Bytes);
        return !Stopped();
    });
    struct stat after;
    // Checked only after a full append: a different size or modification time means the file was
    // written during the copy, and the bytes appended stay.
    const bool changed =
        status == TwzDataAppender::TwzStatus::Appended && ::fstat(in, &after) == 0 &&
        (after.st_size != st.st_size || after.st_mtim.tv_sec != st.st_mtim.tv_sec ||
         after.st_mtim.tv_nsec != st.st_mtim.tv_nsec);
    ::close(in);
    switch (status) {
    case TwzDataAppender::TwzStatus::Appended:
        Placed.append({Input, static_cast<qint32>(offset), static_cast<qint32>(st.st_size)});
        if (changed)
            NoteChanged(path, st.st_size);
        break;
    // The appender's Changed status is reported as a file that shrank while read, and the input is
    // skipped.
    case TwzDataAppender::TwzStatus::Changed:
        FSkipped.append({QFile::decodeName(path), ShrankReason()});
        break;
    case TwzDataAppender::TwzStatus::ReadError:
        FSkipped.append({QFile::decodeName(path), SkippedReason(error)});
        break;
    case TwzDataAppender::TwzStatus::WriteError:
        // Only a write error or a stop ends Run; read problems just leave the input out.
        return Fail(DataFilePath(), error);
    case TwzDataAppender::TwzStatus::Stopped:
        return TwzStatus::Cancelled;
    }
    return std::nullopt;
}

TwzPackJob::TwzStatus TwzPackJob::Run(const TwzProgress &Progress)
{
    // Returns Prepare's stored status, so a Prepare already done is not repeated.
    if (Prepare() != TwzStatus::Done)
        return FPrepareStatus;

    // Released on return, after both files have their names.
    TwzWriterLock lock;
    // Taken after Prepare, so the walk runs without the lock; FStop is passed so that Stop can end
    // the wait.
    if (const TwzResult locked = lock.Acquire(FSettings.IndexFile, FSettings.LockWaiting, &FStop);
        !locked.Ok())
        return Locked(locked);
    TwzAtomicFile data;
    TwzAtomicFile index;
    // Both temporaries are created relative to the output folder handle opened by Prepare.
    if (const TwzSystemError error = data.Create(FOutput))
        return Fail(DataFilePath(), error);
    if (const TwzSystemError error = index.Create(FOutput))
        return Fail(FSettings.IndexFile, error);

    TwzDataAppender appender(data.Handle());
    // The small files are read ahead, beside this thread, which writes them
    // out in order; a file not read ahead is read here.
    const QList<TwzPackInput> &inputs = FInputs;
    // The reader shares FStop, so read-ahead also stops with the job.
    TwzInputReader reader(FWalker.RootHandle(), inputs, FStop);
    TwzInputOpener opener(FWalker.RootHandle());
    QList<TPlaced> placed;
    placed.reserve(inputs.size());
    // Files read ahead and not written yet, one after another in a buffer:
    // one write takes them all.
    const char *pending = nullptr;
    qint64 pendingSize = 0;
    const auto writePending = [&] {
        const TwzSystemError error =
            pendingSize > 0 ? appender.Write(pending, pendingSize) : TwzSystemError();
        pending = nullptr;
        pendingSize = 0;
        return error;
    };
    for (qsizetype i = 0; i < inputs.size(); ++i) {
        if (Stopped())
            return TwzStatus::Cancelled;
        // Includes the bytes still waiting in the buffer, so offsets are right before they are
        // written.
        const qint64 offset = appender.Size() + pendingSize;
        // Nothing is done before the first input, so no progress is reported for it.
        if (Progress && i > 0)
            Progress(i, offset);
        const TwzInputReader::TwzRead &read = reader.Take(i);
        const QByteArray &path = inputs[i].Path;
        using TwzState = TwzInputReader::TwzRead::TwzState;
        switch (read.State) {
        case TwzState::Read:
            if (offset + read.Size > MaxDataSize)
                return Grown(path);
            // Read-ahead bytes are joined only while they lie back to back in memory: pending at p
            // with 100 bytes, a read at p+100 extends it, while one at p+200 forces a write first.
            if (pending && pending + pendingSize != read.Bytes) {
                if (const TwzSystemError error = writePending())
                    return Fail(DataFilePath(), error);
            }
            if (!pending)
                pending = read.Bytes;
            pendingSize += read.Size;
            // The offset counts pending bytes, so it is where this file lands once the buffer is
            // written.
            placed.append({i, static_cast<qint32>(offset), static_cast<qint32>(read.Size)});
            if (read.Changed)
                NoteChanged(path, read.Size);
            break;
        case TwzState::NotRead:
            // Pending bytes go out first so that the data file keeps input order before this file
            // is appended directly.
            if (const TwzSystemError error = writePending())
                return Fail(DataFilePath(), error);
            if (const std::optional<TwzStatus> end =
                    PackFile(i, opener, appender, placed, Progress))
                return *end;
            break;
        case TwzState::OpenFailed:
            // An input left out here gets no placement, so placed will differ from FPlaced and the
            // index is rebuilt below.
            NoteNotOpened(path, read.Error);
            break;
        case TwzState::NotRegular:
            FSkipped.append({QFile::decodeName(path), NotRegularReason()});
            break;
        case TwzState::ReadFailed:
            FSkipped.append({QFile::decodeName(path), SkippedReason(read.Error)});
            break;
        case TwzState::Shrank:
            FSkipped.append({QFile::decodeName(path), ShrankReason()});
            break;
        }
        // The buffer goes to another batch once the next input is taken.
        if (read.LastOfBatch) {
            if (const TwzSystemError error = writePending())
                return Fail(DataFilePath(), error);
        }
    }
    if (Progress)
        Progress(FInputs.size(), appender.Size());
    // Flushed before the index is written, so a failed flush publishes nothing.
    if (const TwzSystemError error = appender.Flush())
        return Fail(DataFilePath(), error);

    // The files were as they were found, as they mostly are: the index is
    // the one Prepare made and read back. Otherwise it is made anew, and
    // read back again when inputs were left out, as that may change how a
    // reader guesses its encoding.
    if (placed != FPlaced) {
        TwzIndexWriter writer(FSettings.Encoding);
        // The new index must come out of a fresh writer, because it starts again from the data
        // file's name.
        if (!BuildIndex(writer, placed, placed.size() != FInputs.size()))
            return TwzStatus::Failed;
        FIndex = writer.Bytes();
    }
    if (const TwzSystemError error =
            TwzWriteAll(index.Handle(), FIndex.constData(), static_cast<size_t>(FIndex.size())))
        return Fail(FSettings.IndexFile, error);
    // A stop after both files are written still publishes neither.
    if (Stopped())
        return TwzStatus::Cancelled;

    // The data file first: an index never names a data file that is not
    // complete.
    if (const TwzSystemError error = data.Publish(QFile::encodeName(FDataName).constData(), true))
        return Fail(DataFilePath(), error);
    if (const TwzSystemError error = index.Publish(QFile::encodeName(FIndexName).constData(), true))
        return Fail(FSettings.IndexFile, error);
    return TwzStatus::Done;
}
