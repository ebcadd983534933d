#include "tcreatecommand.h"

#include "tcmbtool.h"
#include "tprogressline.h"
#include "twzpackjob.h"
#include "twzstopsignals.h"
#include "twzwriterlock.h"

#include <QCommandLineParser>

#include <csignal>
#include <cstdio>
#include <unistd.h>

namespace {

// Lets a stop signal stop the pack job, for as long as it lives.
class TStopOnSignal : public TwzStopSignals::TwzStoppable
{
public:
    explicit TStopOnSignal(TwzPackJob &Job) : FJob(Job)
    {
        TwzStopSignals::SetStoppable(this);
        // A signal that came before counts as well.
        if (TwzStopSignals::Received())
            FJob.Stop();
    }
    ~TStopOnSignal() { TwzStopSignals::SetStoppable(nullptr); }
    TStopOnSignal(const TStopOnSignal &) = delete;
    TStopOnSignal &operator=(const TStopOnSignal &) = delete;

    void Stop() override { FJob.Stop(); }

private:
    TwzPackJob &FJob;
};

} // namespace

void TCreateCommand::AddOptions(QCommandLineParser &Parser)
{
    Parser.addOption(QCommandLineOption(
        {QStringLiteral("C"), QStringLiteral("directory")},
        QStringLiteral("Takes the files from DIR (default: the current folder); entry names are "
                       "their paths below it."),
        QStringLiteral("DIR"), QStringLiteral(".")));
    Parser.addOption(QCommandLineOption(
        QStringLiteral("data"),
        QStringLiteral("Names the data file, beside INDEX (default: INDEX's base name with .bin)."),
        QStringLiteral("NAME")));
    Parser.addOption(QCommandLineOption(
        QStringLiteral("encoding"),
        QStringLiteral("How the index is written: cp932 (default, as Windows programs read it) "
                       "or utf-8."),
        QStringLiteral("E"), QStringLiteral("cp932")));
    Parser.addOption(QCommandLineOption(
        QStringLiteral("like"),
        QStringLiteral("Keeps the order and spelling of the entries of the index LIKE; files it "
                       "does not name follow in name order."),
        QStringLiteral("LIKE")));
    Parser.addOption(QCommandLineOption({QStringLiteral("q"), QStringLiteral("quiet")},
                                        QStringLiteral("Prints nothing but errors.")));
}

int TCreateCommand::Run(const QCommandLineParser &Parser)
{
    TwzPackJob::TwzSettings settings;
    // An index is written in one encoding or the other; "auto" is for reading.
    if (!TCmbTool::ParseEncoding(Parser.value(QStringLiteral("encoding")), settings.Encoding) ||
        settings.Encoding == TwzEncoding::Auto) {
        TCmbTool::Complain(QStringLiteral("unknown encoding '%1' (cp932 or utf-8)")
                               .arg(Parser.value(QStringLiteral("encoding"))));
        std::fputs("Try 'cmbtool create --help' for more information.\n", stderr);
        return TCmbTool::Trouble;
    }
    const QStringList positional = Parser.positionalArguments();
    settings.IndexFile = positional.constFirst();
    settings.Paths = positional.mid(1);
    settings.Root = Parser.value(QStringLiteral("directory"));
    settings.DataFileName = Parser.value(QStringLiteral("data"));
    settings.LikeIndex = Parser.value(QStringLiteral("like"));
    const bool quiet = Parser.isSet(QStringLiteral("quiet"));
    settings.LockWaiting = [&] {
        if (!quiet)
            TCmbTool::Complain(TwzWriterLock::WaitingText(settings.IndexFile));
    };

    TwzPackJob job(settings);
    TStopOnSignal stopOnSignals(job);
    TwzPackJob::TwzStatus status = job.Prepare();

    auto report = [](const TwzPackNotice &Notice) {
        QString text = QStringLiteral("%1: %2").arg(Notice.Path, Notice.Reason);
        if (Notice.Kind == TwzPackNotice::TwzKind::NotInEncoding)
            text += QStringLiteral(" (try --encoding=utf-8)");
        TCmbTool::Complain(text);
    };
    for (const TwzPackNotice &notice : job.Skipped())
        report(notice);
    for (const QString &name : job.Missing())
        TCmbTool::Complain(QStringLiteral("%1: named in %2 but no such file; left out")
                               .arg(name, settings.LikeIndex));
    const qsizetype skippedBefore = job.Skipped().size();

    if (status == TwzPackJob::TwzStatus::Done) {
        TProgressLine progress(!quiet && ::isatty(STDERR_FILENO), job.TotalEntries(),
                               job.TotalBytes());
        qint64 entries = 0, bytes = 0;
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
    }
    for (const TwzPackNotice &notice : job.Problems())
        report(notice);

    switch (status) {
    case TwzPackJob::TwzStatus::Done:
        return job.Skipped().isEmpty() ? TCmbTool::Success : TCmbTool::SomeFailed;
    case TwzPackJob::TwzStatus::Cancelled:
        TCmbTool::Complain(
            QStringLiteral("%1: interrupted; nothing written").arg(settings.IndexFile));
        return TwzStopSignals::ExitStatus(TwzStopSignals::Received() ? TwzStopSignals::Received()
                                                                     : SIGINT);
    case TwzPackJob::TwzStatus::Refused:
    case TwzPackJob::TwzStatus::Failed:
        TCmbTool::Complain(QStringLiteral("%1: not written").arg(settings.IndexFile));
        break;
    }
    return TCmbTool::Trouble;
}
