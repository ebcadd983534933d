#pragma once

#include "twzwildcard.h"

#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

#include <vector>

// Selects entries by the names given on the command line. Names compare as
// the archive compares them (case folded, whole string); "*" matches any run
// of characters and "?" one character (see TwzWildcard). "\" and "/" are the
// same separator, so `docs/readme.txt` finds the entry `docs\readme.txt`.
class TwzNameMatcher
{
public:
    explicit TwzNameMatcher(const QStringList &Patterns);

    // True when Name matches a pattern; remembers which patterns matched.
    bool Matches(QStringView Name);

    // The patterns that no name has matched so far, in the order given.
    QStringList Unmatched() const;

private:
    QStringList FPatterns;
    QList<bool> FMatched;
    // Key -> patterns without wildcards: one hash lookup per name.
    QHash<QString, QList<qsizetype>> FLiterals;
    // Patterns with wildcards, with their place in FPatterns.
    std::vector<std::pair<TwzWildcard, qsizetype>> FWildcards;
};
