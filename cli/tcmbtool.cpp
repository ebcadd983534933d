#include "tcmbtool.h"

#include "tcreatecommand.h"
#include "tprogressline.h"
#include "tstdoutwriter.h"
#include "twzerrors.h"
#include "twznamematcher.h"
#include "twzregularfile.h"
#include "twzsafepath.h"
#include "twzstopsignals.h"

#include <QCommandLineParser>
#include <QCoreApplication>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <unistd.h>

namespace {

const char GeneralHelp[] =
    "Usage: cmbtool COMMAND [OPTIONS] INDEX [NAME...]\n"
    "\n"
    "Lists, extracts, checks and creates .cmb archives: an index file (.cmb)\n"
    "and the data file it names.\n"
    "\n"
    "Commands:\n"
    "  list    [--long] [--encoding=E] INDEX\n"
    "          The entry names in index order, one per line (UTF-8).\n"
    "          --long: OFFSET<TAB>SIZE<TAB>NAME.\n"
    "  extract [-C DIR] [-k] [-q] [--encoding=E] INDEX [NAME...]\n"
    "          Writes the entries (or those matching a NAME; * and ? are\n"
    "          wildcards, case is ignored) into DIR, creating sub-folders.\n"
    "  cat     [--encoding=E] INDEX NAME\n"
    "          Writes the bytes of the entry NAME to standard output.\n"
    "  verify  [--encoding=E] INDEX\n"
    "          Checks that the data file exists and that every entry lies\n"
    "          within it and has a safe name.\n"
    "  create  [-C DIR] [--data=NAME] [--encoding=cp932|utf-8] [--like=LIKE] [-q]\n"
    "          INDEX [PATH...]\n"
    "          Packs the files below DIR (or the PATHs below it) into INDEX and\n"
    "          its data file, in name order or in the order of the index LIKE.\n"
    "\n"
    "Options:\n"
    "  -h, --help       Shows this help; `cmbtool COMMAND --help` shows a command's.\n"
    "  -v, --version    Shows the version.\n"
    "  --encoding=E     How the index is decoded: auto (default: UTF-8 when the\n"
    "                   whole index is valid UTF-8, otherwise CP932), cp932, utf-8.\n"
    "                   create: how it is written, cp932 (default) or utf-8.\n"
    "\n"
    "Exit status: 0 when everything asked for succeeded, 1 when some entries\n"
    "failed (or verify found problems, or create skipped inputs), 2 for a usage\n"
    "error, an index that cannot be read or an archive create refused.\n";

void PrintOut(const QString &Text)
{
    std::fputs(Text.toUtf8().constData(), stdout);
    std::fflush(stdout);
}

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
    {"list", "Lists the entry names of INDEX in index order.", "INDEX", 1, 1},
    {"extract",
     "Writes the entries of INDEX into DIR (default: the current folder), creating sub-folders.\n"
     "With NAMEs, only the entries whose name matches one of them; * and ? are wildcards,\n"
     "case is ignored, and \\ and / both separate folders.",
     "INDEX [NAME...]", 1, -1},
    {"cat", "Writes the bytes of the entry NAME of INDEX to standard output.", "INDEX NAME", 2, 2},
    {"verify",
     "Checks that the data file of INDEX exists and that every entry lies within it and has a\n"
     "safe name. Problems go to standard error, one per line; a summary to standard output.",
     "INDEX", 1, 1},
    {"create",
     "Writes the index INDEX and its data file from the files below DIR: the PATHs given, or all\n"
     "of DIR. Entry names are the paths below DIR with \\ between folders, in name order.",
     "INDEX [PATH...]", 1, -1},
};

} // namespace

void TCmbTool::Complain(const QString &Text)
{
    const QByteArray line = QStringLiteral("cmbtool: %1\n").arg(Text).toUtf8();
    std::fwrite(line.constData(), 1, static_cast<size_t>(line.size()), stderr);
}

