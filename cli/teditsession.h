#pragma once

#include "twzeditjob.h"

#include <QString>

class QCommandLineParser;

// What update, delete, rename and compact share: the options that change
// how an archive is saved, loading it with the writer lock held (so that
// concurrent commands take turns), the save with progress and stop
// signals, and the report. Each command makes its changes in between.
class TEditSession
{
public:
    // --compact (unless Compacts), --drop-unreadable, --encoding, -q, -v.
    static void AddOptions(QCommandLineParser &Parser, bool Compacts);

    explicit TEditSession(const QCommandLineParser &Parser);

    // Loads the first positional argument; false after the reason has been
    // printed (the exit status is then Status()).
    bool Load();
    TwzEditJob &Job() { return FJob; }
    QString IndexFile() const { return FIndexFile; }
    bool Quiet() const { return FQuiet; }
    bool Verbose() const { return FVerbose; }

    // Prints "cmbtool: PATH: REASON" with the hint that fits its kind.
    void Report(const TwzPackNotice &Notice) const;
    // Saves (compacted when Compact or --compact) and reports; the exit
    // status, SomeFailed instead of Success when Partly.
    int Save(bool Compact, bool Partly);
    // The exit status after Load failed, or after a refusal of a command.
    int Status() const { return FStatus; }
    int Refused(const QString &Text);

private:
    TwzEditJob FJob;
    QString FIndexFile;
    TwzEncoding FEncoding = TwzEncoding::Auto;
    bool FCompact = false;
    bool FDropUnreadable = false;
    bool FQuiet = false;
    bool FVerbose = false;
    bool FEncodingValid = true;
    QString FEncodingText;
    int FStatus = 0;
};
