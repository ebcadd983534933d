// `cmbtool update`: adds the files under each PATH (named below DIR as
// create names them) to an archive, or replaces the entry a lookup of that
// name finds, and saves it by appending (see TwzEditJob).

#include "tcommand.h"
#include "tcommandcontext.h"
#include "teditsession.h"
#include "twzeditinputs.h"

#include <QCommandLineParser>
#include <QCoreApplication>

namespace {

void AddOptions(QCommandLineParser &Parser)
{
    TCommandContext::AddInputFolderOption(Parser);
    TEditSession::AddOptions(Parser, false);
}

int Run(TCommandContext &Context)
{
    const QCommandLineParser &parser = Context.Parser();
    TEditSession session(parser);
    if (!session.Load())
        return session.Status();
    TwzEditJob &job = session.Job();

    const QString root = parser.value(QStringLiteral("directory"));
    TwzEditInputs::TwzOutcome outcome =
        TwzEditInputs::Put(job, root, parser.positionalArguments().mid(1));
    for (const TwzPackNotice &notice : outcome.Skipped)
        session.Report(notice);
    const QList<TwzPackNotice> &problems = outcome.Problems;
    if (!problems.isEmpty()) {
        for (const TwzPackNotice &notice : problems)
            session.Report(notice);
        return session.Refused(QString());
    }
    return session.Save(false, !outcome.Skipped.isEmpty());
}

} // namespace

extern const TCommand UpdateCommand{
    "update",
    "[-C DIR] [--compact] [-q] [-v] INDEX PATH...",
    QT_TRANSLATE_NOOP("cmbtool",
                      "Adds the files under each PATH below DIR, named as create names\n"
                      "them, or replaces the entry a lookup of that name finds. The new\n"
                      "bytes are appended to the data file, then the index is replaced at\n"
                      "once, so the old archive stays whole until the new one is."),
    "INDEX PATH...",
    2,
    -1,
    AddOptions,
    Run};
