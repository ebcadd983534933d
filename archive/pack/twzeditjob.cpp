/*
 * Edits an archive loaded from its index, as rows over the loaded entries. Each row points at an
 * Original entry, or at a TSource file whose bytes will be added, and may carry a new name. Add,
 * Replace, Rename and Delete only change rows and log FChanges. Save writes in place under the
 * writer lock: it finishes an interrupted swap, checks the index and data file against their
 * stamps, then Plans. After that it either appends the new bytes and rewrites the index, or
 * compacts into a fresh data file swapped in by TwzDataFileSwap. SaveAs writes a fresh pair under
 * a new name, and each successful save re-Adopts the bytes it wrote.
 */
#include "twzeditjob.h"

#include "twzatomicfile.h"
#include "twzdataappender.h"
#include "twzdatafileswap.h"
#include "twzentrynamerules.h"
#include "twzerrors.h"
#include "twzindexreader.h"
#include "twzindexwriter.h"
#include "twznamefold.h"
#include "twzpackjob.h"
#include "twzregularfile.h"
#include "twzsyscalls.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QScopeGuard>

#include <algorithm>
#include <new>
#include <sys/stat.h>

namespace {

QString Tr(const char *English)
{
    return QCoreApplication::translate("TwzEditJob", English);
}

QString DescribeBytes(qint64 Bytes)
{
    return Tr(QT_TRANSLATE_NOOP("TwzEditJob", "%1 bytes")).arg(Bytes);
}

// A handle on the folder of Path, for making and naming files there.
int OpenFolderOf(const QString &Path)
{
    const QByteArray folder = QFile::encodeName(QFileInfo(Path).absolutePath());
    return TwzOpenAt(AT_FDCWD, folder.constData(), O_PATH | O_DIRECTORY | O_CLOEXEC);
}

// Closes the descriptor when it goes out of scope, so every early return in the save paths
// releases it; a negative value owns nothing.
class THandle
{
public:
    explicit THandle(int Handle = -1) : FHandle(Handle) {}
    ~THandle()
    {
        if (FHandle >= 0)
            ::close(FHandle);
    }
    THandle(const THandle &) = delete;
    THandle &operator=(const THandle &) = delete;
    int Get() const { return FHandle; }

private:
    int FHandle;
};

} // namespace

