/*
 * Builds the translated texts the window shows about a write-out, with every count formatted by
 * Count. FailureBox and FailureReason describe one failed entry and leave the reason's wording to
 * TwzEntryTexts. SummaryHeadline and Status describe the whole run from its totals.
 */
#include "twriteouttexts.h"

#include "twzentrytexts.h"

#include <QLocale>

QString TWriteOutTexts::Count(qint64 Value)
{
    // The locale is fixed rather than the user's, so counts are grouped the same way in either
    // language: 20000 becomes "20,000".
    return QLocale(QLocale::Japanese, QLocale::Japan).toString(Value);
}

QString TWriteOutTexts::NotWritten(const QString &Name)
{
    return tr("\"%1\" could not be written").arg(Name);
}

QString TWriteOutTexts::FolderNotMade(const QString &Folder)
{
    return tr("\"%1\" could not be created").arg(Folder);
}

QString TWriteOutTexts::SummaryHeadline(qint64 Failed, qint64 Shown)
{
    const QString headline = tr("Entries not written: %1").arg(Count(Failed));
    if (Shown == 0)
        return headline;
    // Shown counts the failures already reported one at a time. With 3 failed and 2 shown, the
    // headline says 3 and notes the 2 shown before.
    return tr("%1. Besides the %2 shown before, they are these").arg(headline, Count(Shown));
}

QString TWriteOutTexts::FailureReason(const TwzExtraction::TwzResult &Result, bool WithFolder)
{
    // The folder is named only for a folder failure, and only when asked. FailureBox passes false
    // because its text already names the folder.
    const bool nameFolder = WithFolder && Result.Status == TwzEntryStatus::FolderNotCreatable;
    return TwzEntryTexts::Describe(Result, nameFolder ? Result.Folder : QString());
}

TFailureBox TWriteOutTexts::FailureBox(const TwzExtraction::TwzResult &Result, bool Choices)
{
    TFailureBox box;
    box.Plain = Result.Status == TwzEntryStatus::FolderNotCreatable;
    box.Text = box.Plain ? FolderNotMade(Result.Folder) : NotWritten(Result.Name);
    box.Detail = FailureReason(Result, false);
    box.Choices = Choices;
    return box;
}

QString TWriteOutTexts::Status(const TwzExtraction::TwzSummary &Summary, const QString &Folder)
{
    const QString written =
        tr("Entries written to %2: %1").arg(Count(Summary.Entries - Summary.Failed), Folder);
    // The checks run from most to least specific. For example, 10 entries with 3 failed and no
    // cancel give "Entries written to F: 7 (not written: 3)".
    if (Summary.Cancelled && Summary.Failed > 0)
        return tr("Write-out stopped (%1, not written: %2)").arg(written, Count(Summary.Failed));
    if (Summary.Cancelled)
        return tr("Write-out stopped (%1)").arg(written);
    if (Summary.Failed > 0 && Summary.Failed == Summary.Entries)
        return tr("Entries not written to %2: %1").arg(Count(Summary.Failed), Folder);
    if (Summary.Failed > 0)
        return tr("%1 (not written: %2)").arg(written, Count(Summary.Failed));
    return written;
}
