#include "tcmbtool.h"

#include "tcompactcommand.h"
#include "tcreatecommand.h"
#include "tdeletecommand.h"
#include "tentryselection.h"
#include "tlistprinter.h"
#include "tprogressline.h"
#include "trenamecommand.h"
#include "tsafetext.h"
#include "tstdoutwriter.h"
#include "tupdatecommand.h"
#include "twzerrors.h"
#include "twzregularfile.h"
#include "twzsafepath.h"
#include "twzstopsignals.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QFileInfo>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <unistd.h>

namespace {

const char GeneralHelp[] =
    "Usage: cmbtool COMMAND [OPTIONS] INDEX [NAME...]\n"
    "\n"
    "Lists, extracts, checks, creates and changes .cmb archives: an index file (.cmb)\n"
    "and the data file it names.\n"
    "\n"
    "Commands:\n"
    "  list    [-l | -0 | --json] [--encoding=E] INDEX [PATTERN...]\n"
    "          The entry names in index order, one per line (UTF-8), or those\n"
    "          that match a PATTERN; control characters shown escaped (\\033).\n"
    "          --long: OFFSET<TAB>SIZE<TAB>NAME. --null: raw names, each ended\n"
    "          by NUL. --json: one array of {\"name\", \"offset\", \"size\"}.\n"
    "  extract [-C DIR] [-k | --skip-old-files] [-q] [-v] [--exclude=PATTERN]\n"
    "          [--strip-components=N] [--encoding=E] INDEX [NAME...]\n"
    "          Writes the entries (or those matching a NAME; * and ? are\n"
    "          wildcards, case is ignored, a folder takes what is in it) into\n"
    "          DIR, creating sub-folders.\n"
    "  cat     [--encoding=E] INDEX NAME\n"
    "          Writes the bytes of the entry NAME to standard output.\n"
    "  verify  [--encoding=E] INDEX\n"
    "          Checks that the data file lies in the index's folder and exists,\n"
    "          and that every entry lies within it and has a safe name.\n"
    "  create  [-C DIR] [--data=NAME] [--encoding=cp932|utf-8] [--like=LIKE] [-q]\n"
    "          INDEX [PATH...]\n"
    "          Packs the files below DIR (or the PATHs below it) into INDEX and\n"
    "          its data file, in name order or in the order of the index LIKE.\n"
    "  update  [-C DIR] [--compact] [-q] [-v] INDEX PATH...\n"
    "          Adds the files under each PATH below DIR, named as create names\n"
    "          them, or replaces the entry of that name. The new bytes are\n"
    "          appended to the data file, then the index is replaced at once.\n"
    "  delete  [--compact] [-q] [-v] INDEX NAME|PATTERN...\n"
    "          Removes the matching entries (a folder takes what is in it).\n"
    "  rename  [--compact] [-q] [-v] INDEX OLD NEW\n"
    "          Renames the entry (or the folder) OLD to NEW.\n"
    "  compact [-q] [-v] INDEX\n"
    "          Writes the data file afresh without bytes no entry uses.\n"
    "          update, delete, rename: --drop-unreadable lets a fresh data file\n"
    "          leave out entries that reach past the old one's end.\n"
    "  help    [COMMAND]\n"
    "          Shows this help, or the help of COMMAND.\n"
    "\n"
    "Options:\n"
    "  -h, --help       Shows this help; `cmbtool COMMAND --help` shows a command's.\n"
    "  -v, --version    Shows the version.\n"
    "  --encoding=E     How the index is decoded: auto (default: UTF-8 when the\n"
    "                   whole index is valid UTF-8, otherwise CP932), cp932, utf-8.\n"
    "                   create: how it is written, cp932 (default) or utf-8.\n"
    "\n"
    "Exit status: 0 when everything asked for succeeded, 1 when some entries\n"
    "failed (or verify found problems, or create or update skipped inputs, or\n"
    "delete found no entry for a pattern, or standard output could not be\n"
    "written), 2 for a usage error, an index that cannot be read or an archive\n"
    "create, update, delete, rename or compact refused (then nothing changed).\n";

} // namespace

