/*
 * Sorts each pattern once, either into a literal table keyed by its folded name or into a wildcard
 * list. Matches then tests a name against both and marks every pattern it hits, and Unmatched
 * later reads those marks back in pattern order.
 */
#include "twznamematcher.h"

#include "twznamefold.h"

TwzNameMatcher::TwzNameMatcher(const QStringList &Patterns)
    : FPatterns(Patterns), FMatched(Patterns.size(), false)
{
    for (qsizetype i = 0; i < Patterns.size(); ++i) {
        TwzWildcard pattern(Patterns[i]);
        if (pattern.HasWildcards())
            FWildcards.emplace_back(std::move(pattern), i);
        else
            AddLiteral(TwzNameFold::Key(Patterns[i]), i);
    }
}

void TwzNameMatcher::AddLiteral(const QString &Key, qsizetype Index)
{
    // Patterns that fold to the same key share one list, so one hit marks both "A.txt" and
    // "a.txt".
    FLiterals[Key].append(Index);
    if (FLiteralLengths.size() <= size_t(Key.size()))
        FLiteralLengths.resize(size_t(Key.size()) + 1);
    // A key of length 5 grows the vector to 6 entries, so that index 5 exists.
    FLiteralLengths[size_t(Key.size())] = true;
}

bool TwzNameMatcher::Matches(QStringView Name)
{
    bool matched = false;
    // The name is folded only when some literal key has its length.
    if (size_t(Name.size()) < FLiteralLengths.size() && FLiteralLengths[size_t(Name.size())]) {
        TwzNameFold::KeyInto(Name, FKey);
        if (const auto it = FLiterals.constFind(FKey);
            it != FLiterals.constEnd()) {
            matched = true;
            for (const qsizetype i : it.value())
                FMatched[i] = true;
        }
    }
    for (auto &[pattern, index] : FWildcards) {
        // Once this name is in, only patterns still unmatched need a test.
        if (matched && FMatched[index])
            continue;
        if (pattern.Matches(Name)) {
            matched = true;
            FMatched[index] = true;
        }
    }
    return matched;
}

QStringList TwzNameMatcher::Unmatched() const
{
    QStringList names;
    for (qsizetype i = 0; i < FPatterns.size(); ++i) {
        if (!FMatched[i])
            names.append(FPatterns[i]);
    }
    return names;
}
