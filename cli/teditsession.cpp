/*
 * Shares the loading, saving and reporting around an archive edit among several commands: the
 * constructor reads the options once, Load reads the index into the edit job, the command then
 * changes Job(), and Save writes it with a progress line and prints the outcome. Stop signals are
 * watched by a TStopOnSignal that lives only for the Load or the Save, and an interruption in
 * either prints that the archive is as it was. FStatus holds the exit status after a failed Load
 * or a Refused call, while Save returns its own status.
 */
#include "teditsession.h"
#include "tstoponsignal.h"

#include "tcommandcontext.h"
#include "tprogressline.h"
#include "tsafetext.h"
#include "tstdoutwriter.h"
#include "twzstopsignals.h"
#include "twzwriterlock.h"

#include <QCommandLineParser>
#include <QCoreApplication>

#include <csignal>
#include <cstdio>
#include <unistd.h>

namespace {

// Returns the exit status for the stop signal that was received, falling back to SIGINT when none
// is recorded, so a cancelled job still ends with an interruption's status.
int Interrupted(const QString &IndexFile)
{
    TCommandContext::Complain(
        QCoreApplication::translate("cmbtool", "%1: interrupted; the archive is as it was")
            .arg(IndexFile));
    return TwzStopSignals::ExitStatus(TwzStopSignals::Received() ? TwzStopSignals::Received()
                                                                 : SIGINT);
}

// Builds every line in one buffer and writes it once; a failed flush is only complained about and
// does not change the exit status, since the archive is already saved.
void PrintChanges(const QList<TwzEditJob::TwzChange> &Changes)
{
    QByteArray text;
    for (const TwzEditJob::TwzChange &change : Changes) {
        switch (change.Kind) {
        case TwzEditJob::TwzChangeKind::Added:
            text += "added " + TSafeText::Escaped(change.Name);
            break;
        case TwzEditJob::TwzChangeKind::Replaced:
            text += "replaced " + TSafeText::Escaped(change.Name);
            break;
        case TwzEditJob::TwzChangeKind::Deleted:
            text += "deleted " + TSafeText::Escaped(change.Name);
            break;
        case TwzEditJob::TwzChangeKind::Renamed:
            text += "renamed " + TSafeText::Escaped(change.OldName) + " -> " +
                    TSafeText::Escaped(change.Name);
            break;
        }
        text += '\n';
    }
    TStdoutWriter out;
    out.Append(text);
    if (!out.Flush())
        TCommandContext::Complain(
            QCoreApplication::translate("cmbtool", "standard output: %1").arg(out.errorString()));
}

} // namespace

// A command that always compacts passes Compacts as true, so --compact is not offered; the
// constructor allows for its absence.
void TEditSession::AddOptions(QCommandLineParser &Parser, bool Compacts)
{
    if (!Compacts)
        Parser.addOption(QCommandLineOption(
            QStringLiteral("compact"),
            QCoreApplication::translate(
                "cmbtool", "Writes a fresh data file without unused bytes instead of appending.")));
    Parser.addOption(QCommandLineOption(
        QStringLiteral("drop-unreadable"),
        QCoreApplication::translate(
            "cmbtool", "Leaves out entries that reach past the end of the data file when the "
                       "data file is written afresh (otherwise they are named and nothing is "
                       "written).")));
    Parser.addOption(QCommandLineOption(
        QStringLiteral("encoding"),
        QCoreApplication::translate(
            "cmbtool", "How the index is decoded: auto (default), cp932 or utf-8. It is written "
                       "back in the same encoding."),
        QStringLiteral("E"), QStringLiteral("auto")));
    Parser.addOption(
        QCommandLineOption({QStringLiteral("q"), QStringLiteral("quiet")},
                           QCoreApplication::translate("cmbtool", "Prints nothing but errors.")));
    Parser.addOption(QCommandLineOption(
        {QStringLiteral("v"), QStringLiteral("verbose")},
        QCoreApplication::translate("cmbtool", "Prints each change on standard output.")));
}

// Needs at least one positional argument, the index file. A bad --encoding is not reported here
// but remembered in FEncodingValid and reported by Load.
TEditSession::TEditSession(const QCommandLineParser &Parser)
    : FIndexFile(Parser.positionalArguments().constFirst())
{
    FEncodingText = Parser.value(QStringLiteral("encoding"));
    FEncodingValid = TCommandContext::ParseEncoding(FEncodingText, FEncoding);
    // QCommandLineParser warns when isSet is asked about an option that was never added;
    // optionNames lists only options given on the command line, so it is checked first.
    FCompact = Parser.optionNames().contains(QStringLiteral("compact")) &&
               Parser.isSet(QStringLiteral("compact"));
    FDropUnreadable = Parser.isSet(QStringLiteral("drop-unreadable"));
    FQuiet = Parser.isSet(QStringLiteral("quiet"));
    FVerbose = Parser.isSet(QStringLiteral("verbose"));
}

// With an empty Text only the "not changed" line is printed; FStatus is also set, so Status()
// gives the same Trouble afterwards.
int TEditSession::Refused(const QString &Text)
{
    if (!Text.isEmpty())
        TCommandContext::Complain(Text);
    TCommandContext::Complain(
        QCoreApplication::translate("cmbtool", "%1: not changed").arg(FIndexFile));
    return FStatus = TCommandContext::Trouble;
}

