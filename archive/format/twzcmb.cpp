/*
 * Loads a .cmb index and copies entries out of the data file it names. WithIndexText opens and
 * parses the index, adds the file name to any error and turns memory exhaustion into an error.
 * LoadIndex assigns its members only after the whole parse has succeeded. DataFilePath keeps the
 * data file inside the index's folder. The name lookup is built on the first search. CopyItem
 * opens the data file for each copy and picks the first entry of the name that fits in it.
 */
#include "twzcmb.h"

#include "twzentryreader.h"
#include "twzindexreader.h"
#include "twzindextext.h"
#include "twzregularfile.h"
#include "twzsyscalls.h"

#include <QFileInfo>

#include <new>

namespace {

// Reads the index named FileName and runs Body on its text. Errors carry
// the file name, and memory running out is an error, not an abort. False
// when the file does not exist.
template <typename TBody> bool WithIndexText(const QString &FileName, const TBody &Body)
{
    try {
        TwzIndexText text;
        if (!text.Open(FileName))
            return false;
        Body(text);
        return true;
    } catch (TwzError &error) {
        // The error is caught as non-const so the file name can be added before the same exception
        // is rethrown.
        if (error.FileName().isEmpty())
            error.SetFileName(FileName);
        throw;
    } catch (const std::bad_alloc &) {
        throw TwzOutOfMemoryError(FileName);
    }
}

void ThrowMissing(const QString &FileName)
{
    throw TwzFileOpenError(FileName, TwzSystemReason(ENOENT));
}

// The data file's path below Folder for the data file line Line, or empty
// when the line leads out of the folder. "\" and "/" both separate folders;
// empty and "." components are dropped and ".." is resolved here, so that
// the system never walks ".." back out through a linked folder. A line from
// the root or a drive ("C:") leads out as well.
QString DataFilePath(const QString &Folder, const QString &Line)
{
    QString line = Line;
    // For example, with Folder "/x" and Line "sub\..\d.bin", "sub" is kept and then removed by
    // "..", so the result is "/x/d.bin". With Line "..\d.bin", the ".." has nothing to remove, so
    // the result is empty.
    line.replace(QLatin1Char('\\'), QLatin1Char('/'));
    // Only an ASCII letter followed by ":" counts as a drive.
    const bool drive = line.size() >= 2 && line[1] == QLatin1Char(':') && line[0].isLetter() &&
                       line[0].unicode() < 0x80;
    if (line.startsWith(QLatin1Char('/')) || drive)
        return QString();
    QStringList kept;
    for (const QString &component : line.split(QLatin1Char('/'))) {
        if (component.isEmpty() || component == QLatin1String("."))
            continue;
        if (component == QLatin1String("..")) {
            if (kept.isEmpty())
                return QString();
            kept.removeLast();
            continue;
        }
        kept.append(component);
    }
    return Folder + QLatin1Char('/') + kept.join(QLatin1Char('/'));
}

} // namespace

void TwzCMB::ScanIndex(const QString &FileName, TwzEncoding Encoding,
                       const std::function<void(const TwzEntryView &Entry)> &Visit)
{
    if (!WithIndexText(FileName, [&](TwzIndexText &Text) {
            // A file with no section line is refused here, because a scan keeps no archive that
            // could report IsIndex.
            if (!TwzIndexReader::Walk(Text, Encoding, Visit).HasSection)
                throw TwzNotAnIndexError(FileName);
        }))
        ThrowMissing(FileName);
}

void TwzCMB::ScanIndex(const QString &FileName, TwzEncoding Encoding, TwzPartedWalk::TwzSink &First,
                       TwzPartedWalk::TwzSink &Second)
{
    if (!WithIndexText(FileName, [&](TwzIndexText &Text) {
            if (!TwzPartedWalk::Walk(Text, Encoding, First, Second).HasSection)
                throw TwzNotAnIndexError(FileName);
        }))
        ThrowMissing(FileName);
}

void TwzCMB::OpenIndex(const QString &FileName, TwzEncoding Encoding)
{
    if (!LoadIndex(FileName, Encoding))
        ThrowMissing(FileName);
}

bool TwzCMB::LoadIndex(const QString &FileName, TwzEncoding Encoding)
{
    return WithIndexText(FileName, [&](TwzIndexText &Text) {
        TwzIndexContent content = TwzIndexReader::Parse(Text, Encoding);

        // Only a complete read replaces what the archive held.
        const QString line = content.DataFileLine.value_or(QString());
        // The data file path is resolved against the index's absolute folder, so a relative
        // FileName still gives a full path.
        const QString dataFileName = content.DataFileLine
                                         ? DataFilePath(QFileInfo(FileName).absolutePath(), line)
                                         : QString();
        // Everything above can throw. Members are assigned only from here on, so a failed load
        // leaves the archive unchanged.
        FEntries = std::move(content.Entries);
        FIndexFileName = FileName;
        FIsIndex = content.HasSection;
        FDataFileName = dataFileName;
        FDataFileLine = line;
        // A data file line that resolves to an empty path counts as refused.
        FDataFileRefused = content.DataFileLine && dataFileName.isEmpty();
        FNoDataFileReason = !content.DataFileLine ? NoDataFileNamed()
                            : FDataFileRefused
                                ? QStringLiteral("%1: %2").arg(line, LeadsOutOfFolder())
                                : QString();
        FEncoding = content.Encoding;
        FNewBytes.clear();
        // Any lookup built over the old entries would give wrong indexes, so it is cleared.
        FNames.Clear();
    });
}

