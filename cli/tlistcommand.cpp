// `cmbtool list`: the entry names, streamed from the index.

#include "tcommand.h"
#include "tcommandcontext.h"
#include "tentryselection.h"
#include "tlistprinter.h"
#include "tstdoutwriter.h"

#include <QCommandLineParser>

namespace {

void AddOptions(QCommandLineParser &Parser)
{
    TCommandContext::AddEncodingOption(Parser);
    Parser.addOption(
        QCommandLineOption({QStringLiteral("l"), QStringLiteral("long")},
                           QStringLiteral("One line per entry: OFFSET<TAB>SIZE<TAB>NAME.")));
    Parser.addOption(
        QCommandLineOption({QStringLiteral("0"), QStringLiteral("null")},
                           QStringLiteral("Raw names (UTF-8), each ended by NUL, for xargs -0.")));
    Parser.addOption(QCommandLineOption(
        QStringLiteral("json"),
        QStringLiteral("One JSON array of {\"name\", \"offset\", \"size\"} objects.")));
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
    for (const auto &[option, chosen] :
         {std::pair{"long", TFormat::Long}, std::pair{"null", TFormat::Null},
          std::pair{"json", TFormat::Json}}) {
        if (parser.isSet(QLatin1String(option))) {
            format = chosen;
            ++formats;
        }
    }
    if (formats > 1)
        return Context.UsageError(QStringLiteral("--long, --null and --json do not go together"));
    TEntrySelection selection(parser.positionalArguments().mid(1));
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
    if (!Context.Load([&] { return TwzCMB::ScanIndex(Context.IndexName(), encoding, visit); })) {
        // What is still buffered is dropped: the index is bad.
        out.Discard();
        return TCommandContext::Trouble;
    }
    printer.Finish();
    const bool written = out.Flush();
    const qint64 unmatched = TCommandContext::ReportUnmatched(selection);
    if (!written) {
        TCommandContext::Complain(QStringLiteral("standard output: %1").arg(out.errorString()));
        return TCommandContext::SomeFailed;
    }
    return unmatched ? TCommandContext::SomeFailed : TCommandContext::Success;
}

} // namespace

extern const TCommand ListCommand{
    "list",
    "[-l | -0 | --json] [--encoding=E] INDEX [PATTERN...]",
    "Lists the entry names of INDEX in index order, one per line (UTF-8),\n"
    "or those that match a PATTERN (as extract matches). Control\n"
    "characters in names are shown escaped, as \\033 or \\t.\n"
    "--long: OFFSET<TAB>SIZE<TAB>NAME. --null: raw names, each ended by\n"
    "NUL. --json: one array of {\"name\", \"offset\", \"size\"}.",
    "INDEX [PATTERN...]",
    1,
    -1,
    AddOptions,
    Run};
