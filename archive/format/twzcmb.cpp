#include "twzcmb.h"

#include "twzentrycopier.h"
#include "twzindexreader.h"
#include "twzindextext.h"
#include "twzregularfile.h"

#include <QFileInfo>

#include <new>

namespace {

// Reads the index named FileName and runs Body on its text. Errors carry
// the file name, and memory running out is an error, not an abort.
template <typename TBody> bool WithIndexText(const QString &FileName, const TBody &Body)
{
    try {
        TwzIndexText text;
        if (!text.Open(FileName))
            return false;
        Body(text);
        return true;
    } catch (TwzError &Error) {
        if (Error.FileName().isEmpty())
            Error.SetFileName(FileName);
        throw;
    } catch (const std::bad_alloc &) {
        throw TwzOutOfMemoryError(FileName);
    }
}

// The data file's path below Folder for the data file line Line, or empty
// when the line leads out of the folder. "\" and "/" both separate folders;
// empty and "." components are dropped and ".." is resolved here, so that
// the system never walks ".." back out through a linked folder. A line from
// the root or a drive ("C:") leads out as well.
QString DataFilePath(const QString &Folder, const QString &Line)
{
    QString line = Line;
    line.replace(QLatin1Char('\\'), QLatin1Char('/'));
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

bool TwzCMB::ScanIndex(const QString &FileName, TwzEncoding Encoding,
                       const std::function<void(const TwzEntryView &Entry)> &Visit)
{
    return WithIndexText(FileName, [&](TwzIndexText &Text) {
        if (!TwzIndexReader::Walk(Text, Encoding, Visit).HasSection)
            throw TwzNotAnIndexError(FileName);
    });
}

bool TwzCMB::LoadIndex(const QString &FileName, TwzEncoding Encoding)
{
    return WithIndexText(FileName, [&](TwzIndexText &Text) {
        TwzIndexContent content = TwzIndexReader::Parse(Text, Encoding);

        // Only a complete read replaces what the archive held.
        const QString line = content.DataFileLine.value_or(QString());
        const QString dataFileName = content.DataFileLine
                                         ? DataFilePath(QFileInfo(FileName).absolutePath(), line)
                                         : QString();
        FEntries = std::move(content.Entries);
        FIndexFileName = FileName;
        FIsIndex = content.HasSection;
        FDataFileName = dataFileName;
        FDataFileLine = line;
        FDataFileRefused = content.DataFileLine && dataFileName.isEmpty();
        FNoDataFileReason = !content.DataFileLine ? NoDataFileNamed()
                            : FDataFileRefused
                                ? QStringLiteral("%1: %2").arg(line, LeadsOutOfFolder())
                                : QString();
        FEncoding = content.Encoding;
        FNames.Clear();
    });
}

int TwzCMB::GetItemNames(QStringList &List) const
{
    const qsizetype count = FEntries.Count();
    List.reserve(List.size() + count);
    for (qsizetype i = 0; i < count; ++i)
        List.append(FEntries.Name(i));
    return static_cast<int>(count);
}

void TwzCMB::BuildLookup() const
{
    if (FNames.IsBuilt())
        return;
    try {
        FNames.Build(FEntries);
    } catch (const std::bad_alloc &) {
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

bool TwzCMB::ExtractItem(QIODevice &Stream, const QString &Name, QString *Reason,
                         const TwzProgress &Progress, const TwzRegularFile *OpenDataFile) const
{
    QString reason = QStringLiteral("no entry of that name");
    for (qsizetype i = FindItem(Name); i >= 0; i = NextItemOfSameName(i)) {
        if (ExtractEntry(Stream, Item(i), &reason, Progress, OpenDataFile)) {
            // A pipe has no position to go back to.
            if (!Stream.isSequential())
                Stream.seek(0);
            return true;
        }
    }
    if (Reason)
        *Reason = reason;
    return false;
}

bool TwzCMB::ExtractEntry(QIODevice &Stream, const TwzBCDItem &Item, QString *Reason,
                          const TwzProgress &Progress, const TwzRegularFile *OpenDataFile) const
{
    if (FDataFileName.isEmpty()) {
        if (Reason)
            *Reason = FNoDataFileReason;
        return false;
    }
    return TwzEntryCopier::Copy(FDataFileName, Item.Offset, Item.Size, Stream, Reason, Progress,
                                OpenDataFile);
}
