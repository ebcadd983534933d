#pragma once

#include "twzcmb.h"
#include "twzinputwalker.h"

#include <QList>
#include <QStringList>

// Puts inputs in the order and spelling of an existing index, so that a
// repacked archive lists its entries as the original did.
class TwzLikeOrder
{
public:
    // Inputs (in name order) whose name equals an entry's, compared as the
    // archive compares names, take that entry's place and its spelling; an
    // input of exactly the entry's spelling is preferred among several.
    // The others follow in the order they had. Returns the entries that no
    // input matched, in index order; an entry repeating an earlier name is
    // not counted as missing.
    static QStringList Arrange(QList<TwzPackInput> &Inputs, const TwzCMB &Like);
};
