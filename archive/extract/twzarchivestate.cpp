/*
 * Judges a loaded archive once and turns the verdict into text. Of fills a state from the
 * archive's names, entries and data file, and Message and ToolMessage only read the fields it set.
 * Of stops at the first problem that holds, checked in this order: not an index, no data file, a
 * data file that cannot be opened, entries outside it. Each later check therefore runs only when
 * the earlier ones passed. Tr looks texts up under the TwzArchiveState context, which must match
 * every QT_TRANSLATE_NOOP below or no translation is found.
 */
#include "twzarchivestate.h"

#include "twzcmb.h"
#include "twzentryreader.h"
#include "twzerrors.h"
#include "twzregularfile.h"

#include <QCoreApplication>
#include <QFileInfo>

namespace {

// In the language of the running program. Not named tr(), which the
// catalogue's scanner would take for QObject::tr and so miss the texts.
QString Tr(const char *English)
{
    return QCoreApplication::translate("TwzArchiveState", English);
}

} // namespace

TwzArchiveState TwzArchiveState::Of(const TwzCMB &Archive)
{
    TwzArchiveState state;
    // The names are copied before any check, so that even a NotAnIndex state can name its files in
    // the messages.
    state.FIndexFileName = Archive.IndexFileName();
    state.FDataFileName = Archive.DataFileName();
    state.FDataFileLine = Archive.DataFileLine();
    if (!Archive.IsIndex()) {
        state.FProblem = TwzProblem::NotAnIndex;
        return state;
    }
    // With no entries nothing can fail to be read: a header alone is fine.
    if (Archive.Count() == 0)
        return state;
    // With entries present, an empty data file name means one of two things: the line was refused
    // for leading out of the folder, or the index named none. The line as written is then shown,
    // since there is no resolved path to shorten.
    if (state.FDataFileName.isEmpty()) {
        state.FRefused = Archive.DataFileRefused();
        state.FProblem = state.FRefused ? TwzProblem::DataFileUnusable : TwzProblem::NoDataFile;
        state.FReason = state.FRefused ? TwzCMB::LeadsOutOfFolder() : Archive.NoDataFileReason();
        state.FDataFileShown = state.FDataFileLine;
        return state;
    }
    // The path below the index's folder, as the data file line meant it.
    const QString folder = QFileInfo(state.FIndexFileName).absolutePath() + QLatin1Char('/');
    // With the index at /a/n.cmb the folder is "/a/", so /a/sub/d.bin shows as "sub/d.bin"; a path
    // not below /a/ is shown whole.
    state.FDataFileShown = state.FDataFileName.startsWith(folder)
                               ? state.FDataFileName.mid(folder.size())
                               : state.FDataFileName;
    TwzRegularFile data;
    try {
        data.Open(state.FDataFileName);
    } catch (const TwzFileOpenError &e) {
        state.FReason = e.Reason();
        // The reason from the failed open is kept either way; TwzRegularFile::IsMissing alone
        // decides between DataFileMissing and DataFileUnusable.
        state.FProblem = TwzRegularFile::IsMissing(state.FDataFileName)
                             ? TwzProblem::DataFileMissing
                             : TwzProblem::DataFileUnusable;
        return state;
    }
    // Only the size is needed. Every entry is held against it with Within, and each one that fails
    // is counted rather than stopping at the first, so the messages can give the number. With a
    // size of 100, offset 90 size 20 counts; offset 80 size 20 does not.
    const qint64 size = data.Size();
    const qsizetype count = Archive.Count();
    for (qsizetype i = 0; i < count; ++i) {
        if (!TwzEntryReader::Within(Archive.ItemOffset(i), Archive.ItemSize(i), size))
            ++state.FEntriesOutside;
    }
    if (state.FEntriesOutside > 0)
        state.FProblem = TwzProblem::EntriesOutside;
    return state;
}

QString TwzArchiveState::Message() const
{
    switch (FProblem) {
    case TwzProblem::None:
        break;
    case TwzProblem::NotAnIndex:
        return TwzNotAnIndexError(QFileInfo(FIndexFileName).fileName()).Message();
    case TwzProblem::NoDataFile:
        return Tr(QT_TRANSLATE_NOOP("TwzArchiveState", "The index names no data file"));
    case TwzProblem::DataFileMissing:
        return Tr(QT_TRANSLATE_NOOP("TwzArchiveState", "The data file %1 is missing"))
            .arg(FDataFileShown);
    case TwzProblem::DataFileUnusable:
        return Tr(QT_TRANSLATE_NOOP("TwzArchiveState", "Cannot open the data file %1 (%2)"))
            .arg(FDataFileShown, FReason);
    case TwzProblem::EntriesOutside:
        return Tr(QT_TRANSLATE_NOOP("TwzArchiveState",
                                    "Entries pointing outside the data file: %1"))
            .arg(FEntriesOutside);
    }
    // Reached for None, which breaks out of the switch: no problem gives no text.
    return QString();
}

QString TwzArchiveState::ToolMessage() const
{
    switch (FProblem) {
    case TwzProblem::None:
        break;
    case TwzProblem::NotAnIndex:
        return Tr(QT_TRANSLATE_NOOP("TwzArchiveState", "%1: not a cmb index")).arg(FIndexFileName);
    case TwzProblem::NoDataFile:
        // FReason holds the archive's NoDataFileReason, set by Of.
        return QStringLiteral("%1: %2").arg(FIndexFileName, FReason);
    case TwzProblem::DataFileMissing:
    case TwzProblem::DataFileUnusable:
        // A refused line leaves FDataFileName empty, so the index is named and the line quoted
        // instead; otherwise the data file heads the message by its path.
        if (FRefused)
            return Tr(QT_TRANSLATE_NOOP("TwzArchiveState", "%1: the data file line '%2' %3"))
                .arg(FIndexFileName, FDataFileLine, FReason);
        return QStringLiteral("%1: %2").arg(FDataFileName, FReason);
    case TwzProblem::EntriesOutside:
        // Two whole sentences rather than one with a plural ending, so each is translated as a
        // unit; the first arg fills %1 with the index, the second fills %2 with the count.
        return (FEntriesOutside == 1
                    ? Tr(QT_TRANSLATE_NOOP("TwzArchiveState",
                                           "%1: 1 entry lies outside the data file"))
                    : Tr(QT_TRANSLATE_NOOP("TwzArchiveState",
                                           "%1: %2 entries lie outside the data file")))
            .arg(FIndexFileName)
            .arg(FEntriesOutside);
    }
    return QString();
}
