#pragma once

#include <QString>

// Which names an archive may be written with: a name must read back from
// the index as the same name, and extract to the same place.
class TwzEntryNameRules
{
public:
    // Empty when Name may be an entry name, otherwise why not. The encoding
    // is checked by the index writer, not here.
    static QString EntryNameRefusal(const QString &Name);
    // The same for the data file's name, which the index names on a line of
    // its own beside the index.
    static QString DataFileNameRefusal(const QString &Name);
    // Control characters are never written into an index.
    static bool HasControlCharacter(QStringView Text);
};
