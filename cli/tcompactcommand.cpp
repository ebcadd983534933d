// `cmbtool compact`: writes the archive's data file afresh without the
// bytes no entry uses any more.

#include "tcommand.h"
#include "tcommandcontext.h"
#include "teditsession.h"

#include <QCommandLineParser>
#include <QCoreApplication>

namespace {

void AddOptions(QCommandLineParser &Parser)
{
    TEditSession::AddOptions(Parser, true);
}

int Run(TCommandContext &Context)
{
    const QCommandLineParser &parser = Context.Parser();
    TEditSession session(parser);
    // When loading fails, the exit status is whatever the session recorded.
    if (!session.Load())
        return session.Status();
    // The second argument is false because compact takes no patterns that could go unmatched;
    // delete passes true there when some pattern matched nothing.
    return session.Save(true, false);
}

} // namespace

// MinArguments and MaxArguments are both 1, so INDEX is the only positional argument. The -q and
// -v in the synopsis come from TEditSession::AddOptions.
extern const TCommand CompactCommand{
    "compact",
    "[-q] [-v] INDEX",
    QT_TRANSLATE_NOOP("cmbtool",
                      "Writes the data file of INDEX afresh, without the bytes that no\n"
                      "entry uses any more. update, delete and rename do so with --compact;\n"
                      "--drop-unreadable lets it leave out entries past the data file's end."),
    "INDEX",
    1,
    1,
    AddOptions,
    Run};