void TwzCMB::AdoptChanged(const TwzCMB &From, TwzEntryStore &&Entries,
                          QHash<qsizetype, QString> &&NewBytes)
{
    FIndexFileName = From.FIndexFileName;
    FIsIndex = From.FIsIndex;
    FDataFileName = From.FDataFileName;
    FDataFileLine = From.FDataFileLine;
    FDataFileRefused = From.FDataFileRefused;
    FNoDataFileReason = From.FNoDataFileReason;
    FEncoding = From.FEncoding;
    FEntries = std::move(Entries);
    FNewBytes = std::move(NewBytes);
    // The entries changed, so the name lookup is cleared and is rebuilt on the next search.
    FNames.Clear();
}

void TwzCMB::AdoptUnsaved(const TwzCMB &From, qsizetype Index)
{
    const QString source = From.ItemSource(Index);
    TwzEntryStore entries;
    // The single entry starts at offset 0 and keeps From's size and name, because its bytes are
    // read from the start of the source file.
    entries.Append(TwzEntryView{From.FEntries.NameUtf8(Index), 0, From.ItemSize(Index), {}});
    FIndexFileName = From.FIndexFileName;
    FIsIndex = true;
    FDataFileName = source;
    FDataFileLine = QFileInfo(source).fileName();
    FDataFileRefused = false;
    // When From has no source file for the entry, the copy has no data file and reports that none
    // is named.
    FNoDataFileReason = source.isEmpty() ? NoDataFileNamed() : QString();
    FEncoding = From.FEncoding;
    FEntries = std::move(entries);
    FNewBytes.clear();
    FNames.Clear();
}

int TwzCMB::GetItemNames(QStringList &List) const
{
    const qsizetype count = FEntries.Count();
    List.reserve(List.size() + count);
    for (qsizetype i = 0; i < count; ++i)
        List.append(FEntries.Name(i));
    // The count is narrowed to int for the return value.
    return static_cast<int>(count);
}

void TwzCMB::BuildLookup() const
{
    if (FNames.IsBuilt())
        return;
    try {
        // Build runs only once per entry set, because IsBuilt returns early above.
        FNames.Build(FEntries);
    } catch (const std::bad_alloc &) {
        // A partly built lookup is discarded, so the next search tries again from scratch.
        FNames.Clear();
        throw TwzOutOfMemoryError();
    }
}

qsizetype TwzCMB::FindItem(const QString &Name) const
{
    BuildLookup();
    return FNames.Find(Name, FEntries);
}

qsizetype TwzCMB::NextItemOfSameName(qsizetype Index) const
{
    BuildLookup();
    return FNames.Next(Index);
}

qsizetype TwzCMB::FirstReadableItem(const QString &Name, qint64 DataFileSize) const
{
    qsizetype last = -1;
    for (qsizetype i = FindItem(Name); i >= 0; i = NextItemOfSameName(i)) {
        // With DataFileSize -1, no entry fits. For example, with entries named "a" at 0, 2 and 5
        // where only the second fits, index 2 is returned. If none fits, index 5, the last one, is
        // returned.
        if (DataFileSize >= 0 && TwzEntryReader::Within(ItemOffset(i), ItemSize(i), DataFileSize))
            return i;
        last = i;
    }
    return last;
}

TwzEntryResult TwzCMB::CopyItem(QIODevice &Stream, const QString &Name) const
{
    TwzEntryResult result;
    // The data file is opened for this copy and closed when it returns.
    TwzEntryReader reader;
    TwzEntryReader::TwzResult read;
    try {
        // A failed open is only recorded, so the lookup below can still tell a missing name from
        // an unreadable entry.
        reader.OpenFile(FDataFileName);
    } catch (const TwzError &e) {
        read = TwzEntryReader::TwzResult::Failure(e.Reason(), e.FileName());
        // When no data file name exists at all, the archive's own reason replaces the open error.
        if (FDataFileName.isEmpty())
            read = TwzEntryReader::TwzResult::Failure(FNoDataFileReason);
    }
    // Passing -1 when the data file is not open makes FirstReadableItem return the last entry of
    // the name, or -1 if there is none.
    const qsizetype index = FirstReadableItem(Name, read.Ok() ? reader.File().Size() : -1);
    if (index < 0) {
        result.Status = TwzEntryStatus::NotFound;
        return result;
    }
    // Select and CopyTo run only while every earlier step has succeeded. The first failure becomes
    // the reason reported.
    if (read.Ok())
        read = reader.Select(ItemOffset(index), ItemSize(index));
    if (read.Ok())
        read = reader.CopyTo(Stream);
    if (!read.Ok()) {
        result.Status = TwzEntryStatus::EntryUnreadable;
        result.Path = read.Path;
        result.Reason = read.Text();
        return result;
    }
    // A pipe has no position to go back to.
    if (!Stream.isSequential())
        Stream.seek(0);
    return result;
}
