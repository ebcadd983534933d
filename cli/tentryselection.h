#pragma once

#include "twznamematcher.h"

#include <QString>
#include <QStringList>

// The entries a command takes, chosen on the command line as tar chooses
// members: those matching one of the patterns (every entry when none is
// given), less those matching an exclude pattern. Names match as the
// archive compares them (see TwzNameMatcher). A pattern that matches a
// folder takes what lies below it, so "docs" takes "docs\readme.txt"; an
// exclude pattern matches any run of whole components, so "*.bak" and
// "cache" leave such entries out at any depth.
class TEntrySelection
{
public:
    explicit TEntrySelection(const QStringList &Patterns, const QStringList &Excludes = {});

    bool Selects(const QString &Name);
    // True when every entry is taken.
    bool TakesAll() const { return FAll && FExcludes.isEmpty(); }
    // The patterns that have matched no entry so far, in the order given;
    // an entry left out by an exclude pattern does not count.
    QStringList Unmatched() const { return FMatcher.Unmatched(); }

private:
    bool Included(const QString &Name);
    bool Excluded(const QString &Name) const;

    TwzNameMatcher FMatcher;
    bool FAll;
    QStringList FExcludes; // folded keys
};