bool TCmbTool::ParseEncoding(const QString &Text, TwzEncoding &Encoding)
{
    const QString name = Text.toLower();
    if (name == QLatin1String("auto"))
        Encoding = TwzEncoding::Auto;
    else if (name == QLatin1String("cp932") || name == QLatin1String("shift-jis") ||
             name == QLatin1String("shift_jis") || name == QLatin1String("sjis") ||
             name == QLatin1String("windows-31j"))
        Encoding = TwzEncoding::Cp932;
    else if (name == QLatin1String("utf-8") || name == QLatin1String("utf8"))
        Encoding = TwzEncoding::Utf8;
    else
        return false;
    return true;
}

namespace {

struct TCommand
{
    const char *Name;
    const char *Description;
    const char *Positional; // syntax shown in the usage line
    int MinArguments;
    int MaxArguments; // -1: no limit
};

const TCommand Commands[] = {
    {"list",
     "Lists the entry names of INDEX in index order, or those that match a PATTERN (as extract\n"
     "matches). Control characters in names are shown escaped, as \\033 or \\t.",
     "INDEX [PATTERN...]", 1, -1},
    {"extract",
     "Writes the entries of INDEX into DIR (default: the current folder), creating sub-folders.\n"
     "With NAMEs, only the entries whose name matches one of them; * and ? are wildcards,\n"
     "case is ignored, \\ and / both separate folders, and a folder takes what is in it.",
     "INDEX [NAME...]", 1, -1},
    {"cat", "Writes the bytes of the entry NAME of INDEX to standard output.", "INDEX NAME", 2, 2},
    {"verify",
     "Checks that the data file of INDEX lies in the index's folder and exists, and that every\n"
     "entry lies within it and has a safe name. Problems go to standard error, one per line; a\n"
     "summary to standard output.",
     "INDEX", 1, 1},
    {"create",
     "Writes the index INDEX and its data file from the files below DIR: the PATHs given, or all\n"
     "of DIR. Entry names are the paths below DIR with \\ between folders, in name order.",
     "INDEX [PATH...]", 1, -1},
    {"update",
     "Adds the files under each PATH below DIR to INDEX, named as create names them, or\n"
     "replaces the entry that a lookup of that name finds. The new bytes are appended to the\n"
     "data file and the index is then replaced at once, so the old archive stays whole until\n"
     "the new one is.",
     "INDEX PATH...", 2, -1},
    {"delete",
     "Removes the entries of INDEX that match a NAME or PATTERN (* and ? are wildcards, case is\n"
     "ignored, a folder takes what is in it). Their bytes stay in the data file until compact.",
     "INDEX NAME...", 2, -1},
    {"rename", "Gives the entry OLD of INDEX (or every entry in the folder OLD) the name NEW.",
     "INDEX OLD NEW", 3, 3},
    {"compact",
     "Writes the data file of INDEX afresh, without the bytes that no entry uses any more.",
     "INDEX", 1, 1},
};

const TCommand *FindCommand(const QString &Name)
{
    for (const TCommand &command : Commands) {
        if (Name == QLatin1String(command.Name))
            return &command;
    }
    return nullptr;
}

void AddReadingOptions(QCommandLineParser &Parser, const QString &Command)
{
    Parser.addOption(QCommandLineOption(
        QStringLiteral("encoding"),
        QStringLiteral("How the index is decoded: auto (default), cp932 or utf-8."),
        QStringLiteral("E"), QStringLiteral("auto")));
    if (Command == QLatin1String("list")) {
        Parser.addOption(
            QCommandLineOption({QStringLiteral("l"), QStringLiteral("long")},
                               QStringLiteral("One line per entry: OFFSET<TAB>SIZE<TAB>NAME.")));
        Parser.addOption(QCommandLineOption(
            {QStringLiteral("0"), QStringLiteral("null")},
            QStringLiteral("Raw names (UTF-8), each ended by NUL, for xargs -0.")));
        Parser.addOption(QCommandLineOption(
            QStringLiteral("json"),
            QStringLiteral("One JSON array of {\"name\", \"offset\", \"size\"} objects.")));
    } else if (Command == QLatin1String("extract")) {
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
}

} // namespace

void TCmbTool::Say(const QString &Text)
{
    QByteArray line = TSafeText::Escaped(Text);
    line += '\n';
    std::fwrite(line.constData(), 1, static_cast<size_t>(line.size()), stderr);
}

void TCmbTool::Complain(const QString &Text)
{
    Say(QStringLiteral("cmbtool: ") + Text);
}

int TCmbTool::PrintOut(QByteArrayView Text)
{
    TStdoutWriter out;
    out.Append(Text);
    if (!out.Flush()) {
        Complain(QStringLiteral("standard output: %1").arg(out.errorString()));
        return SomeFailed;
    }
    return Success;
}

int TCmbTool::UsageError(const QString &Text)
{
    Complain(Text);
    const QByteArray hint = FCommand.isEmpty()
                                ? QByteArray("Try 'cmbtool --help' for more information.\n")
                                : QStringLiteral("Try 'cmbtool %1 --help' for more information.\n")
                                      .arg(FCommand)
                                      .toUtf8();
    std::fputs(hint.constData(), stderr);
    return Trouble;
}

int TCmbTool::Run(const QStringList &Arguments)
{
    const QString first = Arguments.value(1);
    if (Arguments.size() < 2)
        return UsageError(QStringLiteral("no command given"));
    const bool askedForHelp = Arguments.size() > 2 && (Arguments[2] == QLatin1String("-h") ||
                                                       Arguments[2] == QLatin1String("--help"));
    if (first == QLatin1String("help") && Arguments.size() > 2 && !askedForHelp) {
        // `cmbtool help COMMAND` is `cmbtool COMMAND --help`.
        if (Arguments.size() > 3)
            return UsageError(QStringLiteral("too many arguments"));
        if (!FindCommand(Arguments[2]))
            return UsageError(QStringLiteral("unknown command '%1'").arg(Arguments[2]));
        return Run({Arguments[0], Arguments[2], QStringLiteral("--help")});
    }
    if (first == QLatin1String("-h") || first == QLatin1String("--help") ||
        first == QLatin1String("help"))
        return PrintOut(GeneralHelp);
    if (first == QLatin1String("-v") || first == QLatin1String("--version"))
        return PrintOut(
            QStringLiteral("cmbtool %1\n").arg(QCoreApplication::applicationVersion()).toUtf8());

    const TCommand *command = FindCommand(first);
    if (!command) {
        if (first.startsWith(QLatin1Char('-')))
            return UsageError(QStringLiteral("unknown option '%1'").arg(first));
        return UsageError(QStringLiteral("unknown command '%1'").arg(first));
    }
    FCommand = first;

    QCommandLineParser parser;
    parser.setApplicationDescription(QString::fromUtf8(command->Description));
    const QCommandLineOption help({QStringLiteral("h"), QStringLiteral("help")},
                                  QStringLiteral("Shows this help."));
    parser.addOption(help);
    if (FCommand == QLatin1String("create"))
        TCreateCommand::AddOptions(parser);
    else if (FCommand == QLatin1String("update"))
        TUpdateCommand::AddOptions(parser);
    else if (FCommand == QLatin1String("delete"))
        TDeleteCommand::AddOptions(parser);
    else if (FCommand == QLatin1String("rename"))
        TRenameCommand::AddOptions(parser);
    else if (FCommand == QLatin1String("compact"))
        TCompactCommand::AddOptions(parser);
    else
        AddReadingOptions(parser, FCommand);
    for (const QString &word : QString::fromUtf8(command->Positional).split(QLatin1Char(' ')))
        parser.addPositionalArgument(word, QString(), word);

    QStringList arguments = Arguments;
    arguments.removeAt(1);
    if (!parser.parse(arguments))
        return UsageError(parser.errorText());
    if (parser.isSet(help)) {
        // The parser's usage line knows neither the command nor a clean
        // program name.
        const QString text = parser.helpText();
        return PrintOut(QStringLiteral("Usage: cmbtool %1 [options] %2")
                            .arg(FCommand, QString::fromUtf8(command->Positional))
                            .toUtf8() +
                        text.mid(text.indexOf(QLatin1Char('\n'))).toUtf8());
    }
    const qsizetype count = parser.positionalArguments().size();
    if (count < command->MinArguments)
        return UsageError(
            QStringLiteral("missing %1")
                .arg(QString::fromUtf8(command->Positional).split(QLatin1Char(' ')).value(count)));
    if (command->MaxArguments >= 0 && count > command->MaxArguments)
        return UsageError(QStringLiteral("too many arguments"));

    if (FCommand == QLatin1String("list"))
        return List(parser);
    if (FCommand == QLatin1String("extract"))
        return Extract(parser);
    if (FCommand == QLatin1String("cat"))
        return Cat(parser);
    if (FCommand == QLatin1String("create"))
        return TCreateCommand().Run(parser);
    if (FCommand == QLatin1String("update"))
        return TUpdateCommand().Run(parser);
    if (FCommand == QLatin1String("delete"))
        return TDeleteCommand().Run(parser);
    if (FCommand == QLatin1String("rename"))
        return TRenameCommand().Run(parser);
    if (FCommand == QLatin1String("compact"))
        return TCompactCommand().Run(parser);
    return Verify(parser);
}

bool TCmbTool::ReadOptions(const QCommandLineParser &Parser, TwzEncoding &Encoding)
{
    if (!ParseEncoding(Parser.value(QStringLiteral("encoding")), Encoding)) {
        UsageError(QStringLiteral("unknown encoding '%1' (auto, cp932 or utf-8)")
                       .arg(Parser.value(QStringLiteral("encoding"))));
        return false;
    }
    FIndexName = Parser.positionalArguments().constFirst();
    return true;
}

bool TCmbTool::LoadWith(const std::function<bool()> &Load)
{
    // The core's message, with the system's reason where there is one.
    auto openFailed = [](const TwzFileOpenError &Error) {
        Complain(Error.Reason().isEmpty()
                     ? Error.Message()
                     : QStringLiteral("%1 (%2)").arg(Error.Message(), Error.Reason()));
    };
    try {
        if (!Load()) {
            openFailed(TwzFileOpenError(FIndexName, QString::fromLocal8Bit(std::strerror(ENOENT))));
            return false;
        }
    } catch (const TwzFileOpenError &e) {
        openFailed(e);
        return false;
    } catch (const TwzOutOfMemoryError &) {
        Complain(QStringLiteral("%1: %2").arg(FIndexName,
                                              QLatin1String(TwzOutOfMemoryError::EnglishText)));
        return false;
    } catch (const TwzError &e) {
        Complain(QStringLiteral("%1: %2").arg(FIndexName, e.Message()));
        return false;
    }
    return true;
}

bool TCmbTool::LoadArchive(const QCommandLineParser &Parser)
{
    TwzEncoding encoding;
    return ReadOptions(Parser, encoding) &&
           LoadWith([&] { return FArchive.LoadIndex(FIndexName, encoding); });
}

qint64 TCmbTool::ReportUnmatched(const TEntrySelection &Selection)
{
    const QStringList unmatched = Selection.Unmatched();
    for (const QString &pattern : unmatched)
        Complain(QStringLiteral("%1: no entry of that name in the archive").arg(pattern));
    return unmatched.size();
}

int TCmbTool::List(const QCommandLineParser &Parser)
{
    TwzEncoding encoding;
    if (!ReadOptions(Parser, encoding))
        return Trouble;
    using TFormat = TListPrinter::TFormat;
    TFormat format = TFormat::Names;
    int formats = 0;
    for (const auto &[option, chosen] :
         {std::pair{"long", TFormat::Long}, std::pair{"null", TFormat::Null},
          std::pair{"json", TFormat::Json}}) {
        if (Parser.isSet(QLatin1String(option))) {
            format = chosen;
            ++formats;
        }
    }
    if (formats > 1)
        return UsageError(QStringLiteral("--long, --null and --json do not go together"));
    TEntrySelection selection(Parser.positionalArguments().mid(1));
    const bool all = selection.TakesAll();
    // The index is walked, not loaded: a million entries need no list in
    // memory, and output starts at once.
    TStdoutWriter out;
    TListPrinter printer(out, format);
    // Names come from the core as UTF-8 bytes (CP932 converted by table):
    // no QString per entry unless patterns need one.
    auto visit = [&](const TwzEntryView &Entry) {
        if (all || selection.Selects(Entry.Name()))
            printer.Print(Entry);
    };
    if (!LoadWith([&] { return TwzCMB::ScanIndex(FIndexName, encoding, visit); })) {
        // What is still buffered is dropped: the index is bad.
        out.Discard();
        return Trouble;
    }
    printer.Finish();
    const bool written = out.Flush();
    const qint64 unmatched = ReportUnmatched(selection);
    if (!written) {
        Complain(QStringLiteral("standard output: %1").arg(out.errorString()));
        return SomeFailed;
    }
    return unmatched ? SomeFailed : Success;
}

QString TCmbTool::DescribeFailure(const TwzExtraction::TwzResult &Result)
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

int TCmbTool::Extract(const QCommandLineParser &Parser)
{
    int strip = 0;
    if (Parser.isSet(QStringLiteral("strip-components"))) {
        bool ok = false;
        strip = Parser.value(QStringLiteral("strip-components")).toInt(&ok);
        if (!ok || strip < 0)
            return UsageError(QStringLiteral("--strip-components needs a number of folders, "
                                             "not '%1'")
                                  .arg(Parser.value(QStringLiteral("strip-components"))));
    }
    if (!LoadArchive(Parser))
        return Trouble;
    const QString folder = Parser.value(QStringLiteral("directory"));
    TwzExtraction job(FArchive);
    QString why;
    if (!job.Open(folder, &why)) {
        Complain(QStringLiteral("%1: %2").arg(folder, why));
        return Trouble;
    }
    job.SetKeepExisting(Parser.isSet(QStringLiteral("keep-old-files")));
    job.SetSkipExisting(Parser.isSet(QStringLiteral("skip-old-files")));
    job.SetStripComponents(strip);
    const bool quiet = Parser.isSet(QStringLiteral("quiet"));
    const bool verbose = Parser.isSet(QStringLiteral("verbose"));

    // The chosen entries in index order, each with its own bytes.
    TEntrySelection selection(Parser.positionalArguments().mid(1),
                              Parser.values(QStringLiteral("exclude")));
    if (selection.TakesAll()) {
        job.AddAllEntries();
    } else {
        for (qsizetype i = 0; i < FArchive.Count(); ++i) {
            if (selection.Selects(FArchive.ItemName(i)))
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
                Complain(QStringLiteral("%1: %2").arg(Result.Name, DescribeFailure(Result)));
            } else if (verbose && Result.Status == TwzExtraction::TwzStatus::Written) {
                Say(Result.Name);
            }
        },
        [&](qint64 Entries, qint64 Bytes) {
            progress.Update(Entries, Bytes);
            return TwzStopSignals::Received() == 0;
        });
    if (!selection.Unmatched().isEmpty())
        progress.Clear();
    const qint64 failures = summary.Failed + ReportUnmatched(selection);
    progress.Finish(summary.Entries, summary.Bytes);
    if (summary.Cancelled && TwzStopSignals::Received())
        return TwzStopSignals::ExitStatus(TwzStopSignals::Received());
    return failures ? SomeFailed : Success;
}

