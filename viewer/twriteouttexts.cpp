#include "twriteouttexts.h"

#include "twzentrytexts.h"

#include <QLocale>

QString TWriteOutTexts::Count(qint64 Value)
{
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
    const QString Headline = tr("Entries not written: %1").arg(Count(Failed));
    if (Shown == 0)
        return Headline;
    return tr("%1. Besides the %2 shown before, they are these").arg(Headline, Count(Shown));
}

QString TWriteOutTexts::FailureReason(const TwzExtraction::TwzResult &Result, bool WithFolder)
{
    const bool NameFolder = WithFolder && Result.Status == TwzEntryStatus::FolderNotCreatable;
    return TwzEntryTexts::Describe(Result, NameFolder ? Result.Folder : QString());
}

TFailureBox TWriteOutTexts::FailureBox(const TwzExtraction::TwzResult &Result, bool Choices)
{
    TFailureBox Box;
    Box.Plain = Result.Status == TwzEntryStatus::FolderNotCreatable;
    Box.Text = Box.Plain ? FolderNotMade(Result.Folder) : NotWritten(Result.Name);
    Box.Detail = FailureReason(Result, false);
    Box.Choices = Choices;
    return Box;
}

QString TWriteOutTexts::Status(const TwzExtraction::TwzSummary &Summary, const QString &Folder)
{
    const QString Written =
        tr("Entries written to %2: %1").arg(Count(Summary.Entries - Summary.Failed), Folder);
    if (Summary.Cancelled && Summary.Failed > 0)
        return tr("Write-out stopped (%1, not written: %2)").arg(Written, Count(Summary.Failed));
    if (Summary.Cancelled)
        return tr("Write-out stopped (%1)").arg(Written);
    if (Summary.Failed > 0 && Summary.Failed == Summary.Entries)
        return tr("Entries not written to %2: %1").arg(Count(Summary.Failed), Folder);
    if (Summary.Failed > 0)
        return tr("%1 (not written: %2)").arg(Written, Count(Summary.Failed));
    return Written;
}
