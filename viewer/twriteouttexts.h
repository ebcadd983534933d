#pragma once

#include "tdesktopseam.h"
#include "twzextraction.h"

#include <QCoreApplication>
#include <QString>

// What the window says about written entries: a failed entry's box and
// reason, and the status bar's line once a write-out has ended.
class TWriteOutTexts
{
    Q_DECLARE_TR_FUNCTIONS(TWriteOutTexts)

public:
    // A count as the window shows counts, in every language: "20,000".
    static QString Count(qint64 Value);

    // The headline of a box: the name in corner brackets, so that it never
    // runs into the words after it.
    static QString NotWritten(const QString &Name);
    static QString FolderNotMade(const QString &Folder);

    // The summary of failures gathered: Failed in all, of which Shown were
    // told in boxes before.
    static QString SummaryHeadline(qint64 Failed, qint64 Shown);

    // Why an entry was not written: what went wrong, then the system's or
    // the archive's own words. WithFolder names the folder that could not
    // be made.
    static QString FailureReason(const TwzExtraction::TwzResult &Result, bool WithFolder);

    // The box for a failed entry: a folder that cannot be made in the plain
    // dialog, anything else in the warning box; with Choices, the user may
    // gather the rest or stop.
    static TFailureBox FailureBox(const TwzExtraction::TwzResult &Result, bool Choices);

    // What the status bar says once a write-out has ended.
    static QString Status(const TwzExtraction::TwzSummary &Summary, const QString &Folder);
};