int TCmbTool::Cat(const QCommandLineParser &Parser)
{
    if (!LoadArchive(Parser))
        return Trouble;
    const QString asked = Parser.positionalArguments().at(1);
    QString name = asked;
    if (FArchive.FindItem(name) < 0 && name.contains(QLatin1Char('/')))
        name.replace(QLatin1Char('/'), QLatin1Char('\\'));

    // The first readable entry of the name, as the window opens it, written
    // to standard output as it is read.
    std::fflush(stdout);
    TwzExtraction job(FArchive);
    const TwzExtraction::TwzResult result = job.CopyTo(
        STDOUT_FILENO, name, [](qint64, qint64) { return TwzStopSignals::Received() == 0; });
    switch (result.Status) {
    case TwzExtraction::TwzStatus::Written:
        return Success;
    case TwzExtraction::TwzStatus::Cancelled:
        return TwzStopSignals::ExitStatus(TwzStopSignals::Received());
    case TwzExtraction::TwzStatus::NotFound:
        Complain(QStringLiteral("%1: no entry of that name in the archive").arg(asked));
        return SomeFailed;
    case TwzExtraction::TwzStatus::WriteError:
        Complain(QStringLiteral("standard output: %1").arg(result.Reason));
        return SomeFailed;
    default:
        Complain(QStringLiteral("%1: cannot read the entry: %2").arg(asked, result.Reason));
        return SomeFailed;
    }
}

