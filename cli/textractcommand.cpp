// `cmbtool extract`: the chosen entries into a folder, by the core's
// extraction job.

#include "tcommand.h"
#include "tcommandcontext.h"
#include "tentryselection.h"
#include "tprogressline.h"
#include "twzextraction.h"
#include "twzstopsignals.h"

#include <QCommandLineParser>

#include <unistd.h>

namespace {

void AddOptions(QCommandLineParser &Parser)
{
    TCommandContext::AddEncodingOption(Parser);
    Parser.addOption(QCommandLineOption({QStringLiteral("C"), QStringLiteral("directory")},
                                        QStringLiteral("Extracts into DIR (it must exist)."),
                                        QStringLiteral("DIR"), QStringLiteral(".")));
    Parser.addOption(QCommandLineOption(
        {QStringLiteral("k"), QStringLiteral("keep-old-files")},
        QStringLiteral("Does not replace existing files; each one counts as a failure.")));
    Parser.addOption(QCommandLineOption(
        QStringLiteral("skip-old-files"),
        QStringLiteral("Does not replace existing files and says nothing of them.")));
    Parser.addOption(QCommandLineOption(
        QStringLiteral("exclude"),
        QStringLiteral("Leaves out the entries that match PATTERN, or lie in a folder that "
                       "does, at any depth (may be given more than once)."),
        QStringLiteral("PATTERN")));
    Parser.addOption(QCommandLineOption(
        QStringLiteral("strip-components"),
        QStringLiteral("Drops the first N folders of each name; a name with no more is "
                       "skipped."),
        QStringLiteral("N")));
    Parser.addOption(QCommandLineOption({QStringLiteral("q"), QStringLiteral("quiet")},
                                        QStringLiteral("Prints nothing but errors.")));
    Parser.addOption(
        QCommandLineOption({QStringLiteral("v"), QStringLiteral("verbose")},
                           QStringLiteral("Prints each entry's name on standard error as it "
                                          "is written.")));
}

QString DescribeFailure(const TwzExtraction::TwzResult &Result)
{
    using TwzStatus = TwzExtraction::TwzStatus;
    switch (Result.Status) {
    case TwzStatus::Written:
    case TwzStatus::Skipped:
        break;
    case TwzStatus::Cancelled:
        return QStringLiteral("interrupted; not written");
    case TwzStatus::UnsafeName:
        return QStringLiteral("refused: %1").arg(Result.Reason);
    case TwzStatus::FolderNotCreatable:
        return QStringLiteral("cannot create folder %1 (%2)").arg(Result.Folder, Result.Reason);
    case TwzStatus::FileNotCreatable:
        return QStringLiteral("cannot create %1: %2").arg(Result.Path, Result.Reason);
    case TwzStatus::Exists:
        return QStringLiteral("%1 exists, not replaced").arg(Result.Path);
    case TwzStatus::EntryUnreadable:
        return QStringLiteral("cannot read the entry: %1").arg(Result.Reason);
    case TwzStatus::WriteError:
        return QStringLiteral("cannot write %1: %2").arg(Result.Path, Result.Reason);
    case TwzStatus::NotFound:
        return QStringLiteral("no entry of that name in the archive");
    }
    return Result.Reason;
}

int Run(TCommandContext &Context)
{
    const QCommandLineParser &parser = Context.Parser();
    int strip = 0;
    if (parser.isSet(QStringLiteral("strip-components"))) {
        bool ok = false;
        strip = parser.value(QStringLiteral("strip-components")).toInt(&ok);
        if (!ok || strip < 0)
            return Context.UsageError(QStringLiteral("--strip-components needs a number of "
                                                     "folders, not '%1'")
                                          .arg(parser.value(QStringLiteral("strip-components"))));
    }
    if (!Context.LoadArchive())
        return TCommandContext::Trouble;
    const TwzCMB &archive = Context.Archive();
    const QString folder = parser.value(QStringLiteral("directory"));
    TwzExtraction job(archive);
    QString why;
    if (!job.Open(folder, &why)) {
        TCommandContext::Complain(QStringLiteral("%1: %2").arg(folder, why));
        return TCommandContext::Trouble;
    }
    job.SetKeepExisting(parser.isSet(QStringLiteral("keep-old-files")));
    job.SetSkipExisting(parser.isSet(QStringLiteral("skip-old-files")));
    job.SetStripComponents(strip);
    const bool quiet = parser.isSet(QStringLiteral("quiet"));
    const bool verbose = parser.isSet(QStringLiteral("verbose"));

    // The chosen entries in index order, each with its own bytes.
    TEntrySelection selection(parser.positionalArguments().mid(1),
                              parser.values(QStringLiteral("exclude")));
    if (selection.TakesAll()) {
        job.AddAllEntries();
    } else {
        for (qsizetype i = 0; i < archive.Count(); ++i) {
            if (selection.Selects(archive.ItemName(i)))
                job.AddEntry(i);
        }
    }

    // The names printed with -v would run through a progress line.
    TProgressLine progress(!quiet && !verbose && ::isatty(STDERR_FILENO), job.RequestCount(),
                           job.RequestedBytes());
    const TwzExtraction::TwzSummary summary = job.Run(
        [&](const TwzExtraction::TwzResult &Result) {
            if (!Result.Ok()) {
                progress.Clear();
                TCommandContext::Complain(
                    QStringLiteral("%1: %2").arg(Result.Name, DescribeFailure(Result)));
            } else if (verbose && Result.Status == TwzExtraction::TwzStatus::Written) {
                TCommandContext::Say(Result.Name);
            }
        },
        [&](qint64 Entries, qint64 Bytes) {
            progress.Update(Entries, Bytes);
            return TwzStopSignals::Received() == 0;
        });
    if (!selection.Unmatched().isEmpty())
        progress.Clear();
    const qint64 failures = summary.Failed + TCommandContext::ReportUnmatched(selection);
    progress.Finish(summary.Entries, summary.Bytes);
    if (summary.Cancelled && TwzStopSignals::Received())
        return TwzStopSignals::ExitStatus(TwzStopSignals::Received());
    return failures ? TCommandContext::SomeFailed : TCommandContext::Success;
}

} // namespace

extern const TCommand ExtractCommand{
    "extract",
    "[-C DIR] [-k | --skip-old-files] [-q] [-v] [--exclude=PATTERN]\n"
    "[--strip-components=N] [--encoding=E] INDEX [NAME...]",
    "Writes the entries of INDEX into DIR (default: the current folder),\n"
    "creating sub-folders. With NAMEs, only the entries whose name\n"
    "matches one of them; * and ? are wildcards, case is ignored, \\ and\n"
    "/ both separate folders, and a folder takes what is in it.",
    "INDEX [NAME...]",
    1,
    -1,
    AddOptions,
    Run};
