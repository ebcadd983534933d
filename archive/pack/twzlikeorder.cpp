/*
 * Reorders pack inputs to follow an existing index. Inputs are grouped by folded name key, each
 * index entry in turn claims one unclaimed input of its key, and the inputs left unclaimed keep
 * their earlier order after the claimed ones.
 */
#include "twzlikeorder.h"

#include "twznamefold.h"

#include <QHash>

QStringList TwzLikeOrder::Arrange(QList<TwzPackInput> &Inputs, const TwzCMB &Like)
{
    // Key -> the inputs of that key, in their order.
    QHash<QString, QList<qsizetype>> byKey;
    byKey.reserve(Inputs.size());
    for (qsizetype i = 0; i < Inputs.size(); ++i)
        byKey[TwzNameFold::Key(Inputs[i].Name)].append(i);

    QList<bool> taken(Inputs.size(), false);
    QList<TwzPackInput> arranged;
    arranged.reserve(Inputs.size());
    QStringList missing;
    for (qsizetype e = 0; e < Like.Count(); ++e) {
        const QString name = Like.ItemName(e);
        const auto it = byKey.constFind(TwzNameFold::Key(name));
        if (it == byKey.constEnd()) {
            missing.append(name);
            continue;
        }
        qsizetype chosen = -1;
        // The first free input of the key is kept unless a later free one has exactly the entry's
        // spelling, which then wins.
        for (const qsizetype i : it.value()) {
            if (taken[i])
                continue;
            if (chosen < 0)
                chosen = i;
            if (Inputs[i].Name == name) {
                chosen = i;
                break;
            }
        }
        if (chosen < 0)
            continue; // a second entry of a name already placed
        taken[chosen] = true;
        TwzPackInput input = std::move(Inputs[chosen]);
        // The entry's spelling replaces the input's, so the repacked index repeats it.
        input.Name = name;
        arranged.append(std::move(input));
    }
    for (qsizetype i = 0; i < Inputs.size(); ++i) {
        if (!taken[i])
            arranged.append(std::move(Inputs[i]));
    }
    Inputs = std::move(arranged);
    return missing;
}
