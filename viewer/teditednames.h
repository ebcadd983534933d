#pragma once

#include <QHash>
#include <QString>

class TwzCMB;

// The names edited in place, by entry: the one record both the flat list
// and the folder tree read and change, so that the entry commands use the
// same names whichever view is on. A name edited back to the entry's own is
// no longer an edit.
class TEditedNames
{
public:
    void Clear() { FNames.clear(); }
    bool IsEmpty() const { return FNames.isEmpty(); }
    // The edited name of Entry, or null.
    const QString *Find(qsizetype Entry) const;
    // The name the entry actions use: edited or the entry's.
    QString Caption(const TwzCMB &Archive, qsizetype Entry) const;
    void Set(const TwzCMB &Archive, qsizetype Entry, const QString &Name);

private:
    QHash<qsizetype, QString> FNames;
};
