/*
 * Measures edit distance and picks the nearest candidate word, for "did you mean" hints. Distance
 * fills the restricted Damerau-Levenshtein table row by row, keeping only three rows. Closest
 * strips leading dashes, compares in lower case and keeps the first candidate with the fewest
 * edits within its limit. When none is that close, it falls back to a single candidate whose
 * letters begin with the word.
 */
#include "tclosematch.h"

#include <QList>

#include <algorithm>

int TCloseMatch::Distance(QStringView A, QStringView B)
{
    // Three rows of the table: two back for a swap of neighbours.
    const qsizetype width = B.size() + 1;
    // before holds row i-2, previous row i-1 and current row i; each is one longer than B.
    QList<int> before(width), previous(width), current(width);
    for (qsizetype j = 0; j < width; ++j)
        previous[j] = int(j);
    for (qsizetype i = 1; i <= A.size(); ++i) {
        current[0] = int(i);
        for (qsizetype j = 1; j < width; ++j) {
            const int cost = A[i - 1] == B[j - 1] ? 0 : 1;
            current[j] = std::min({previous[j] + 1, current[j - 1] + 1, previous[j - 1] + cost});
            // A swap of two neighbours, such as "hepl" against "help", costs one edit, taken from
            // two rows back.
            if (i > 1 && j > 1 && A[i - 1] == B[j - 2] && A[i - 2] == B[j - 1])
                current[j] = std::min(current[j], before[j - 2] + 1);
        }
        // Rotating the rows leaves previous as the last finished row, so an empty A returns B's
        // length from row 0.
        std::swap(before, previous);
        std::swap(previous, current);
    }
    return previous[B.size()];
}

QString TCloseMatch::Closest(const QString &Word, const QStringList &Candidates)
{
    // Dashes are not letters a user mistypes: "--jsn" is one edit from
    // "--json", and "-x" must not come close to every short option.
    auto letters = [](const QString &Text) {
        qsizetype dashes = 0;
        while (dashes < Text.size() && Text[dashes] == QLatin1Char('-'))
            ++dashes;
        return QStringView(Text).mid(dashes);
    };
    const QStringView word = letters(Word);
    if (word.size() < 2)
        return QString();
    // Up to four letters allow one edit and longer words two: "--jsno" against "--json" gives word
    // "jsno", distance 1.
    const int allowed = word.size() <= 4 ? 1 : 2;
    QString best;
    // Starting one past the limit admits only close candidates, and the strict comparison keeps
    // the earliest of equal distances.
    int bestDistance = allowed + 1;
    QStringList beginning;
    for (const QString &candidate : Candidates) {
        const QStringView name = letters(candidate);
        const int distance = Distance(word.toString().toLower(), name.toString().toLower());
        if (distance < bestDistance) {
            best = candidate;
            bestDistance = distance;
        }
        if (word.size() >= 3 && name.startsWith(word, Qt::CaseInsensitive))
            beginning.append(candidate);
    }
    // The prefix fallback applies only when no candidate is within the limit and exactly one
    // begins with a word of three or more letters.
    if (best.isEmpty() && beginning.size() == 1)
        return beginning.constFirst();
    return best;
}
