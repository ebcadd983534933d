// `cmbtool cat`: an entry's bytes to standard output.

#include "tcommand.h"
#include "tcommandcontext.h"
#include "twzextraction.h"
#include "twzstopsignals.h"

#include <QCommandLineParser>

#include <cstdio>
#include <unistd.h>

namespace {

void AddOptions(QCommandLineParser &Parser)
{
    TCommandContext::AddEncodingOption(Parser);
}

int Run(TCommandContext &Context)
{
    if (!Context.LoadArchive())
        return TCommandContext::Trouble;
    const TwzCMB &archive = Context.Archive();
    const QString asked = Context.Parser().positionalArguments().at(1);
    QString name = asked;
    if (archive.FindItem(name) < 0 && name.contains(QLatin1Char('/')))
        name.replace(QLatin1Char('/'), QLatin1Char('\\'));

    // The first readable entry of the name, as the window opens it, written
    // to standard output as it is read.
    std::fflush(stdout);
    TwzExtraction job(archive);
    const TwzExtraction::TwzResult result = job.CopyTo(
        STDOUT_FILENO, name, [](qint64, qint64) { return TwzStopSignals::Received() == 0; });
    switch (result.Status) {
    case TwzExtraction::TwzStatus::Written:
        return TCommandContext::Success;
    case TwzExtraction::TwzStatus::Cancelled:
        return TwzStopSignals::ExitStatus(TwzStopSignals::Received());
    case TwzExtraction::TwzStatus::NotFound:
        TCommandContext::Complain(
            QStringLiteral("%1: no entry of that name in the archive").arg(asked));
        return TCommandContext::SomeFailed;
    case TwzExtraction::TwzStatus::WriteError:
        TCommandContext::Complain(QStringLiteral("standard output: %1").arg(result.Reason));
        return TCommandContext::SomeFailed;
    default:
        TCommandContext::Complain(
            QStringLiteral("%1: cannot read the entry: %2").arg(asked, result.Reason));
        return TCommandContext::SomeFailed;
    }
}

} // namespace

extern const TCommand CatCommand{"cat",
                                 "[--encoding=E] INDEX NAME",
                                 "Writes the bytes of the entry NAME of INDEX to standard output.",
                                 "INDEX NAME",
                                 2,
                                 2,
                                 AddOptions,
                                 Run};
