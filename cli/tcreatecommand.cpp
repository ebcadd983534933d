#include "tcreatecommand.h"

#include "tcmbtool.h"
#include "tprogressline.h"
#include "twzpackjob.h"

#include <QCommandLineParser>

#include <csignal>
#include <cstdio>
#include <unistd.h>

namespace {

// The job a signal stops; set only while one runs.
std::atomic<TwzPackJob *> RunningJob{nullptr};
volatile std::sig_atomic_t CaughtSignal = 0;

extern "C" void StopOnSignal(int Signal)
{
    CaughtSignal = Signal;
    if (TwzPackJob *job = RunningJob.load())
        job->Stop();
}

// Catches the stopping signals for as long as it lives.
class TSignalGuard
{
public:
    explicit TSignalGuard(TwzPackJob &Job)
    {
        RunningJob.store(&Job);
        struct sigaction action = {};
        action.sa_handler = StopOnSignal;
        sigemptyset(&action.sa_mask);
        action.sa_flags = SA_RESTART;
        for (int i = 0; i < Count; ++i)
            ::sigaction(Signals[i], &action, &FOld[i]);
    }
    ~TSignalGuard()
    {
        for (int i = 0; i < Count; ++i)
            ::sigaction(Signals[i], &FOld[i], nullptr);
        RunningJob.store(nullptr);
    }
    TSignalGuard(const TSignalGuard &) = delete;
    TSignalGuard &operator=(const TSignalGuard &) = delete;

private:
    static constexpr int Count = 3;
    static constexpr int Signals[Count] = {SIGINT, SIGTERM, SIGHUP};
    struct sigaction FOld[Count];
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

    TwzPackJob job(settings);
    TSignalGuard stopOnSignals(job);
    TwzPackJob::TwzStatus status = job.Prepare();

    auto report = [](const TwzPackNotice &Notice) {
        QString text =
            QStringLiteral("%1: %2").arg(TCmbTool::Printable(Notice.Path), Notice.Reason);
        if (Notice.Kind == TwzPackNotice::TwzKind::NotInEncoding)
            text += QStringLiteral(" (try --encoding=utf-8)");
        TCmbTool::Complain(text);
    };
    for (const TwzPackNotice &notice : job.Skipped())
        report(notice);
    for (const QString &name : job.Missing())
        TCmbTool::Complain(QStringLiteral("%1: named in %2 but no such file; left out")
                               .arg(TCmbTool::Printable(name), settings.LikeIndex));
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
        TCmbTool::Complain(QStringLiteral("%1: interrupted; nothing written")
                               .arg(TCmbTool::Printable(settings.IndexFile)));
        return 128 + (CaughtSignal ? int(CaughtSignal) : SIGINT);
    case TwzPackJob::TwzStatus::Refused:
    case TwzPackJob::TwzStatus::Failed:
        TCmbTool::Complain(
            QStringLiteral("%1: not written").arg(TCmbTool::Printable(settings.IndexFile)));
        break;
    }
    return TCmbTool::Trouble;
}
