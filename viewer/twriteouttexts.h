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
    // "<name> could not be written", the warning for a failed entry.
    static QString NotWritten(const QString &Name);
    // "<folder> could not be created", the plain box for a folder.
    static QString FolderNotMade(const QString &Folder);

    // A count as the window shows counts, in every language: "20,000".
    static QString Count(qint64 Value);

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