void TEditSession::Report(const TwzPackNotice &Notice) const
{
    // A notice without a path prints its reason alone; otherwise it is printed as "PATH: REASON".
    QString text = Notice.Path.isEmpty() ? Notice.Reason
                                         : QStringLiteral("%1: %2").arg(Notice.Path, Notice.Reason);
    // The hint depends on the encoding the index is written in: for CP932 it points to making a
    // UTF-8 archive, for any other encoding it only says the name cannot be held.
    if (Notice.Kind == TwzPackNotice::TwzKind::NotInEncoding)
        text += FJob.WriteEncoding() == TwzEncoding::Cp932
                    ? QCoreApplication::translate(
                          "cmbtool", " (this index is CP932; `cmbtool create --encoding=utf-8` "
                                     "makes an archive that holds any name)")
                    : QCoreApplication::translate("cmbtool", " (not a name this index can hold)");
    TCommandContext::Complain(text);
}

bool TEditSession::Load()
{
    // The encoding error is reported here rather than in the constructor, so that it comes out as
    // the command's first complaint.
    if (!FEncodingValid) {
        TCommandContext::Complain(
            QCoreApplication::translate("cmbtool", "unknown encoding '%1' (auto, cp932 or utf-8)")
                .arg(FEncodingText));
        FStatus = TCommandContext::Trouble;
        return false;
    }
    // Runs when the job has to wait for another command's writer lock; the wait is announced
    // unless -q was given.
    FJob.SetLockWaiting([this] {
        if (!FQuiet)
            TCommandContext::Complain(TwzWriterLock::WaitingText(FIndexFile));
    });
    // Scoped to the load, so a stop signal cancels the job even while it is waiting for the lock.
    TStopOnSignal stopOnSignals(FJob);
    const TwzEditJob::TwzStatus status = FJob.Load(FIndexFile, FEncoding, true);
    if (status == TwzEditJob::TwzStatus::Done)
        return true;
    if (status == TwzEditJob::TwzStatus::Cancelled) {
        FStatus = Interrupted(FIndexFile);
        return false;
    }
    // Every problem the job collected is printed before the command fails with Trouble.
    for (const TwzPackNotice &notice : FJob.Problems())
        Report(notice);
    FStatus = TCommandContext::Trouble;
    return false;
}

int TEditSession::Save(bool Compact, bool Partly)
{
    TStopOnSignal stopOnSignals(FJob);
    const bool compact = Compact || FCompact;
    // The save starts the list anew.
    const QList<TwzEditJob::TwzChange> changes = FJob.Changes();
    // An append counts the new entries; a fresh data file all of them.
    qint64 entries = 0, bytes = 0;
    // Totals for the progress line. An append writes only rows with new bytes, a fresh data file
    // writes every row: with 10 entries of which 3 are new, the total is 3 when appending and 10
    // when compacting, and the bytes include KeptBytes only in the second case.
    for (qsizetype row = 0; row < FJob.Count(); ++row)
        entries += compact || FJob.HasNewBytes(row) ? 1 : 0;
    // The progress line is drawn only when standard error is a terminal and -q is not set.
    TProgressLine progress(!FQuiet && ::isatty(STDERR_FILENO), entries,
                           FJob.NewBytes() + (compact ? FJob.KeptBytes() : 0));
    // The totals have been handed to the progress line; from here on, entries and bytes hold the
    // last counts the save reported.
    entries = 0;
    const TwzEditJob::TwzStatus status =
        FJob.Save({compact, FDropUnreadable}, [&](qint64 Entries, qint64 Bytes) {
            entries = Entries;
            bytes = Bytes;
            progress.Update(Entries, Bytes);
        });
    // A save that wrote nothing, or did not finish, leaves no finished progress line behind.
    if (status == TwzEditJob::TwzStatus::Done && (entries > 0 || bytes > 0))
        progress.Finish(entries, bytes);
    else
        progress.Clear();

    switch (status) {
    case TwzEditJob::TwzStatus::Done:
        // A non-empty CompactedBecause gives the reason the job wrote a fresh data file on its
        // own; it is printed unless -q was given.
        if (!FQuiet && !FJob.CompactedBecause().isEmpty())
            TCommandContext::Complain(
                QCoreApplication::translate("cmbtool", "%1: wrote a fresh data file: %2")
                    .arg(FIndexFile, FJob.CompactedBecause()));
        // Entries dropped under --drop-unreadable are named even with -q.
        for (const QString &name : FJob.Dropped())
            TCommandContext::Complain(
                QCoreApplication::translate("cmbtool",
                                            "%1: could not be read; left out (--drop-unreadable)")
                    .arg(name));
        if (FVerbose)
            PrintChanges(changes);
        // Partly lets a command that could not do everything it was asked still save what it did,
        // and exit with SomeFailed.
        return Partly ? TCommandContext::SomeFailed : TCommandContext::Success;
    case TwzEditJob::TwzStatus::Cancelled:
        return Interrupted(FIndexFile);
    case TwzEditJob::TwzStatus::Refused:
    case TwzEditJob::TwzStatus::Failed:
        break;
    }
    // The hint about --drop-unreadable is printed once, after all notices, and only if at least
    // one notice was of the Unreadable kind.
    bool unreadable = false;
    for (const TwzPackNotice &notice : FJob.Problems()) {
        Report(notice);
        unreadable = unreadable || notice.Kind == TwzPackNotice::TwzKind::Unreadable;
    }
    if (unreadable)
        TCommandContext::Complain(
            QCoreApplication::translate("cmbtool", "--drop-unreadable leaves such entries out"));
    TCommandContext::Complain(
        QCoreApplication::translate("cmbtool", "%1: not changed").arg(FIndexFile));
    return TCommandContext::Trouble;
}
