#pragma once

#include <QString>
#include <QStringList>

// The candidate a mistyped word most likely meant, for "did you mean ...?":
// the one fewest edits away (a letter added, dropped, changed or two
// swapped), when that is few enough for the word's length, or the only
// candidate the word begins. Empty when none is close.
class TCloseMatch
{
public:
    static QString Closest(const QString &Word, const QStringList &Candidates);
    // The number of edits between A and B (restricted Damerau-Levenshtein).
    static int Distance(QStringView A, QStringView B);
};
