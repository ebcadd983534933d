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
        FExcludes.append(TwzNameMatcher::Key(pattern));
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

bool TEntrySelection::Excluded(const QString &Name) const
{
    if (FExcludes.isEmpty())
        return false;
    const QString key = TwzNameMatcher::Key(Name);
    const QChar separator = QLatin1Char('\\');
    // Every run of whole components: from the start or a separator, to the
    // end or a later separator.
    for (qsizetype start = 0; start < key.size();) {
        qsizetype end = start;
        while (true) {
            end = key.indexOf(separator, end + 1);
            const QStringView run =
                QStringView(key).mid(start, (end < 0 ? key.size() : end) - start);
            for (const QString &pattern : FExcludes) {
                if (TwzNameMatcher::WildcardMatch(pattern, run))
                    return true;
            }
            if (end < 0)
                break;
        }
        const qsizetype next = key.indexOf(separator, start);
        if (next < 0)
            break;
        start = next + 1;
    }
    return false;
}
