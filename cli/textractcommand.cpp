// `cmbtool extract`: the chosen entries into a folder, by the core's
// extraction job.

#include "tcommand.h"
#include "tcommandcontext.h"
#include "tentryselection.h"
#include "tprogressline.h"
#include "twzentrytexts.h"
#include "twzextraction.h"
#include "twzstopsignals.h"
#include "twzsystemerror.h"

#include "tsafetext.h"
#include "tstdoutwriter.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <cstdio>
#include <sys/stat.h>
#include <unistd.h>

namespace {

void AddOptions(QCommandLineParser &Parser)
{
    TCommandContext::AddEncodingOption(Parser);
    // The default "." extracts into the current folder. With --auto-folder, isSet tells an
    // explicit -C apart from this default.
    Parser.addOption(QCommandLineOption(
        {QStringLiteral("C"), QStringLiteral("directory")},
        QCoreApplication::translate("cmbtool", "Extracts into DIR (it must exist)."),
        QStringLiteral("DIR"), QStringLiteral(".")));
    Parser.addOption(QCommandLineOption(
        {QStringLiteral("k"), QStringLiteral("keep-old-files")},
        QCoreApplication::translate(
            "cmbtool", "Does not replace existing files; each one counts as a failure.")));
    Parser.addOption(QCommandLineOption(
        QStringLiteral("skip-old-files"),
        QCoreApplication::translate("cmbtool",
                                    "Does not replace existing files and says nothing of them.")));
    Parser.addOption(QCommandLineOption(
        QStringLiteral("exclude"),
        QCoreApplication::translate(
            "cmbtool", "Leaves out the entries that match PATTERN, or lie in a folder that "
                       "does, at any depth (may be given more than once)."),
        QStringLiteral("PATTERN")));
    Parser.addOption(QCommandLineOption(
        QStringLiteral("strip-components"),
        QCoreApplication::translate(
            "cmbtool", "Drops the first N folders of each name; a name with no more is "
                       "skipped."),
        QStringLiteral("N")));
    Parser.addOption(
        QCommandLineOption({QStringLiteral("q"), QStringLiteral("quiet")},
                           QCoreApplication::translate("cmbtool", "Prints nothing but errors.")));
    Parser.addOption(QCommandLineOption(
        {QStringLiteral("v"), QStringLiteral("verbose")},
        QCoreApplication::translate("cmbtool", "Prints each entry's name on standard output as it "
                                               "is written (on standard error with -O).")));
    Parser.addOption(QCommandLineOption(
        {QStringLiteral("O"), QStringLiteral("to-stdout")},
        QCoreApplication::translate(
            "cmbtool", "Writes the entries' bytes one after another to standard output instead "
                       "of into files.")));
    Parser.addOption(QCommandLineOption(
        QStringLiteral("auto-folder"),
        QCoreApplication::translate(
            "cmbtool", "Extracts into a new folder named after INDEX (NAME, or NAME (2) ... "
                       "when it exists), made in DIR when -C is given, else beside INDEX.")));
    // Adds -T FILE and --null, through which names can be read from a file.
    TCommandContext::AddFilesFromOptions(Parser, true);
}

// The folder that could not be made, or the file concerned.
QString DescribeFailure(const TwzExtraction::TwzResult &Result)
{
    using TwzStatus = TwzExtraction::TwzStatus;
    // When a folder could not be created, the description names that folder rather than the
    // entry's path.
    return TwzEntryTexts::Describe(
        Result, Result.Status == TwzStatus::FolderNotCreatable ? Result.Folder : Result.Path);
}

// A new folder named after the index in Parent: "NAME", or "NAME (2)" and
// so on when that exists. Empty, with the reason, when none can be made.
QString MakeNamedFolder(const QString &Parent, const QString &Name, QString &Reason)
{
    // mkdir both tests and takes a name in one step, so a folder that appears between tries is
    // simply skipped. If "pack" and "pack (2)" exist, "pack (3)" is made; any error other than
    // EEXIST ends the search with its reason.
    for (int n = 1; n <= 999; ++n) {
        const QString path = Parent + QLatin1Char('/') +
                             (n == 1 ? Name : QStringLiteral("%1 (%2)").arg(Name).arg(n));
        if (::mkdir(QFile::encodeName(path).constData(), 0777) == 0)
            return path;
        if (errno != EEXIST) {
            Reason = QStringLiteral("%1: %2").arg(path, TwzSystemError::Last().Reason());
            return QString();
        }
    }
    Reason = QCoreApplication::translate("cmbtool", "%1/%2: every name up to (999) is taken")
                 .arg(Parent, Name);
    return QString();
}

// Removes Folder and the folders below it that hold nothing; files, and the
// folders that hold them, stay. Links are not followed.
void RemoveEmptyFolders(const QString &Folder)
{
    // Depth first: inner folders are emptied before their parent is tried. rmdir fails on any
    // folder that still holds something, which is what keeps files and their folders; failures are
    // ignored. NoSymLinks keeps links to folders from being entered.
    const QFileInfoList inner = QDir(Folder).entryInfoList(
        QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System | QDir::NoSymLinks);
    for (const QFileInfo &info : inner)
        RemoveEmptyFolders(info.filePath());
    ::rmdir(QFile::encodeName(Folder).constData());
}

// -O: the chosen entries' bytes one after another on standard output, as
// `tar -xO` writes them; names (-v) go to standard error.
int ExtractToStdout(TwzExtraction &Job, const TwzCMB &Archive, const QList<qsizetype> &Chosen,
                    bool Verbose, const TEntrySelection &Selection)
{
    // Output already buffered by stdio has to reach standard output before the entries' bytes are
    // written straight to the descriptor.
    std::fflush(stdout);
    qint64 failures = 0;
    for (const qsizetype index : Chosen) {
        if (Verbose)
            TCommandContext::Say(Archive.ItemName(index));
        const TwzExtraction::TwzResult result = Job.CopyEntryTo(
            STDOUT_FILENO, index, [](qint64, qint64) { return TwzStopSignals::Received() == 0; });
        switch (result.Status) {
        case TwzExtraction::TwzStatus::Written:
            break;
        case TwzExtraction::TwzStatus::Cancelled:
            return TwzStopSignals::ExitStatus(TwzStopSignals::Received());
        case TwzExtraction::TwzStatus::WriteError:
            // The rest would be lost as well.
            TCommandContext::Complain(
                QCoreApplication::translate("cmbtool", "standard output: %1").arg(result.Reason));
            return TCommandContext::SomeFailed;
        // Any other failure concerns only this entry; it is counted and the next entry is copied.
        default:
            TCommandContext::Complain(
                QStringLiteral("%1: %2").arg(result.Name, TwzEntryTexts::Describe(result)));
            ++failures;
        }
    }
    // Patterns that matched no entry count as failures, as in tar.
    failures += TCommandContext::ReportUnmatched(Selection);
    return failures ? TCommandContext::SomeFailed : TCommandContext::Success;
}

int Run(TCommandContext &Context)
{
    const QCommandLineParser &parser = Context.Parser();
    int strip = 0;
    if (parser.isSet(QStringLiteral("strip-components"))) {
        bool ok = false;
        strip = parser.value(QStringLiteral("strip-components")).toInt(&ok);
        // Anything that is not a non-negative integer, such as "-1" or "two", is a usage error.
        if (!ok || strip < 0)
            return Context.UsageError(
                QCoreApplication::translate("cmbtool", "--strip-components needs a number of "
                                                       "folders, not '%1'")
                    .arg(parser.value(QStringLiteral("strip-components"))));
    }
    const bool toStdout = parser.isSet(QStringLiteral("to-stdout"));
    const bool autoFolder = parser.isSet(QStringLiteral("auto-folder"));
    if (toStdout && autoFolder)
        return Context.UsageError(QCoreApplication::translate(
            "cmbtool", "--to-stdout and --auto-folder do not go together"));
    const bool quiet = parser.isSet(QStringLiteral("quiet"));
    const bool verbose = parser.isSet(QStringLiteral("verbose"));
    QStringList names;
    bool asked = false;
    // asked tells whether names were read with -T, which matters when that list turns out to be
    // empty.
    if (!Context.ReadNames(names, asked))
        return TCommandContext::Trouble;
    if (!Context.LoadArchive())
        return TCommandContext::Trouble;
    const TwzCMB &archive = Context.Archive();
    TwzExtraction job(archive);

    // The chosen entries in index order, each with its own bytes. An empty
    // -T list takes nothing, as tar's does.
    TEntrySelection selection(names, parser.values(QStringLiteral("exclude")));
    // A -T list with no names chooses nothing, even though an empty pattern list would otherwise
    // take every entry.
    const bool none = asked && names.isEmpty();
    const bool all = !none && selection.TakesAll();
    QList<qsizetype> chosen;
    // When every entry is taken and files are written, chosen stays empty and the job is given all
    // entries at once through AddAllEntries. The -O path needs the indices themselves: with 3
    // entries and no names, chosen is {0, 1, 2}.
    if (!none && !(all && !toStdout)) {
        for (qsizetype i = 0; i < archive.Count(); ++i) {
            if (all || selection.Selects(archive.ItemName(i)))
                chosen.append(i);
        }
    }
    if (toStdout)
        return ExtractToStdout(job, archive, chosen, verbose, selection);

    QString folder = parser.value(QStringLiteral("directory"));
    QString why;
    if (autoFolder) {
        // The parent is the -C folder when given, otherwise the index's own folder; the name drops
        // the last suffix, so "/d/pack.idx" gives "/d/pack", then "/d/pack (2)".
        folder = MakeNamedFolder(parser.isSet(QStringLiteral("directory"))
                                     ? folder
                                     : QFileInfo(Context.IndexName()).path(),
                                 QFileInfo(Context.IndexName()).completeBaseName(), why);
        if (folder.isEmpty()) {
            TCommandContext::Complain(why);
            return TCommandContext::Trouble;
        }
    }
    try {
        // Failing to open the target folder ends the command before anything is written.
        job.Open(folder);
    } catch (const TwzFolderOpenError &e) {
        TCommandContext::Complain(QStringLiteral("%1: %2").arg(folder, e.Reason()));
        return TCommandContext::Trouble;
    }
    job.SetKeepExisting(parser.isSet(QStringLiteral("keep-old-files")));
    job.SetSkipExisting(parser.isSet(QStringLiteral("skip-old-files")));
    job.SetStripComponents(strip);
    job.SetNamesOfFailuresOnly(!verbose);
    if (all)
        job.AddAllEntries();
    for (const qsizetype index : chosen)
        job.AddEntry(index);

    // Names go to standard output as tar's do: at once on a terminal, in
    // large writes into a pipe. They would run through a progress line.
    TStdoutWriter out;
    // Flushing after each name keeps a terminal up to date; in a pipe the names are collected and
    // written in large pieces.
    const bool flushEach = verbose && ::isatty(STDOUT_FILENO);
    TProgressLine progress(!quiet && !verbose && ::isatty(STDERR_FILENO), job.RequestCount(),
                           job.RequestedBytes());
    qint64 written = 0;
    const TwzExtraction::TwzSummary summary = job.Run(
        [&](const TwzExtraction::TwzResult &Result) {
            // The progress line is cleared and pending names are flushed first, so the complaint
            // appears on a clean line and after the names written before it.
            if (!Result.Ok()) {
                progress.Clear();
                out.Flush();
                TCommandContext::Complain(
                    QStringLiteral("%1: %2").arg(Result.Name, DescribeFailure(Result)));
                return;
            }
            // A result that is Ok but not Written, such as an existing file that was kept, is not
            // counted and its name is not printed.
            if (Result.Status != TwzExtraction::TwzStatus::Written)
                return;
            ++written;
            if (verbose) {
                out.Append(TSafeText::Escaped(Result.Name));
                out.Append('\n');
                if (flushEach)
                    out.Flush();
            }
        },
        [&](qint64 Entries, qint64 Bytes) {
            progress.Update(Entries, Bytes);
            // Returning false cancels the job once a stop signal has been received.
            return TwzStopSignals::Received() == 0;
        });
    // Clears the progress line so that the unmatched patterns reported next are not printed over
    // it.
    if (!selection.Unmatched().isEmpty())
        progress.Clear();
    qint64 failures = summary.Failed + TCommandContext::ReportUnmatched(selection);
    // Leaves the final counts on the progress line.
    progress.Finish(summary.Entries, summary.Bytes);
    if (!out.Flush()) {
        TCommandContext::Complain(
            QCoreApplication::translate("cmbtool", "standard output: %1").arg(out.errorString()));
        ++failures;
    }
    // A folder made for this run that got nothing (every entry failed, or
    // none was chosen) is not left behind, nor the folders made in it.
    if (autoFolder && written == 0)
        RemoveEmptyFolders(folder);
    // A run cancelled by a signal exits with that signal's status; any other cancellation falls
    // through to the failure count.
    if (summary.Cancelled && TwzStopSignals::Received())
        return TwzStopSignals::ExitStatus(TwzStopSignals::Received());
    return failures ? TCommandContext::SomeFailed : TCommandContext::Success;
}

} // namespace

// The command table's record for extract: its name, usage line, help text and positional
// arguments, with the two functions above. QT_TRANSLATE_NOOP marks the help text for translation
// without translating it here.
extern const TCommand ExtractCommand{
    "extract",
    "[-C DIR | --auto-folder | -O] [-k | --skip-old-files] [-q] [-v]\n"
    "[--exclude=PATTERN] [--strip-components=N] [-T FILE [--null]]\n"
    "[--encoding=E] INDEX [NAME...]",
    QT_TRANSLATE_NOOP("cmbtool",
                      "Writes the entries of INDEX into DIR (default: the current folder),\n"
                      "creating sub-folders. With NAMEs, only the entries whose name\n"
                      "matches one of them; * and ? are wildcards, case is ignored, \\ and\n"
                      "/ both separate folders, and a folder takes what is in it."),
    "INDEX [NAME...]",
    1,
    -1,
    AddOptions,
    Run};
