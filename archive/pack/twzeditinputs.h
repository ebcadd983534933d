#pragma once

#include "twzinputwalker.h"

#include <QList>
#include <QString>
#include <QStringList>

class TwzEditJob;

// Files put into an archive being changed: the files under each path below
// a root folder, named as create names them (after a folder prefix), each
// added as a new entry or replacing the entry a lookup of its name finds.
// The archive's own index and data file are never taken.
class TwzEditInputs
{
public:
    struct TwzOutcome
    {
        QList<TwzPackNotice> Problems; // refused: not there, unsafe, a name refused
        QList<TwzPackNotice> Skipped;  // links and special files the walk leaves out
        QList<qsizetype> Rows;         // the rows added or replaced, in walk order
    };

    // Prefix is an entry folder ("img\\" or empty) the names go into. The
    // files that can be taken are, whatever the others' problems.
    static TwzOutcome Put(TwzEditJob &Job, const QString &Root, const QStringList &Paths,
                          const QString &Prefix = QString());
};
