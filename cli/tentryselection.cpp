#include "tentryselection.h"

namespace {

bool IsSeparator(QChar C)
{
    return C == QLatin1Char('\\') || C == QLatin1Char('/');
}

} // namespace

TEntrySelection::TEntrySelection(const QStringList &Patterns, const QStringList &Excludes)
    : FMatcher(Patterns), FAll(Patterns.isEmpty())
{
    for (const QString &pattern : Excludes)
        FExcludes.emplace_back(pattern);
}

bool TEntrySelection::Selects(const QString &Name)
{
    // Excluded first: a pattern that only matched excluded entries took
    // nothing, and is reported as unmatched, as tar reports it.
    return !Excluded(Name) && Included(Name);
}

bool TEntrySelection::Included(const QString &Name)
{
    if (FAll)
        return true;
    // The name itself, then each folder it lies in. Every one is tried, so
    // that each pattern that matches is marked as used.
    bool included = FMatcher.Matches(Name);
    for (qsizetype i = 1; i < Name.size(); ++i) {
        if (IsSeparator(Name[i]) && FMatcher.Matches(QString::fromRawData(Name.constData(), i)))
            included = true;
    }
    return included;
}

bool TEntrySelection::Excluded(const QString &Name)
{
    if (FExcludes.empty())
        return false;
    // Every run of whole components: from the start or a separator, to the
    // end or a later separator.
    const qsizetype size = Name.size();
    for (qsizetype start = 0; start < size;) {
        for (qsizetype end = start + 1; end <= size; ++end) {
            if (end < size && !IsSeparator(Name[end]))
                continue;
            const QStringView run = QStringView(Name).mid(start, end - start);
            for (TwzWildcard &pattern : FExcludes) {
                if (pattern.Matches(run))
                    return true;
            }
        }
        qsizetype next = start;
        while (next < size && !IsSeparator(Name[next]))
            ++next;
        start = next + 1;
    }
    return false;
}
