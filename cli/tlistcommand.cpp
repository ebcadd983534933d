// `cmbtool list`: the entry names, streamed from the index.

#include "tcommand.h"
#include "tcommandcontext.h"
#include "tentryselection.h"
#include "tlistpartsink.h"
#include "tlistprinter.h"
#include "tstdoutwriter.h"
#include "ttreeprinter.h"
#include "twzerrors.h"
#include "twznametree.h"

#include <QCommandLineParser>
#include <QCoreApplication>

namespace {

// Registers the list options; the four format switches and --tree are not made exclusive by the
// parser but are checked against each other in Run.
void AddOptions(QCommandLineParser &Parser)
{
    TCommandContext::AddEncodingOption(Parser);
    Parser.addOption(QCommandLineOption(
        {QStringLiteral("l"), QStringLiteral("long")},
        QCoreApplication::translate("cmbtool", "One line per entry: OFFSET<TAB>SIZE<TAB>NAME.")));
    Parser.addOption(QCommandLineOption(
        {QStringLiteral("0"), QStringLiteral("null")},
        QCoreApplication::translate(
            "cmbtool", "Raw names (UTF-8), each ended by NUL, for xargs -0; with -T, the names "
                       "read are NUL-ended too.")));
    Parser.addOption(QCommandLineOption(
        QStringLiteral("json"),
        QCoreApplication::translate(
            "cmbtool", "One JSON object: {\"version\": 1, \"entries\": [{\"name\", \"offset\", "
                       "\"size\"}...]}.")));
    Parser.addOption(QCommandLineOption(
        {QStringLiteral("v"), QStringLiteral("verbose")},
        QCoreApplication::translate(
            "cmbtool", "The long listing for people: OFFSET and SIZE in columns, then NAME.")));
    Parser.addOption(QCommandLineOption(
        QStringLiteral("tree"),
        QCoreApplication::translate(
            "cmbtool", "The folders as an indented tree, each with the number and bytes of the "
                       "entries under it; sub-folders first, then entries.")));
    TCommandContext::AddFilesFromOptions(Parser, false);
}

// --tree: the whole archive, loaded, as its folder tree.
int RunTree(TCommandContext &Context, int Formats)
{
    // Formats counts how many of --long, --verbose, --null and --json were set, so any single one
    // of them is refused beside --tree.
    if (Formats > 0)
        return Context.UsageError(QCoreApplication::translate(
            "cmbtool", "--tree goes with none of --long, --verbose, --null and --json"));
    QStringList names;
    bool asked = false;
    // ReadNames sets asked when names were given, as PATTERNs or through -T; the tree always
    // covers the whole archive, so any asked list, even an empty one, is a usage error.
    if (!Context.ReadNames(names, asked))
        return TCommandContext::Trouble;
    if (asked)
        return Context.UsageError(
            QCoreApplication::translate("cmbtool", "--tree lists the whole archive and takes no "
                                                   "PATTERN"));
    // Unlike the other formats, the tree needs every entry at once to group them under folders, so
    // the archive is loaded here rather than the index streamed.
    if (!Context.LoadArchive())
        return TCommandContext::Trouble;
    TwzNameTree tree;
    // A failed allocation while building the tree is reported against the index name with status
    // Trouble instead of ending the process.
    try {
        tree.Build(Context.Archive().Entries());
    } catch (const std::bad_alloc &) {
        TCommandContext::Complain(QStringLiteral("%1: %2").arg(
            Context.IndexName(), QCoreApplication::translate("cmbtool", "out of memory")));
        return TCommandContext::Trouble;
    }
    TStdoutWriter out;
    TTreePrinter(out).Print(tree);
    // Write errors show only when flushing; they give SomeFailed rather than Trouble, since the
    // archive itself was read.
    if (!out.Flush()) {
        TCommandContext::Complain(
            QCoreApplication::translate("cmbtool", "standard output: %1").arg(out.errorString()));
        return TCommandContext::SomeFailed;
    }
    return TCommandContext::Success;
}

// Every entry, in a format that prints each alone: the index is walked in
// parts on two threads.
int RunOnTwoThreads(TCommandContext &Context, TwzEncoding Encoding, TListPrinter::TFormat Format)
{
    // Both sinks go to ScanIndex, which walks the index in parts; the result stays in order only
    // because Fits admitted a format whose lines do not depend on earlier entries.
    TListPartSink first(Format), second(Format);
    if (!Context.Load([&] { TwzCMB::ScanIndex(Context.IndexName(), Encoding, first, second); }))
        return TCommandContext::Trouble;
    // The sinks are checked only after the whole scan, and only the first failing sink is
    // reported.
    for (const TListPartSink *sink : {&first, &second}) {
        if (sink->Failed()) {
            TCommandContext::Complain(QCoreApplication::translate("cmbtool", "standard output: %1")
                                          .arg(sink->ErrorString()));
            return TCommandContext::SomeFailed;
        }
    }
    return TCommandContext::Success;
}

int Run(TCommandContext &Context)
{
    const QCommandLineParser &parser = Context.Parser();
    TwzEncoding encoding;
    if (!Context.ReadEncoding(encoding))
        return TCommandContext::Trouble;
    using TFormat = TListPrinter::TFormat;
    TFormat format = TFormat::Names;
    int formats = 0;
    // Each set switch overwrites format and raises formats, so with two set, format holds the
    // later one; for example, -l -0 gives formats 2 and is refused below.
    for (const auto &[option, chosen] :
         {std::pair{"long", TFormat::Long}, std::pair{"verbose", TFormat::Verbose},
          std::pair{"null", TFormat::Null}, std::pair{"json", TFormat::Json}}) {
        if (parser.isSet(QLatin1String(option))) {
            format = chosen;
            ++formats;
        }
    }
    if (formats > 1)
        return Context.UsageError(QCoreApplication::translate(
            "cmbtool", "--long, --verbose, --null and --json do not go together"));
    // --tree is tested after the clash check, so --tree --long --json reports the clash between
    // formats first.
    if (parser.isSet(QStringLiteral("tree")))
        return RunTree(Context, formats);
    QStringList names;
    bool asked = false;
    if (!Context.ReadNames(names, asked))
        return TCommandContext::Trouble;
    TEntrySelection selection(names);
    const bool all = selection.TakesAll();
    // An empty -T list takes nothing, as tar's does.
    const bool none = asked && names.isEmpty();
    // The index is walked, not loaded: a million entries need no list in
    // memory, and output starts at once.
    if (all && !none && TListPartSink::Fits(format))
        return RunOnTwoThreads(Context, encoding, format);
    TStdoutWriter out;
    TListPrinter printer(out, format);
    // Names come from the core as UTF-8 bytes (CP932 converted by table):
    // no QString per entry unless patterns need one.
    auto visit = [&](const TwzEntryView &Entry) {
        // With an empty -T list nothing prints, but the index is still scanned, so a bad index
        // still fails the command.
        if (!none && (all || selection.Selects(Entry.Name())))
            printer.Print(Entry);
    };
    if (!Context.Load([&] { TwzCMB::ScanIndex(Context.IndexName(), encoding, visit); })) {
        // What is still buffered is dropped: the index is bad.
        out.Discard();
        return TCommandContext::Trouble;
    }
    // Finish closes the JSON object even when nothing was printed, so an empty selection still
    // gives valid JSON.
    printer.Finish();
    const bool written = out.Flush();
    // Unmatched patterns are counted before the write error is checked, so they are handled even
    // when standard output failed; a nonzero count alone makes the status SomeFailed.
    const qint64 unmatched = TCommandContext::ReportUnmatched(selection);
    if (!written) {
        TCommandContext::Complain(
            QCoreApplication::translate("cmbtool", "standard output: %1").arg(out.errorString()));
        return TCommandContext::SomeFailed;
    }
    return unmatched ? TCommandContext::SomeFailed : TCommandContext::Success;
}

} // namespace

// QT_TRANSLATE_NOOP only marks the help text for extraction; it is translated where it is shown.
extern const TCommand ListCommand{
    "list",
    "[-l | -v | -0 | --json | --tree] [-T FILE] [--encoding=E] INDEX [PATTERN...]",
    QT_TRANSLATE_NOOP("cmbtool",
                      "Lists the entry names of INDEX in index order, one per line (UTF-8),\n"
                      "or those that match a PATTERN (as extract matches). Control\n"
                      "characters in names are shown escaped, as \\033 or \\t.\n"
                      "--long: OFFSET<TAB>SIZE<TAB>NAME. --verbose: the same in columns.\n"
                      "--null: raw names, each ended by NUL. --json: one object with a\n"
                      "version and the entries (see cmbtool(1)). --tree: the folders,\n"
                      "indented, each with the number and bytes of its entries."),
    "INDEX [PATTERN...]",
    1,
    -1,
    AddOptions,
    Run};
