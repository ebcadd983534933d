/*
 * Edited names are kept in a hash by entry; Caption falls back to the archive's own name when an
 * entry has no edit.
 */
#include "teditednames.h"

#include "twzcmb.h"

const QString *TEditedNames::Find(qsizetype Entry) const
{
    if (FNames.isEmpty())
        return nullptr;
    const auto Found = FNames.constFind(Entry);
    return Found == FNames.constEnd() ? nullptr : &*Found;
}

QString TEditedNames::Caption(const TwzCMB &Archive, qsizetype Entry) const
{
    const QString *Edited = Find(Entry);
    return Edited ? *Edited : Archive.ItemName(Entry);
}

void TEditedNames::Set(const TwzCMB &Archive, qsizetype Entry, const QString &Name)
{
    // Removing on a match, rather than storing the same name, lets IsEmpty become true again once
    // every edit is undone by hand.
    if (Name == Archive.ItemName(Entry))
        FNames.remove(Entry);
    else
        FNames.insert(Entry, Name);
}
