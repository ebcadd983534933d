#pragma once

// What the packing side takes in and what it says of it: the files found to
// pack, and why one was left out or refused.

#include "twzresult.h"

#include <QByteArray>
#include <QList>
#include <QString>

// A file to be packed.
struct TwzPackInput
{
    QByteArray Path; // below the root folder, "/" between components, as on disk
    QString Name;    // the entry name: the same components joined with "\"
    qint64 Size = 0; // as found by the walk
};
// Moved by memory when the list of inputs grows: a walk adds one per file.
Q_DECLARE_TYPEINFO(TwzPackInput, Q_RELOCATABLE_TYPE);

// Why an input, a name or a file was left out or refused.
struct TwzPackNotice
{
    enum class TwzKind {
        Other,
        NotInEncoding, // a name the index's encoding cannot represent
        Unreadable,    // an entry whose bytes cannot be read, left out only with consent
    };
    QString Path; // the file, relative to the root folder, or the file named
    QString Reason;
    TwzKind Kind = TwzKind::Other;
};

// What became of one input or change asked for: Done, or Failed with the
// file or name, why, and the kind of refusal.
struct TwzPackResult : TwzResult
{
    TwzPackNotice::TwzKind Kind = TwzPackNotice::TwzKind::Other;

    static TwzPackResult Refused(const TwzPackNotice &Notice)
    {
        return {{TwzStatus::Failed, Notice.Path, Notice.Reason}, Notice.Kind};
    }
    TwzPackNotice Notice() const { return {Path, Reason, Kind}; }
};
