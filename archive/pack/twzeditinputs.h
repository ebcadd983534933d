#pragma once

#include "twzinputwalker.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <atomic>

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
        bool Stopped = false;          // stopped: nothing was put, the job is as it was
    };

    // How far a Put on another thread has got, and how to stop it: the
    // files the walk has found, then, once their number is known, how many
    // have been put.
    struct TwzProgress
    {
        std::atomic<qint64> Found{0};
        std::atomic<qint64> Count{-1}; // the files to put; -1 while walking
        std::atomic<qint64> Put{0};
        std::atomic<bool> Stop{false};
    };

    // Prefix is an entry folder ("img\\" or empty) the names go into. The
    // files that can be taken are, whatever the others' problems.
    static TwzOutcome Put(TwzEditJob &Job, const QString &Root, const QStringList &Paths,
                          const QString &Prefix = QString(), TwzProgress *Progress = nullptr);
};
