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
    void AddLiteral(const QString &Key, qsizetype Index);

    QStringList FPatterns;
    QList<bool> FMatched;
    // Key -> patterns without wildcards: one hash lookup per name.
    QHash<QString, QList<qsizetype>> FLiterals;
    // The lengths of those keys. A key is as long as its name (folding
    // keeps each character in its plane), so a name of another length
    // needs no key made: most names, and every folder of each.
    std::vector<bool> FLiteralLengths;
    QString FKey; // the key of the name being matched, reused
    // Patterns with wildcards, with their place in FPatterns.
    std::vector<std::pair<TwzWildcard, qsizetype>> FWildcards;
};
