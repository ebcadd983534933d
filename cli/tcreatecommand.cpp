// `cmbtool create`: packs files into an archive with the core's pack job,
// showing progress on a terminal. SIGINT, SIGTERM and SIGHUP stop the job,
// which then leaves nothing behind; the exit status is 128 plus the signal.

#include "tcommand.h"
#include "tcommandcontext.h"
#include "tprogressline.h"
#include "tstoponsignal.h"
#include "twzpackjob.h"
#include "twzstopsignals.h"
#include "twzwriterlock.h"

#include <QCommandLineParser>
#include <QCoreApplication>

#include <csignal>
#include <cstdio>
#include <unistd.h>

namespace {

void AddOptions(QCommandLineParser &Parser)
{
    TCommandContext::AddInputFolderOption(Parser);
    Parser.addOption(QCommandLineOption(
        QStringLiteral("data"),
        QCoreApplication::translate(
            "cmbtool", "Names the data file, beside INDEX (default: INDEX's base name with .bin)."),
        QStringLiteral("NAME")));
    // create has its own --encoding option, with cp932 as the default, instead of the reading
    // option whose default is auto.
    Parser.addOption(QCommandLineOption(
        QStringLiteral("encoding"),
        QCoreApplication::translate(
            "cmbtool", "How the index is written: cp932 (default, as Windows programs read it) "
                       "or utf-8."),
        QStringLiteral("E"), QStringLiteral("cp932")));
    Parser.addOption(QCommandLineOption(
        QStringLiteral("like"),
        QCoreApplication::translate(
            "cmbtool", "Keeps the order and spelling of the entries of the index LIKE; files it "
                       "does not name follow in name order."),
        QStringLiteral("LIKE")));
    Parser.addOption(
        QCommandLineOption({QStringLiteral("q"), QStringLiteral("quiet")},
                           QCoreApplication::translate("cmbtool", "Prints nothing but errors.")));
}

int Run(TCommandContext &Context)
{
    const QCommandLineParser &parser = Context.Parser();
    TwzPackJob::TwzSettings settings;
    // An index is written in one encoding or the other; "auto" is for reading.
    if (!TCommandContext::ParseEncoding(parser.value(QStringLiteral("encoding")),
                                        settings.Encoding) ||
        settings.Encoding == TwzEncoding::Auto) {
        return Context.UsageError(
            QCoreApplication::translate("cmbtool", "unknown encoding '%1' (cp932 or utf-8)")
                .arg(parser.value(QStringLiteral("encoding"))));
    }
    const QStringList positional = parser.positionalArguments();
    // constFirst() cannot fail, because MinArguments of 1 means RunCommand has already made sure
    // INDEX is there.
    settings.IndexFile = positional.constFirst();
    // With no PATHs the list is empty, which the summary describes as packing all of DIR.
    settings.Paths = positional.mid(1);
    settings.Root = parser.value(QStringLiteral("directory"));
    settings.DataFileName = parser.value(QStringLiteral("data"));
    settings.LikeIndex = parser.value(QStringLiteral("like"));
    const bool quiet = parser.isSet(QStringLiteral("quiet"));
    // The lambda captures quiet and settings by reference. The job is declared after both, so it
    // is destroyed first and cannot call the lambda once they are gone.
    settings.LockWaiting = [&] {
        if (!quiet)
            TCommandContext::Complain(TwzWriterLock::WaitingText(settings.IndexFile));
    };

    TwzPackJob job(settings);
    // Tied to the job for the rest of Run, so a signal can stop both Prepare and Run.
    TStopOnSignal stopOnSignals(job);
    TwzPackJob::TwzStatus status = job.Prepare();

    // When a name cannot be written in the chosen encoding, the message suggests utf-8.
    auto report = [](const TwzPackNotice &Notice) {
        QString text = QStringLiteral("%1: %2").arg(Notice.Path, Notice.Reason);
        if (Notice.Kind == TwzPackNotice::TwzKind::NotInEncoding)
            text += QCoreApplication::translate("cmbtool", " (try --encoding=utf-8)");
        TCommandContext::Complain(text);
    };
    // Skips and missing names found while preparing are reported before any progress line appears.
    for (const TwzPackNotice &notice : job.Skipped())
        report(notice);
    for (const QString &name : job.Missing())
        TCommandContext::Complain(
            QCoreApplication::translate("cmbtool", "%1: named in %2 but no such file; left out")
                .arg(name, settings.LikeIndex));
    // Remembers how many skips have been reported already. After Run, only the new ones are
    // printed: with 2 skipped while preparing and 3 in all afterwards, only the one at index 2 is
    // printed.
    const qsizetype skippedBefore = job.Skipped().size();

    if (status == TwzPackJob::TwzStatus::Done) {
        // Progress is drawn only when -q is not given and stderr is a terminal.
        TProgressLine progress(!quiet && ::isatty(STDERR_FILENO), job.TotalEntries(),
                               job.TotalBytes());
        qint64 entries = 0, bytes = 0;
        // The callback keeps the last counts, so Finish can show the final totals.
        status = job.Run([&](qint64 Entries, qint64 Bytes) {
            entries = Entries;
            bytes = Bytes;
            progress.Update(Entries, Bytes);
        });
        if (status == TwzPackJob::TwzStatus::Done)
            progress.Finish(entries, bytes);
        else
            progress.Clear();
        for (qsizetype i = skippedBefore; i < job.Skipped().size(); ++i)
            report(job.Skipped()[i]);
        for (const TwzPackNotice &notice : job.Changed())
            report(notice);
    }
    // Problems are reported whatever the status, including when Prepare did not succeed.
    for (const TwzPackNotice &notice : job.Problems())
        report(notice);

    switch (status) {
    case TwzPackJob::TwzStatus::Done:
        // The summary counts every skip, those found while preparing and those found during the
        // run, and picks the singular or plural message.
        if (const qsizetype skipped = job.Skipped().size())
            TCommandContext::Complain(
                skipped == 1 ? QCoreApplication::translate(
                                   "cmbtool", "%1: written without the file skipped above")
                                   .arg(settings.IndexFile)
                             : QCoreApplication::translate(
                                   "cmbtool", "%1: written without the %2 files skipped above")
                                   .arg(settings.IndexFile, QString::number(skipped)));
        // The index was written, but a skipped or changed input still makes the exit status
        // SomeFailed (1).
        return job.Skipped().isEmpty() && job.Changed().isEmpty() ? TCommandContext::Success
                                                                  : TCommandContext::SomeFailed;
    case TwzPackJob::TwzStatus::Cancelled:
        TCommandContext::Complain(
            QCoreApplication::translate("cmbtool", "%1: interrupted; nothing written")
                .arg(settings.IndexFile));
        // The exit status is 128 plus the signal received, or 128 plus SIGINT when no signal was
        // recorded.
        return TwzStopSignals::ExitStatus(TwzStopSignals::Received() ? TwzStopSignals::Received()
                                                                     : SIGINT);
    // Refused and Failed both end with Trouble (2).
    case TwzPackJob::TwzStatus::Refused:
    case TwzPackJob::TwzStatus::Failed:
        TCommandContext::Complain(
            QCoreApplication::translate("cmbtool", "%1: not written").arg(settings.IndexFile));
        break;
    }
    return TCommandContext::Trouble;
}

} // namespace

extern const TCommand CreateCommand{
    "create",
    "[-C DIR] [--data=NAME] [--encoding=cp932|utf-8] [--like=LIKE] [-q]\n"
    "INDEX [PATH...]",
    QT_TRANSLATE_NOOP("cmbtool",
                      "Writes the index INDEX and its data file from the files below DIR:\n"
                      "the PATHs given, or all of DIR. Entry names are the paths below DIR\n"
                      "with \\ between folders, in name order, or in the order of the index\n"
                      "LIKE."),
    "INDEX [PATH...]",
    1,
    -1,
    AddOptions,
    Run};
