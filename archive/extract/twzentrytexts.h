#pragma once

#include "twzentrystatus.h"

#include <QString>

// What the user is told of one entry's result, in the language of the
// running program: the window's boxes and summary, and cmbtool's lines.
// Only a failure has words; the status of a finished entry has none.
class TwzEntryTexts
{
public:
    // What went wrong. Place, when given, is the folder that could not be
    // made (FolderNotCreatable) or the file concerned (FileNotCreatable,
    // Exists, WriteError), and is named in the text.
    static QString What(TwzEntryStatus Status, const QString &Place = QString());
    // What went wrong, then the system's or the archive's words in brackets.
    static QString Describe(TwzEntryStatus Status, const QString &Reason,
                            const QString &Place = QString());
    static QString Describe(const TwzEntryResult &Result, const QString &Place = QString())
    {
        return Describe(Result.Status, Result.Reason, Place);
    }
};