int TCmbTool::Verify(const QCommandLineParser &Parser)
{
    if (!LoadArchive(Parser))
        return Trouble;
    qint64 problems = 0;
    auto problem = [&](const QString &Text) {
        ++problems;
        Complain(Text);
    };

    qint64 dataSize = -1;
    const QString dataFileName = FArchive.DataFileName();
    if (dataFileName.isEmpty()) {
        problem(QStringLiteral("%1: the index names no data file").arg(FIndexName));
    } else {
        // The data file line follows the index's folder; it must not lead
        // out of it, or reading the archive reads some other file.
        const QString line = dataFileName.mid(QFileInfo(FIndexName).absolutePath().size() + 1);
        const TwzSafePath linePath = TwzSafePath::FromEntryName(line);
        if (!line.isEmpty() && !linePath.IsSafe())
            problem(QStringLiteral("%1: the data file line '%2' leads out of the index's "
                                   "folder: %3")
                        .arg(FIndexName, line, linePath.Reason()));
        TwzRegularFile data;
        QString why;
        if (data.Open(dataFileName, &why))
            dataSize = data.Size();
        else
            problem(QStringLiteral("%1: %2").arg(dataFileName, why));
    }

    const auto items = FArchive.Items();
    for (const TwzCMB::TwzBCDItem &item : items) {
        const TwzSafePath path = TwzSafePath::FromEntryName(item.Name);
        if (!path.IsSafe())
            problem(QStringLiteral("%1: unsafe name: %2").arg(item.Name, path.Reason()));
        if (item.Offset < 0 || item.Size < 0)
            problem(QStringLiteral("%1: negative offset or size (offset %2, size %3)")
                        .arg(item.Name)
                        .arg(item.Offset)
                        .arg(item.Size));
        else if (dataSize >= 0 && qint64(item.Offset) + item.Size > dataSize)
            problem(QStringLiteral("%1: lies beyond the end of the data file (offset %2, size %3, "
                                   "data file %4 bytes)")
                        .arg(item.Name)
                        .arg(item.Offset)
                        .arg(item.Size)
                        .arg(dataSize));
    }
    const int printed =
        PrintOut(QStringLiteral("%1: %2 entries, %3\n")
                     .arg(FIndexName)
                     .arg(items.size())
                     .arg(problems == 0   ? QStringLiteral("no problems")
                          : problems == 1 ? QStringLiteral("1 problem")
                                          : QStringLiteral("%1 problems").arg(problems))
                     .toUtf8());
    return problems || printed != Success ? SomeFailed : Success;
}