QString TCmbTool::Printable(const QString &Name)
{
    // A name from an archive must not drive the terminal.
    QString text;
    text.reserve(Name.size());
    for (const QChar c : Name) {
        if (c.unicode() < 0x20 || c.unicode() == 0x7F)
            text += QStringLiteral("\\x%1").arg(c.unicode(), 2, 16, QLatin1Char('0'));
        else
            text += c;
    }
    return text;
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
    if (first == QLatin1String("-h") || first == QLatin1String("--help") ||
        first == QLatin1String("help")) {
        std::fputs(GeneralHelp, stdout);
        return Success;
    }
    if (first == QLatin1String("-v") || first == QLatin1String("--version")) {
        PrintOut(QStringLiteral("cmbtool %1\n").arg(QCoreApplication::applicationVersion()));
        return Success;
    }

    const TCommand *command = nullptr;
    for (const TCommand &c : Commands) {
        if (first == QLatin1String(c.Name))
            command = &c;
    }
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
    if (FCommand != QLatin1String("create"))
        parser.addOption(QCommandLineOption(
            QStringLiteral("encoding"),
            QStringLiteral("How the index is decoded: auto (default), cp932 or utf-8."),
            QStringLiteral("E"), QStringLiteral("auto")));
    if (FCommand == QLatin1String("list")) {
        parser.addOption(
            QCommandLineOption({QStringLiteral("l"), QStringLiteral("long")},
                               QStringLiteral("One line per entry: OFFSET<TAB>SIZE<TAB>NAME.")));
    } else if (FCommand == QLatin1String("extract")) {
        parser.addOption(QCommandLineOption({QStringLiteral("C"), QStringLiteral("directory")},
                                            QStringLiteral("Extracts into DIR (it must exist)."),
                                            QStringLiteral("DIR"), QStringLiteral(".")));
        parser.addOption(QCommandLineOption(
            {QStringLiteral("k"), QStringLiteral("keep-old-files")},
            QStringLiteral("Does not replace existing files; each one counts as a failure.")));
        parser.addOption(QCommandLineOption({QStringLiteral("q"), QStringLiteral("quiet")},
                                            QStringLiteral("Prints nothing but errors.")));
    } else if (FCommand == QLatin1String("create")) {
        TCreateCommand::AddOptions(parser);
    }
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
        PrintOut(QStringLiteral("Usage: cmbtool %1 [options] %2")
                     .arg(FCommand, QString::fromUtf8(command->Positional)) +
                 text.mid(text.indexOf(QLatin1Char('\n'))));
        return Success;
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

int TCmbTool::List(const QCommandLineParser &Parser)
{
    TwzEncoding encoding;
    if (!ReadOptions(Parser, encoding))
        return Trouble;
    const bool longList = Parser.isSet(QStringLiteral("long"));
    // The index is walked, not loaded: a million entries need no list in
    // memory, and output starts at once.
    TStdoutWriter out;
    // Names come from the core as UTF-8 bytes (CP932 converted by table):
    // no QString per entry.
    auto visit = [&](const TwzEntryView &Entry) {
        if (longList) {
            out.Append(QByteArray::number(Entry.Offset));
            out.Append('\t');
            out.Append(QByteArray::number(Entry.Size));
            out.Append('\t');
        }
        out.Append(Entry.NameUtf8);
        out.Append('\n');
    };
    if (!LoadWith([&] { return TwzCMB::ScanIndex(FIndexName, encoding, visit); })) {
        // What is still buffered is dropped: the index is bad.
        out.Discard();
        return Trouble;
    }
    if (!out.Flush()) {
        Complain(QStringLiteral("standard output: %1").arg(out.errorString()));
        return SomeFailed;
    }
    return Success;
}

QString TCmbTool::DescribeFailure(const TwzExtraction::TwzResult &Result) const
{
    using TwzStatus = TwzExtraction::TwzStatus;
    switch (Result.Status) {
    case TwzStatus::Written:
    case TwzStatus::Skipped:
    case TwzStatus::Cancelled:
        break;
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
    const bool quiet = Parser.isSet(QStringLiteral("quiet"));

    // The chosen entries in index order, each with its own bytes.
    const QStringList names = Parser.positionalArguments().mid(1);
    TwzNameMatcher matcher(names);
    qint64 totalBytes = 0;
    if (names.isEmpty())
        job.AddAllEntries();
    for (qsizetype i = 0; i < FArchive.Count(); ++i) {
        if (names.isEmpty() || matcher.Matches(FArchive.ItemName(i))) {
            if (!names.isEmpty())
                job.AddEntry(i);
            totalBytes += qMax<qint64>(FArchive.ItemSize(i), 0);
        }
    }

    TProgressLine progress(!quiet && ::isatty(STDERR_FILENO), job.RequestCount(), totalBytes);
    const TwzExtraction::TwzSummary summary = job.Run(
        [&](const TwzExtraction::TwzResult &Result) {
            if (!Result.Ok()) {
                progress.Clear();
                Complain(
                    QStringLiteral("%1: %2").arg(Printable(Result.Name), DescribeFailure(Result)));
            }
        },
        [&](qint64 Entries, qint64 Bytes) {
            progress.Update(Entries, Bytes);
            return TwzStopSignals::Received() == 0;
        });
    qint64 failures = summary.Failed;
    for (const QString &name : matcher.Unmatched()) {
        ++failures;
        progress.Clear();
        Complain(QStringLiteral("%1: no entry of that name in the archive").arg(Printable(name)));
    }
    progress.Finish(summary.Entries, summary.Bytes);
    if (summary.Cancelled && TwzStopSignals::Received())
        return TwzStopSignals::ExitStatus(TwzStopSignals::Received());
    return failures ? SomeFailed : Success;
}

int TCmbTool::Cat(const QCommandLineParser &Parser)
{
    if (!LoadArchive(Parser))
        return Trouble;
    QString name = Parser.positionalArguments().at(1);
    if (FArchive.FindItem(name) < 0 && name.contains(QLatin1Char('/')))
        name.replace(QLatin1Char('/'), QLatin1Char('\\'));

    // The first readable entry of the name, as the window opens it, written
    // to standard output as it is read.
    std::fflush(stdout);
    TwzExtraction job(FArchive);
    const TwzExtraction::TwzResult result = job.CopyTo(
        STDOUT_FILENO, name, [](qint64, qint64) { return TwzStopSignals::Received() == 0; });
    const QString shown = Printable(Parser.positionalArguments().at(1));
    switch (result.Status) {
    case TwzExtraction::TwzStatus::Written:
        return Success;
    case TwzExtraction::TwzStatus::Cancelled:
        return TwzStopSignals::ExitStatus(TwzStopSignals::Received());
    case TwzExtraction::TwzStatus::NotFound:
        Complain(QStringLiteral("%1: no entry of that name in the archive").arg(shown));
        return SomeFailed;
    case TwzExtraction::TwzStatus::WriteError:
        Complain(QStringLiteral("standard output: %1").arg(result.Reason));
        return SomeFailed;
    default:
        Complain(QStringLiteral("%1: cannot read the entry: %2").arg(shown, result.Reason));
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
        TwzRegularFile data;
        QString why;
        if (data.Open(dataFileName, &why))
            dataSize = data.Size();
        else
            problem(QStringLiteral("%1: %2").arg(dataFileName, why));
    }

    const auto items = FArchive.Items();
    for (const TwzCMB::TwzBCDItem &item : items) {
        const QString name = Printable(item.Name);
        const TwzSafePath path = TwzSafePath::FromEntryName(item.Name);
        if (!path.IsSafe())
            problem(QStringLiteral("%1: unsafe name: %2").arg(name, path.Reason()));
        if (item.Offset < 0 || item.Size < 0)
            problem(QStringLiteral("%1: negative offset or size (offset %2, size %3)")
                        .arg(name)
                        .arg(item.Offset)
                        .arg(item.Size));
        else if (dataSize >= 0 && qint64(item.Offset) + item.Size > dataSize)
            problem(QStringLiteral("%1: lies beyond the end of the data file (offset %2, size %3, "
                                   "data file %4 bytes)")
                        .arg(name)
                        .arg(item.Offset)
                        .arg(item.Size)
                        .arg(dataSize));
    }
    PrintOut(QStringLiteral("%1: %2 entries, %3\n")
                 .arg(FIndexName)
                 .arg(items.size())
                 .arg(problems == 0   ? QStringLiteral("no problems")
                      : problems == 1 ? QStringLiteral("1 problem")
                                      : QStringLiteral("%1 problems").arg(problems)));
    return problems ? SomeFailed : Success;
}