// An empty or missing path gives a stamp with Exists false. Two stamps compare equal only when
// device, inode, size and modification time all match, which shows whether a file was replaced or
// rewritten. For example, an mtime of 10 s and 5 ns becomes 10000000005.
TwzEditJob::TStamp TwzEditJob::StampOf(const QString &Path)
{
    TStamp stamp;
    struct stat st;
    if (Path.isEmpty() || ::stat(QFile::encodeName(Path).constData(), &st) != 0)
        return stamp;
    stamp.Exists = true;
    stamp.Device = st.st_dev;
    stamp.Inode = st.st_ino;
    stamp.Size = st.st_size;
    stamp.ModifiedNs = qint64(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
    return stamp;
}

TwzEditJob::TwzStatus TwzEditJob::Refuse(const QString &Path, const QString &Reason,
                                         TwzPackNotice::TwzKind Kind)
{
    FProblems.append({Path, Reason, Kind});
    return TwzStatus::Refused;
}

TwzEditJob::TwzStatus TwzEditJob::Fail(const QString &Path, TwzSystemError Error)
{
    FProblems.append({Path, Error.Reason()});
    return TwzStatus::Failed;
}

TwzEditJob::TwzStatus TwzEditJob::Locked(const TwzResult &Result)
{
    // A lock wait stopped through FStop counts as a cancel, not a problem.
    if (Result.Status == TwzResult::TwzStatus::Stopped)
        return TwzStatus::Cancelled;
    FProblems.append({Result.Path, Result.Reason});
    return TwzStatus::Failed;
}

TwzEditJob::TwzStatus TwzEditJob::Load(const QString &IndexFile, TwzEncoding Encoding,
                                       bool KeepLocked)
{
    FProblems.clear();
    // A stop ends this load only.
    const auto stopped = qScopeGuard([this] { FStop.store(false, std::memory_order_relaxed); });
    if (KeepLocked) {
        // With KeepLocked the lock stays in FHeldLock after this call, so later saves need not
        // acquire it.
        if (const TwzResult locked = FHeldLock.Acquire(IndexFile, FLockWaiting, &FStop);
            !locked.Ok())
            return Locked(locked);
    }
    // Taken before reading: a change while it is read shows as a change.
    const TStamp stamp = StampOf(IndexFile);
    QByteArray bytes;
    try {
        bytes = TwzRegularFile::ReadAll(IndexFile);
    } catch (const TwzFileOpenError &e) {
        return Refuse(IndexFile, e.Reason());
    }
    try {
        // Stoppable is true here, so a stop request during the walk arrives as TStopped.
        Adopt(IndexFile, bytes, Encoding, true);
    } catch (const TStopped &) {
        return TwzStatus::Cancelled;
    } catch (const TwzNotAnIndexError &) {
        return Refuse(IndexFile, QString::fromLatin1(TwzNotAnIndexError::EnglishText));
    } catch (const TwzError &e) {
        return Refuse(IndexFile, e.Message());
    } catch (const std::bad_alloc &) {
        return Refuse(IndexFile, QString::fromLatin1(TwzOutOfMemoryError::EnglishText));
    }
    // Set only when the load succeeds, from the stamp taken before reading.
    FIndexStamp = stamp;
    return TwzStatus::Done;
}

// Builds everything into locals first and throws before touching any member, so a failed or
// stopped load leaves the job as it was. The names' raw bytes are concatenated into rawNames, and
// starts holds where each one begins.
void TwzEditJob::Adopt(const QString &IndexFile, const QByteArray &Index, TwzEncoding Encoding,
                       bool Stoppable)
{
    TwzEntryStore loaded;
    QByteArray rawNames;
    QList<qsizetype> starts;
    const TwzIndexContent content =
        TwzIndexReader::Walk(Index, Encoding, [&](const TwzEntryView &Entry) {
            // Asked now and then: millions of entries take a while.
            if (Stoppable && starts.size() % 65536 == 0 && Stopped())
                throw TStopped();
            loaded.Append(Entry);
            starts.append(rawNames.size());
            rawNames.append(Entry.NameRaw);
        });
    // The closing start lets name i span starts[i] to starts[i+1]. For the names "a" and "bc",
    // starts becomes 0, 1, 3.
    starts.append(rawNames.size());
    // A picture or a data file named by mistake would be written over.
    if (!content.HasSection)
        throw TwzNotAnIndexError(IndexFile);

    FIndexFile = IndexFile;
    FLoaded = std::move(loaded);
    FRawNames = std::move(rawNames);
    FRawNameStarts = std::move(starts);
    // An index of ASCII alone reads as UTF-8 but is as much CP932, the
    // format's own encoding: new names are then written as Windows reads them.
    FWriteEncoding = content.Encoding == TwzEncoding::Utf8 &&
                             (Encoding == TwzEncoding::Utf8 || !TwzLineDecoder::IsAscii(Index))
                         ? TwzEncoding::Utf8
                         : TwzEncoding::Cp932;
    FDataPath.clear();
    FDataLine.clear();
    FDataLineBare = false;
    if (content.DataFileLine) {
        QString line = *content.DataFileLine;
        // Whether the line is a plain file name that the rules accept. Saves in place that touch
        // the data file require this.
        FDataLineBare = TwzEntryNameRules::DataFileNameRefusal(line).isEmpty();
        line.replace(QLatin1Char('\\'), QLatin1Char('/'));
        // A line that leads out of the index's folder names no data file
        // of this archive: nothing is read from or written to it.
        const bool leadsOut = line.startsWith(QLatin1Char('/')) ||
                              (line.size() > 1 && line[1] == QLatin1Char(':')) ||
                              line.split(QLatin1Char('/')).contains(QStringLiteral(".."));
        if (!leadsOut)
            FDataPath = QFileInfo(IndexFile).absolutePath() + QLatin1Char('/') + line;
        FDataLine = content.DataFileLineRaw;
    }
    // With an empty FDataPath the stamp says the file does not exist, so every loaded row counts
    // as unreadable.
    FDataStamp = StampOf(FDataPath);
    // Kept open, so that the kept entries' bytes are the ones loaded even
    // when the data file is replaced on disk before a save under another
    // name. One that cannot be opened now is tried again, by name, then.
    FData.Close();
    try {
        if (FDataStamp.Exists)
            FData.Open(FDataPath);
    } catch (const TwzFileOpenError &) {
    }
    // Each row starts as its own loaded entry, in load order, with no new name.
    FRows.clear();
    FRows.resize(FLoaded.Count());
    for (qsizetype i = 0; i < FRows.size(); ++i)
        FRows[i].Original = i;
    FSources.clear();
    FChanges.clear();
    // The lookup is rebuilt on the next Find.
    FLookup.clear();
    FLookupValid = false;
}

QString TwzEditJob::Name(qsizetype Row) const
{
    const TRow &row = FRows[Row];
    // A null Name means the row was never renamed.
    return row.Name.isNull() ? FLoaded.Name(row.Original) : row.Name;
}

qint64 TwzEditJob::Size(qsizetype Row) const
{
    const TRow &row = FRows[Row];
    return row.Source >= 0 ? FSources[row.Source].Size : FLoaded.Size(row.Original);
}

qint64 TwzEditJob::Offset(qsizetype Row) const
{
    const TRow &row = FRows[Row];
    // A row whose bytes come from a source file has no place in the data file until a save places
    // it.
    return row.Source >= 0 ? -1 : FLoaded.Offset(row.Original);
}

// The folded-name map is built on first use after it was invalidated. When several rows share a
// key, the first row wins, so duplicates in a loaded index resolve to the earliest one. An unknown
// name gives -1.
qsizetype TwzEditJob::Find(const QString &Name) const
{
    if (!FLookupValid) {
        FLookup.clear();
        FLookup.reserve(FRows.size());
        for (qsizetype i = 0; i < FRows.size(); ++i) {
            const QString key = TwzNameFold::Key(this->Name(i));
            if (!FLookup.contains(key))
                FLookup.insert(key, i);
        }
        FLookupValid = true;
    }
    return FLookup.value(TwzNameFold::Key(Name), -1);
}

bool TwzEditJob::CheckName(const QString &Name, TwzPackNotice *Refusal) const
{
    // The writer is made only to test whether the name can be written in FWriteEncoding.
    const TwzIndexWriter writer(FWriteEncoding);
    TwzPackNotice::TwzKind kind;
    const QString why = TwzPackJob::NameRefusal(Name, writer, kind);
    if (why.isEmpty())
        return true;
    if (Refusal)
        *Refusal = {Name, why, kind};
    return false;
}

// lstat looks at the path itself, so a symbolic link is refused rather than followed. The checks
// run in order: stat error, link, not a regular file, too large. Size is set only when the file is
// accepted.
bool TwzEditJob::StatSource(const QString &Path, qint64 &Size, TwzPackNotice *Refusal)
{
    struct stat st;
    QString why;
    if (::lstat(QFile::encodeName(Path).constData(), &st) != 0)
        why = TwzSystemReason(errno);
    else if (S_ISLNK(st.st_mode))
        why = Tr(QT_TRANSLATE_NOOP("TwzEditJob", "is a symbolic link; not followed"));
    else if (!S_ISREG(st.st_mode))
        why = Tr(QT_TRANSLATE_NOOP("TwzEditJob", "is not a regular file"));
    else if (st.st_size > MaxDataSize)
        why = Tr(QT_TRANSLATE_NOOP("TwzEditJob",
                                   "is larger than 2 GiB - 1 bytes, the most an entry can hold"));
    if (!why.isEmpty()) {
        if (Refusal)
            *Refusal = {Path, why};
        return false;
    }
    Size = st.st_size;
    return true;
}

TwzPackResult TwzEditJob::Add(const QString &Name, const QString &SourceFile)
{
    qint64 size = 0;
    TwzPackNotice refusal;
    // Both checks fill the same notice; the name is checked first, so a bad name is reported
    // before the file is looked at.
    if (!CheckName(Name, &refusal) || !StatSource(SourceFile, size, &refusal))
        return TwzPackResult::Refused(refusal);
    FSources.append({SourceFile, size});
    FRows.append({-1, FSources.size() - 1, Name});
    // The map is updated only while it is valid. An existing key keeps its earlier row, just as a
    // rebuild would.
    if (FLookupValid && !FLookup.contains(TwzNameFold::Key(Name)))
        FLookup.insert(TwzNameFold::Key(Name), FRows.size() - 1);
    FChanges.append({TwzChangeKind::Added, Name, QString(), SourceFile});
    return {};
}

TwzPackResult TwzEditJob::Replace(qsizetype Row, const QString &SourceFile)
{
    qint64 size = 0;
    if (TwzPackNotice refusal; !StatSource(SourceFile, size, &refusal))
        return TwzPackResult::Refused(refusal);
    FSources.append({SourceFile, size});
    // The row keeps its name and Original; only the source of its bytes changes.
    FRows[Row].Source = FSources.size() - 1;
    FChanges.append({TwzChangeKind::Replaced, Name(Row), QString(), SourceFile});
    return {};
}

TwzPackResult TwzEditJob::Rename(qsizetype Row, const QString &NewName)
{
    return Rename(QList<qsizetype>{Row}, QStringList{NewName});
}

// Checks every pair before changing anything. A swap is allowed: renaming "a.txt" to "b.txt" and
// "b.txt" to "a.txt" finds "b.txt" on a row of the batch that leaves for a different key. A lone
// change of case is allowed as well, because the row found is the row itself.
TwzEditJob::TwzRenameResult TwzEditJob::Rename(const QList<qsizetype> &Rows,
                                               const QStringList &Names)
{
    const auto refused = [&](qsizetype At, const TwzPackNotice &Notice) {
        TwzRenameResult result;
        // Assigning through the base sets the refusal and leaves At for the line below.
        static_cast<TwzPackResult &>(result) = TwzPackResult::Refused(Notice);
        result.At = At;
        return result;
    };
    const auto taken = [&](qsizetype At) {
        return refused(
            At, {Names[At], Tr(QT_TRANSLATE_NOOP("TwzEditJob", "another entry has that name"))});
    };
    // Every name is checked before any changes, so that a refusal leaves
    // them all as they were.
    QHash<qsizetype, qsizetype> renamed; // row -> its place in Rows
    for (qsizetype i = 0; i < Rows.size(); ++i)
        renamed.insert(Rows[i], i);
    QHash<QString, qsizetype> newKeys; // the key of a new name -> its place in Rows
    for (qsizetype i = 0; i < Rows.size(); ++i) {
        // Unchanged names are neither checked nor logged.
        if (Names[i] == Name(Rows[i]))
            continue;
        if (TwzPackNotice refusal; !CheckName(Names[i], &refusal))
            return refused(i, refusal);
        const QString key = TwzNameFold::Key(Names[i]);
        // An entry outside the batch keeps its name; one inside it may be
        // leaving that name.
        const qsizetype other = Find(Names[i]);
        if (other >= 0 && other != Rows[i] &&
            (!renamed.contains(other) || TwzNameFold::Key(Names[renamed.value(other)]) == key))
            return taken(i);
        // Two of the batch may not come to one name, unless they had it
        // already (a change of case) and only keep it.
        const auto same = newKeys.constFind(key);
        // Renaming "A" to "x" and "B" to "X" is refused, because their old keys differ. Two rows
        // that shared a key already, as duplicates from the index, may both keep it.
        if (same != newKeys.constEnd() &&
            TwzNameFold::Key(Name(Rows[*same])) != TwzNameFold::Key(Name(Rows[i])))
            return taken(i);
        newKeys.insert(key, i);
    }
    for (qsizetype i = 0; i < Rows.size(); ++i) {
        const QString old = Name(Rows[i]);
        if (Names[i] == old)
            continue;
        FRows[Rows[i]].Name = Names[i];
        FChanges.append({TwzChangeKind::Renamed, Names[i], old, QString()});
    }
    // Names changed, so the lookup is rebuilt on the next Find.
    FLookupValid = false;
    return {};
}

QList<qsizetype> TwzEditJob::RowsInFolder(const QString &Folder) const
{
    // The folder is folded and its trailing backslashes are dropped before one is added back. So
    // "img" and "img\\" both select names under "img\\", but not "imgs\\a". An empty folder
    // selects nothing.
    QString prefix = TwzNameFold::Key(Folder);
    while (prefix.endsWith(QLatin1Char('\\')))
        prefix.chop(1);
    QList<qsizetype> rows;
    if (prefix.isEmpty())
        return rows;
    prefix += QLatin1Char('\\');
    for (qsizetype i = 0; i < FRows.size(); ++i) {
        if (TwzNameFold::Key(Name(i)).startsWith(prefix))
            rows.append(i);
    }
    return rows;
}

// Compacts FRows in place and keeps their order, logging each deleted row under its name. Rows
// after a deleted one move down, so any row numbers held elsewhere no longer point where they did.
// A row listed twice is deleted once.
void TwzEditJob::Delete(QList<qsizetype> Rows)
{
    QList<bool> gone(FRows.size(), false);
    for (const qsizetype row : Rows)
        gone[row] = true;
    qsizetype kept = 0;
    for (qsizetype i = 0; i < FRows.size(); ++i) {
        if (gone[i]) {
            FChanges.append({TwzChangeKind::Deleted, Name(i), QString(), QString()});
            continue;
        }
        if (kept != i)
            FRows[kept] = std::move(FRows[i]);
        ++kept;
    }
    FRows.resize(kept);
    FLookupValid = false;
}

// A loaded row is unreadable when its bytes do not lie wholly within the data file as stamped. For
// example, offset 90 and size 20 in a 100-byte file reaches 110, which is past 100. Rows with a
// source never are.
bool TwzEditJob::IsUnreadable(const TRow &Row) const
{
    if (Row.Source >= 0)
        return false;
    const qint64 offset = FLoaded.Offset(Row.Original);
    const qint64 size = FLoaded.Size(Row.Original);
    return !FDataStamp.Exists || offset < 0 || size < 0 || offset + size > FDataStamp.Size;
}

QList<qsizetype> TwzEditJob::UnreadableRows() const
{
    QList<qsizetype> rows;
    for (qsizetype i = 0; i < FRows.size(); ++i) {
        if (IsUnreadable(FRows[i]))
            rows.append(i);
    }
    return rows;
}

qint64 TwzEditJob::NewBytes() const
{
    qint64 bytes = 0;
    for (const TRow &row : FRows)
        bytes += row.Source >= 0 ? FSources[row.Source].Size : 0;
    return bytes;
}

qint64 TwzEditJob::KeptBytes() const
{
    qint64 bytes = 0;
    // Only readable loaded entries count: these are the old bytes that a fresh data file would
    // hold.
    for (const TRow &row : FRows)
        bytes += row.Source < 0 && !IsUnreadable(row) ? FLoaded.Size(row.Original) : 0;
    return bytes;
}

// A loaded name comes from the store without a copy. A new name is converted into Buffer, and the
// view stays valid only until Buffer changes.
QByteArrayView TwzEditJob::ExpectedUtf8(qsizetype Row, QByteArray &Buffer) const
{
    const TRow &row = FRows[Row];
    if (row.Name.isNull())
        return FLoaded.NameUtf8(row.Original);
    Buffer = row.Name.toUtf8();
    return Buffer;
}

// Copies only the edit state, not the loaded entries or the stamps; PutBack restores exactly these
// fields.
TwzEditJob::TwzKept TwzEditJob::Keep() const
{
    TwzKept kept;
    kept.Rows = FRows;
    kept.Sources = FSources;
    kept.Changes = FChanges;
    kept.Lookup = FLookup;
    kept.LookupValid = FLookupValid;
    return kept;
}

void TwzEditJob::PutBack(TwzKept Kept)
{
    FRows = std::move(Kept.Rows);
    FSources = std::move(Kept.Sources);
    FChanges = std::move(Kept.Changes);
    FLookup = std::move(Kept.Lookup);
    FLookupValid = Kept.LookupValid;
}

// New bytes get offset -1, and NewBytes maps their row to the source path they come from.
void TwzEditJob::Snapshot(TwzEntryStore &Entries, QHash<qsizetype, QString> &NewBytes) const
{
    QByteArray buffer;
    for (qsizetype i = 0; i < FRows.size(); ++i) {
        const TRow &row = FRows[i];
        TwzEntryView entry;
        entry.NameUtf8 = ExpectedUtf8(i, buffer);
        if (row.Source >= 0) {
            entry.Offset = -1;
            // The cast fits because StatSource refuses sources larger than MaxDataSize.
            entry.Size = static_cast<qint32>(FSources[row.Source].Size);
            NewBytes.insert(i, FSources[row.Source].Path);
        } else {
            entry.Offset = FLoaded.Offset(row.Original);
            entry.Size = FLoaded.Size(row.Original);
        }
        Entries.Append(entry);
    }
}

// The data line is written as raw bytes. A row that was never renamed writes its loaded name bytes
// unchanged; a renamed row is encoded, and the build is refused if it cannot be. Everything is
// then read back to confirm it.
bool TwzEditJob::BuildIndex(TwzIndexWriter &Writer, QByteArrayView DataLine,
                            const QList<TPlaced> &Placed)
{
    Writer.BeginRaw(DataLine);
    for (const TPlaced &entry : Placed) {
        const TRow &row = FRows[entry.Row];
        const auto offset = static_cast<qint32>(entry.Offset);
        const auto size = static_cast<qint32>(entry.Size);
        if (row.Name.isNull()) {
            Writer.AppendRaw(RawName(row.Original), offset, size);
        } else if (!Writer.Append(row.Name, offset, size)) {
            FProblems.append(
                {row.Name,
                 Tr(QT_TRANSLATE_NOOP("TwzEditJob", "the name cannot be written in %1"))
                     .arg(Writer.EncodingName()),
                 TwzPackNotice::TwzKind::NotInEncoding});
            return false;
        }
    }
    // Read back as a reader that guesses the encoding would: CP932 bytes
    // that happen to be valid UTF-8 throughout would be taken for UTF-8.
    qsizetype count = 0;
    qsizetype wrong = -1;
    QString readAs;
    QByteArray buffer;
    const TwzIndexContent content =
        TwzIndexReader::Walk(Writer.Bytes(), TwzEncoding::Auto, [&](const TwzEntryView &Item) {
            // Only the first mismatch is kept. Items beyond the placed entries also count as a
            // mismatch.
            if (wrong < 0 &&
                (count >= Placed.size() ||
                 Item.NameUtf8 != ExpectedUtf8(Placed[count].Row, buffer) ||
                 Item.Offset != Placed[count].Offset || Item.Size != Placed[count].Size)) {
                wrong = count;
                readAs = Item.Name();
            }
            ++count;
        });
    // When fewer entries read back than were placed, the first missing one is the one at fault.
    if (wrong < 0 && count != Placed.size())
        wrong = count;
    // A wrong data line is reported before any wrong name.
    if (content.DataFileLineRaw != DataLine) {
        FProblems.append({FIndexFile, Tr(QT_TRANSLATE_NOOP(
                                          "TwzEditJob", "the data file's line would not read back "
                                                        "as written"))});
        return false;
    }
    if (wrong >= 0) {
        const QString name = wrong < Placed.size() ? Name(Placed[wrong].Row) : FIndexFile;
        FProblems.append(
            {name,
             Tr(QT_TRANSLATE_NOOP("TwzEditJob",
                                  "readers that guess the encoding would read the name back as "
                                  "\"%1\""))
                 .arg(readAs),
             TwzPackNotice::TwzKind::NotInEncoding});
        return false;
    }
    return true;
}

TwzSystemError TwzEditJob::PublishIndex(int Folder, const QString &IndexFile,
                                        const QByteArray &Index)
{
    // The new index is on disk before it takes the index's name and replaces the old file.
    TwzAtomicFile file;
    if (const TwzSystemError error = TwzDataFileSwap::PrepareIndex(file, Folder, Index))
        return error;
    return file.Publish(QFile::encodeName(QFileInfo(IndexFile).fileName()).constData(), true);
}

// Sources are stat'ed again and their sizes refreshed. Compaction is then forced in two cases.
// Appending behind entries that reach past the end would make the new bytes theirs. Appending
// would also be forced when it passes MaxDataSize while the kept bytes would still fit. For
// example, a 2,000,000,000-byte file plus 200,000,000 new bytes passes 2,147,483,647. If the kept
// bytes plus the new ones fit, the save compacts; otherwise it is refused.
TwzEditJob::TwzStatus TwzEditJob::Plan(const TwzSaveOptions &Options, bool &Compact, bool InPlace)
{
    // The sources as they are now: a file changed since it was added is
    // saved as it is.
    for (TSource &source : FSources) {
        TwzPackNotice refusal;
        if (!StatSource(source.Path, source.Size, &refusal))
            FProblems.append(refusal);
    }
    if (!FProblems.isEmpty())
        return TwzStatus::Refused;
    const qint64 newBytes = NewBytes();
    const qint64 keptBytes = KeptBytes();
    const QList<qsizetype> unreadable = UnreadableRows();
    Compact = Options.Compact;
    // For example, an entry at offset 90 with size 20 over a 100-byte file would read 10 appended
    // bytes as its own.
    if (!Compact && newBytes > 0 && !unreadable.isEmpty()) {
        Compact = true;
        FCompactedBecause =
            Tr(QT_TRANSLATE_NOOP(
                   "TwzEditJob",
                   "%1 entries reach past the end of the data file, and appended bytes "
                   "would become theirs"))
                .arg(unreadable.size());
    }
    const qint64 dataSize = FDataStamp.Exists ? FDataStamp.Size : 0;
    if (!Compact && dataSize + newBytes > MaxDataSize) {
        if (keptBytes + newBytes > MaxDataSize)
            return Refuse(FIndexFile,
                          Tr(QT_TRANSLATE_NOOP("TwzEditJob",
                                               "the data file would hold %1, more than 2 GiB - 1 "
                                               "bytes, the most the index's signed 32-bit offsets "
                                               "can reach, even without its unused bytes"))
                              .arg(DescribeBytes(keptBytes + newBytes)));
        Compact = true;
        FCompactedBecause = Tr(
            QT_TRANSLATE_NOOP("TwzEditJob", "appending would take offsets past 2 GiB - 1 bytes; "
                                            "without its unused bytes the data file holds them"));
    }
    if (Compact) {
        // Without DropUnreadable, each unreadable row is refused by name and nothing is written.
        if (!unreadable.isEmpty() && !Options.DropUnreadable) {
            for (const qsizetype row : unreadable) {
                FProblems.append(
                    {Name(row),
                     Tr(QT_TRANSLATE_NOOP("TwzEditJob", "cannot be read (offset %1, size %2, "
                                                        "the data file has %3), so a fresh "
                                                        "data file cannot hold it"))
                         .arg(Offset(row))
                         .arg(Size(row))
                         .arg(DescribeBytes(dataSize)),
                     TwzPackNotice::TwzKind::Unreadable});
            }
            return TwzStatus::Refused;
        }
        if (keptBytes + newBytes > MaxDataSize)
            return Refuse(
                FIndexFile,
                Tr(QT_TRANSLATE_NOOP("TwzEditJob", "the data file would hold %1, more than 2 "
                                                   "GiB - 1 bytes, the most the index's "
                                                   "signed 32-bit offsets can reach"))
                    .arg(DescribeBytes(keptBytes + newBytes)));
    }
    // A save that neither compacts nor adds bytes writes only the index, so a data line that is
    // not bare is allowed then.
    if (InPlace && (Compact || newBytes > 0) && !FDataLineBare)
        return Refuse(
            FIndexFile,
            FDataPath.isEmpty()
                ? Tr(QT_TRANSLATE_NOOP("TwzEditJob", "the index names no data file; save it "
                                                     "as a new archive instead"))
                : Tr(QT_TRANSLATE_NOOP("TwzEditJob", "its data file is not a file beside it; "
                                                     "save it as a new archive instead")));
    return TwzStatus::Done;
}

TwzEditJob::TwzStatus TwzEditJob::Save(const TwzSaveOptions &Options, const TwzProgress &Progress)
{
    FProblems.clear();
    FDropped.clear();
    FCompactedBecause.clear();
    // A stop ends this save only.
    const auto stopped = qScopeGuard([this] { FStop.store(false, std::memory_order_relaxed); });
    if (FIndexFile.isEmpty())
        return Refuse(
            QString(),
            Tr(QT_TRANSLATE_NOOP("TwzEditJob", "the archive has no index file yet; save it as a "
                                               "new archive")));
    TwzWriterLock lock;
    // The local lock lasts until Save returns, covering every write below; a lock already held is
    // used instead.
    if (!FHeldLock.Held()) {
        if (const TwzResult locked = lock.Acquire(FIndexFile, FLockWaiting, &FStop); !locked.Ok())
            return Locked(locked);
    }
    // This must run before the stamp checks: Finish may rewrite the index, and when that happens
    // the job takes the new stamps.
    if (const TwzStatus status = FinishInterruptedSave(); status != TwzStatus::Done)
        return status;
    if (StampOf(FIndexFile) != FIndexStamp)
        return Refuse(FIndexFile, Tr(QT_TRANSLATE_NOOP(
                                      "TwzEditJob", "has changed on disk since it was opened; save "
                                                    "it as a new archive instead")));
    if (StampOf(FDataPath) != FDataStamp)
        return Refuse(FDataPath, Tr(QT_TRANSLATE_NOOP("TwzEditJob",
                                                      "has changed on disk since the archive was "
                                                      "opened; save it as a new archive instead")));
    bool compact = false;
    if (const TwzStatus status = Plan(Options, compact, true); status != TwzStatus::Done)
        return status;

    QList<TPlaced> placed;
    // placed is filled by Append or Compact with each row's final offset and size.
    return compact ? Compact(placed, Progress) : Append(placed, Progress);
}

TwzEditJob::TwzStatus TwzEditJob::FinishInterruptedSave()
{
    // Taken before Finish, so a stamp change seen afterwards can only come from Finish itself.
    const bool unchanged = StampOf(FIndexFile) == FIndexStamp && StampOf(FDataPath) == FDataStamp;
    if (const TwzResult finished = TwzDataFileSwap::Finish(FIndexFile); !finished.Ok()) {
        FProblems.append({finished.Path, finished.Reason});
        return TwzStatus::Failed;
    }
    // Loaded while the index named the interim name: the same archive now
    // names its data file, and this save goes on from there.
    const QByteArray dataLine = TwzDataFileSwap::DataNameOf(FDataLine);
    // For example, ".game.bin.compacting" becomes "game.bin" in both the line and the path. The
    // stamps are retaken so that Save's checks compare against the finished files.
    if (unchanged && !dataLine.isEmpty() && StampOf(FIndexFile) != FIndexStamp) {
        FDataLine = dataLine;
        const QFileInfo interim(FDataPath);
        FDataPath = interim.dir().filePath(
            QFile::decodeName(TwzDataFileSwap::DataNameOf(QFile::encodeName(interim.fileName()))));
        FIndexStamp = StampOf(FIndexFile);
        FDataStamp = StampOf(FDataPath);
    }
    return TwzStatus::Done;
}

TwzEditJob::TwzStatus TwzEditJob::AppendSource(TwzDataAppender &Appender, const QString &Label,
                                               qsizetype Row, QList<TPlaced> &Placed, qint64 Start,
                                               qint64 EntriesDone, const TwzProgress &Progress)
{
    const TSource &source = FSources[FRows[Row].Source];
    // O_NOFOLLOW makes the open fail if a link has taken the file's place. O_NONBLOCK keeps a FIFO
    // swapped in from blocking the open.
    const THandle in(TwzOpenAt(AT_FDCWD, QFile::encodeName(source.Path).constData(),
                               O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
    if (in.Get() < 0)
        return Fail(source.Path, TwzSystemError::Last());
    struct stat st;
    if (::fstat(in.Get(), &st) != 0)
        return Fail(source.Path, TwzSystemError::Last());
    if (!S_ISREG(st.st_mode))
        return Refuse(source.Path,
                      Tr(QT_TRANSLATE_NOOP("TwzEditJob", "is not a regular file now")));
    // Where this file's bytes will start. Appender.Size() counts the bytes still buffered.
    const qint64 offset = Appender.Size();
    // The size comes from fstat, so a file that changed since Plan is taken at its new size if it
    // still fits.
    if (st.st_size > MaxDataSize || offset + st.st_size > MaxDataSize)
        return Refuse(
            source.Path,
            Tr(QT_TRANSLATE_NOOP("TwzEditJob", "has grown, and the data file would pass 2 GiB "
                                               "- 1 bytes, the most it can hold")));
    const auto [status, error] = Appender.Append(in.Get(), st.st_size, [&](qint64 Bytes) {
        if (Progress)
            Progress(EntriesDone, offset - Start + Bytes);
        return !Stopped();
    });
    switch (status) {
    case TwzDataAppender::TwzStatus::Appended:
        // Placed grows only when the copy succeeds.
        Placed.append({Row, offset, st.st_size});
        return TwzStatus::Done;
    case TwzDataAppender::TwzStatus::Changed:
        return Refuse(source.Path,
                      Tr(QT_TRANSLATE_NOOP("TwzEditJob", "changed while it was read")));
    case TwzDataAppender::TwzStatus::ReadError:
        return Fail(source.Path, error);
    case TwzDataAppender::TwzStatus::WriteError:
        // Write errors name the file being written (Label), and read errors name the source.
        return Fail(Label, error);
    case TwzDataAppender::TwzStatus::Stopped:
        break;
    }
    return TwzStatus::Cancelled;
}

TwzEditJob::TwzStatus TwzEditJob::Append(QList<TPlaced> &Placed, const TwzProgress &Progress)
{
    const THandle folder(OpenFolderOf(FIndexFile));
    if (folder.Get() < 0)
        return Fail(FIndexFile, TwzSystemError::Last());
    // New bytes go right after the data file's length as stamped.
    const qint64 start = FDataStamp.Exists ? FDataStamp.Size : 0;
    const bool appends =
        std::any_of(FRows.cbegin(), FRows.cend(), [](const TRow &Row) { return Row.Source >= 0; });
    // Only new bytes touch the data file; deletes and renames write the index alone.
    const THandle data(
        !appends
            ? -1
            : TwzOpenAt(AT_FDCWD, QFile::encodeName(FDataPath).constData(),
                        O_WRONLY | O_CLOEXEC | (FDataStamp.Exists ? 0 : O_CREAT | O_EXCL), 0666));
    if (appends && data.Get() < 0)
        return Fail(FDataPath, TwzSystemError::Last());
    struct stat st;
    // Refused if the file has a different length than stamped, or is a different file under the
    // same name.
    if (appends && (::fstat(data.Get(), &st) != 0 || st.st_size != start ||
                    (FDataStamp.Exists && st.st_ino != FDataStamp.Inode)))
        return Refuse(FDataPath, Tr(QT_TRANSLATE_NOOP("TwzEditJob",
                                                      "has changed on disk since the archive was "
                                                      "opened; save it as a new archive instead")));
    // Whatever goes wrong from here leaves the data file as it was.
    bool published = false;
    // Runs on every return until the index is published. It truncates an existing file back to
    // start, or removes a file this save created.
    auto cutBack = qScopeGuard([&] {
        if (!appends || published)
            return;
        if (FDataStamp.Exists) {
            // The same bytes again, under the lock: no change for the next save.
            if (::ftruncate(data.Get(), start) == 0)
                FDataStamp = StampOf(FDataPath);
        } else
            ::unlink(QFile::encodeName(FDataPath).constData());
    });
    // The appends land right after the old bytes.
    if (appends && ::lseek(data.Get(), start, SEEK_SET) != start)
        return Fail(FDataPath, TwzSystemError::Last());

    TwzDataAppender appender(data.Get(), start);
    Placed.reserve(FRows.size());
    qint64 done = 0;
    for (qsizetype i = 0; i < FRows.size(); ++i) {
        const TRow &row = FRows[i];
        if (row.Source < 0) {
            // Kept rows keep their offsets; the bytes of deleted rows stay in the file where they
            // were.
            Placed.append({i, FLoaded.Offset(row.Original), FLoaded.Size(row.Original)});
            continue;
        }
        // Checked only before new files, since kept rows need no work.
        if (Stopped())
            return TwzStatus::Cancelled;
        const TwzStatus status =
            AppendSource(appender, FDataPath, i, Placed, start, done, Progress);
        if (status != TwzStatus::Done)
            return status;
        ++done;
        if (Progress)
            Progress(done, appender.Size() - start);
    }
    if (appends) {
        if (const TwzSystemError error = appender.Flush())
            return Fail(FDataPath, error);
        // On disk before the index that names them.
        if (::fdatasync(data.Get()) != 0)
            return Fail(FDataPath, TwzSystemError::Last());
    }

    TwzIndexWriter writer(FWriteEncoding);
    // FDataLine is written back as the same raw bytes that were loaded.
    if (!BuildIndex(writer, FDataLine, Placed))
        return TwzStatus::Refused;
    // The last point at which a stop takes effect; once published, the save completes.
    if (Stopped())
        return TwzStatus::Cancelled;
    if (const TwzSystemError error = PublishIndex(folder.Get(), FIndexFile, writer.Bytes()))
        return Fail(FIndexFile, error);
    published = true;
    const QByteArray index = writer.Bytes();
    // Reloads from the published bytes. The rows start again as loaded entries, the changes log
    // empties, and the data file's stamp is retaken.
    Adopt(FIndexFile, index, FWriteEncoding);
    FIndexStamp = StampOf(FIndexFile);
    return TwzStatus::Done;
}

// Writes a fresh data file from offset 0 into Out, in row order. New sources are appended from
// their files, and kept entries are copied from the old data file in runs. FData is opened here
// only if a kept row needs it and it is not already open.
TwzEditJob::TwzStatus TwzEditJob::CopyAll(int Out, const QString &Label, QList<TPlaced> &Placed,
                                          const TwzProgress &Progress)
{
    // Unreadable rows are left out here (with consent): nothing to open for them.
    const bool keeps = std::any_of(FRows.cbegin(), FRows.cend(), [this](const TRow &Row) {
        return Row.Source < 0 && !IsUnreadable(Row);
    });
    try {
        if (keeps && FData.Handle() < 0)
            FData.Open(FDataPath);
    } catch (const TwzFileOpenError &e) {
        return Refuse(FDataPath, e.Reason());
    }
    const TwzRegularFile &old = FData;
    TwzDataAppender appender(Out, 0);
    Placed.reserve(FRows.size());
    qint64 done = 0;
    for (qsizetype i = 0; i < FRows.size();) {
        if (Stopped())
            return TwzStatus::Cancelled;
        if (IsUnreadable(FRows[i])) {
            ++i; // left out with consent
            continue;
        }
        if (FRows[i].Source >= 0) {
            const TwzStatus status = AppendSource(appender, Label, i, Placed, 0, done, Progress);
            if (status != TwzStatus::Done)
                return status;
            ++i;
            ++done;
            continue;
        }
        // Neighbouring entries that lie one after another in the old data
        // file are copied in one go.
        const qint64 runStart = FLoaded.Offset(FRows[i].Original);
        qint64 runEnd = runStart;
        // Where this run lands in the new file. The run always holds at least row i, whose offset
        // equals runStart.
        const qint64 placedAt = appender.Size();
        qsizetype next = i;
        while (next < FRows.size() && FRows[next].Source < 0 && !IsUnreadable(FRows[next]) &&
               FLoaded.Offset(FRows[next].Original) == runEnd) {
            // For example, offsets 0 (size 10) and 10 (size 5) form one 15-byte run and are placed
            // at placedAt and placedAt + 10. A row at offset 40 starts a new run.
            Placed.append({next, placedAt + runEnd - runStart, FLoaded.Size(FRows[next].Original)});
            runEnd += FLoaded.Size(FRows[next].Original);
            ++next;
        }
        // Append reads from the handle's current position, so the position is set to the run's
        // start first.
        if (::lseek(old.Handle(), runStart, SEEK_SET) != runStart)
            return Fail(FDataPath, TwzSystemError::Last());
        const auto [status, error] =
            appender.Append(old.Handle(), runEnd - runStart, [&](qint64 Bytes) {
                if (Progress)
                    Progress(done, placedAt + Bytes);
                return !Stopped();
            });
        switch (status) {
        case TwzDataAppender::TwzStatus::Appended:
            break;
        case TwzDataAppender::TwzStatus::Changed:
            return Refuse(FDataPath,
                          Tr(QT_TRANSLATE_NOOP("TwzEditJob", "changed while it was read")));
        case TwzDataAppender::TwzStatus::ReadError:
            return Fail(FDataPath, error);
        case TwzDataAppender::TwzStatus::WriteError:
            return Fail(Label, error);
        case TwzDataAppender::TwzStatus::Stopped:
            return TwzStatus::Cancelled;
        }
        // done counts entries, not bytes.
        done += next - i;
        i = next;
        if (Progress)
            Progress(done, appender.Size());
    }
    if (const TwzSystemError error = appender.Flush())
        return Fail(Label, error);
    // Each source was checked as it went in, but kept runs are checked only here, on the total.
    if (appender.Size() > MaxDataSize)
        return Refuse(Label, Tr(QT_TRANSLATE_NOOP(
                                 "TwzEditJob", "would hold more than 2 GiB - 1 bytes, the most the "
                                               "index's signed 32-bit offsets can reach")));
    // The data is on disk before any index names it.
    if (::fdatasync(Out) != 0)
        return Fail(Label, TwzSystemError::Last());
    return TwzStatus::Done;
}

TwzEditJob::TwzStatus TwzEditJob::Compact(QList<TPlaced> &Placed, const TwzProgress &Progress)
{
    for (const qsizetype row : UnreadableRows())
        FDropped.append(Name(row));
    // The fresh file is made in the data file's own folder, where Swap links or renames it.
    const THandle folder(OpenFolderOf(FDataPath));
    if (folder.Get() < 0)
        return Fail(FDataPath, TwzSystemError::Last());
    TwzAtomicFile data;
    if (const TwzSystemError error = data.Create(folder.Get()))
        return Fail(FDataPath, error);
    if (const TwzStatus status = CopyAll(data.Handle(), FDataPath, Placed, Progress);
        status != TwzStatus::Done)
        return status;
    if (Stopped())
        return TwzStatus::Cancelled;

    // The fresh data file takes the old one's place in steps: both indexes
    // are written beforehand, so that the steps follow each other closely.
    TwzIndexWriter first(FWriteEncoding);
    TwzIndexWriter final(FWriteEncoding);
    // If either index fails to read back, nothing has been published and the archive on disk is
    // unchanged.
    if (!BuildIndex(first, TwzDataFileSwap::InterimName(FDataLine), Placed) ||
        !BuildIndex(final, FDataLine, Placed))
        return TwzStatus::Refused;
    const THandle indexFolder(OpenFolderOf(FIndexFile));
    if (indexFolder.Get() < 0)
        return Fail(FIndexFile, TwzSystemError::Last());
    TwzAtomicFile firstIndex, finalIndex;
    if (const TwzSystemError error =
            TwzDataFileSwap::PrepareIndex(firstIndex, indexFolder.Get(), first.Bytes()))
        return Fail(FIndexFile, error);
    if (const TwzSystemError error =
            TwzDataFileSwap::PrepareIndex(finalIndex, indexFolder.Get(), final.Bytes()))
        return Fail(FIndexFile, error);
    // The last stop point; once Swap starts, its steps run through to the end.
    if (Stopped())
        return TwzStatus::Cancelled;
    if (const TwzResult swapped = TwzDataFileSwap::Swap(folder.Get(), FIndexFile, FDataPath, data,
                                                        firstIndex, finalIndex);
        !swapped.Ok()) {
        FProblems.append({swapped.Path, swapped.Reason});
        return TwzStatus::Failed;
    }
    Adopt(FIndexFile, final.Bytes(), FWriteEncoding);
    FIndexStamp = StampOf(FIndexFile);
    return TwzStatus::Done;
}

TwzEditJob::TwzStatus TwzEditJob::SaveAs(const QString &IndexFile, const QString &DataFileName,
                                         const TwzSaveOptions &Options, const TwzProgress &Progress)
{
    FProblems.clear();
    FDropped.clear();
    FCompactedBecause.clear();
    const auto stopped = qScopeGuard([this] { FStop.store(false, std::memory_order_relaxed); });
    const QFileInfo info(IndexFile);
    const QString indexName = info.fileName();
    // completeBaseName drops only the last suffix: "game.v2.idx" gives "game.v2.bin".
    const QString dataName =
        DataFileName.isEmpty() ? info.completeBaseName() + QStringLiteral(".bin") : DataFileName;
    if (indexName.isEmpty() || indexName == QLatin1String(".") || indexName == QLatin1String(".."))
        return Refuse(IndexFile,
                      Tr(QT_TRANSLATE_NOOP("TwzEditJob", "the index needs a file name")));
    if (const QString why = TwzEntryNameRules::DataFileNameRefusal(dataName); !why.isEmpty())
        return Refuse(dataName, why);
    if (dataName == indexName)
        return Refuse(IndexFile, Tr(QT_TRANSLATE_NOOP(
                                     "TwzEditJob", "the index and its data file would be the same "
                                                   "file")));
    const TwzIndexWriter encoder(FWriteEncoding);
    QByteArray dataLine;
    // The data name becomes the index's data line and is refused when FWriteEncoding cannot hold
    // it.
    if (!encoder.Encode(dataName, dataLine))
        return Refuse(dataName,
                      Tr(QT_TRANSLATE_NOOP("TwzEditJob", "the name cannot be written in %1"))
                          .arg(encoder.EncodingName()),
                      TwzPackNotice::TwzKind::NotInEncoding);

    // When the target is the current index and data file, this is an in-place save with compaction
    // forced.
    if (!FIndexFile.isEmpty() &&
        info.absoluteFilePath() == QFileInfo(FIndexFile).absoluteFilePath() &&
        info.absolutePath() + QLatin1Char('/') + dataName ==
            QFileInfo(FDataPath).absoluteFilePath())
        return Save({true, Options.DropUnreadable}, Progress);

    TwzWriterLock lock;
    const bool sameFolder =
        !FIndexFile.isEmpty() && QFileInfo(FIndexFile).absolutePath() == info.absolutePath();
    // The held lock is reused only when the new index lies in the current archive's folder;
    // otherwise the new index is locked here.
    if (!(sameFolder && FHeldLock.Held())) {
        if (const TwzResult locked = lock.Acquire(IndexFile, FLockWaiting, &FStop); !locked.Ok())
            return Locked(locked);
    }
    TwzSaveOptions options = Options;
    options.Compact = true;
    bool compact = true;
    // InPlace is false: the new line is dataName, already checked above, so it need not be bare.
    if (const TwzStatus status = Plan(options, compact, false); status != TwzStatus::Done)
        return status;
    for (const qsizetype row : UnreadableRows())
        FDropped.append(Name(row));

    const THandle folder(OpenFolderOf(IndexFile));
    if (folder.Get() < 0)
        return Fail(IndexFile, TwzSystemError::Last());
    const QString dataPath = info.absolutePath() + QLatin1Char('/') + dataName;
    TwzAtomicFile data;
    if (const TwzSystemError error = data.Create(folder.Get()))
        return Fail(dataPath, error);
    QList<TPlaced> placed;
    if (const TwzStatus status = CopyAll(data.Handle(), dataPath, placed, Progress);
        status != TwzStatus::Done)
        return status;
    TwzIndexWriter writer(FWriteEncoding);
    if (!BuildIndex(writer, dataLine, placed))
        return TwzStatus::Refused;
    if (Stopped())
        return TwzStatus::Cancelled;
    // As create publishes: the data file first, so an index never names a
    // data file that is not complete.
    if (const TwzSystemError error = data.Publish(QFile::encodeName(dataName).constData(), true))
        return Fail(dataPath, error);
    if (const TwzSystemError error = PublishIndex(folder.Get(), IndexFile, writer.Bytes()))
        return Fail(IndexFile, error);
    // From here on, IndexFile is the job's index.
    Adopt(IndexFile, writer.Bytes(), FWriteEncoding);
    FIndexStamp = StampOf(IndexFile);
    return TwzStatus::Done;
}
