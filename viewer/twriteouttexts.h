#pragma once

#include "tdesktopseam.h"
#include "twzextraction.h"

#include <QString>

// What the window says about written entries: a failed entry's box and
// reason, and the status bar's line once a write-out has ended.
class TWriteOutTexts
{
public:
    static const QString NotWrittenSuffix;
    static const QString FolderNotMadeSuffix;

    // A count as the window shows counts: "20,000".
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
