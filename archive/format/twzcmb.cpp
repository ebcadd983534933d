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
    } catch (TwzError &Error) {
        if (Error.FileName().isEmpty())
            Error.SetFileName(FileName);
        throw;
    } catch (const std::bad_alloc &) {
        throw TwzOutOfMemoryError(FileName);
    }
}

void ThrowMissing(const QString &FileName)
{
    throw TwzFileOpenError(FileName, TwzSystemReason(ENOENT));
}

} // namespace

void TwzCMB::ScanIndex(const QString &FileName, TwzEncoding Encoding,
                       const std::function<void(const TwzEntryView &Entry)> &Visit)
{
    if (!WithIndexText(FileName,
                       [&](TwzIndexText &Text) { TwzIndexReader::Walk(Text, Encoding, Visit); }))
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
        QString dataFileName;
        if (content.DataFileLine) {
            QString line = *content.DataFileLine;
            line.replace(QLatin1Char('\\'), QLatin1Char('/'));
            dataFileName = QFileInfo(FileName).absolutePath() + QLatin1Char('/') + line;
        }
        FEntries = std::move(content.Entries);
        FDataFileName = dataFileName;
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

qsizetype TwzCMB::FirstReadableItem(const QString &Name, qint64 DataFileSize) const
{
    qsizetype last = -1;
    for (qsizetype i = FindItem(Name); i >= 0; i = NextItemOfSameName(i)) {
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
    QString why;
    const bool opened = reader.OpenFile(FDataFileName, &why);
    const qsizetype index = FirstReadableItem(Name, opened ? reader.File().Size() : -1);
    if (index < 0) {
        result.Status = TwzEntryStatus::NotFound;
        result.Reason = QStringLiteral("no entry of that name");
        return result;
    }
    if (!opened || !reader.Select(ItemOffset(index), ItemSize(index), &why) ||
        !reader.CopyTo(Stream, &why)) {
        result.Status = TwzEntryStatus::EntryUnreadable;
        result.Reason = why;
        return result;
    }
    // A pipe has no position to go back to.
    if (!Stream.isSequential())
        Stream.seek(0);
    return result;
}
