// `cmbtool delete`: removes the entries that match a NAME or PATTERN (as
// extract matches them; a folder takes what lies below it) and saves.

#include "tcommand.h"
#include "tcommandcontext.h"
#include "teditsession.h"
#include "tentryselection.h"

#include <QCommandLineParser>
#include <QCoreApplication>

namespace {

void AddOptions(QCommandLineParser &Parser)
{
    TEditSession::AddOptions(Parser, false);
}

int Run(TCommandContext &Context)
{
    const QCommandLineParser &parser = Context.Parser();
    TEditSession session(parser);
    if (!session.Load())
        return session.Status();
    TwzEditJob &job = session.Job();

    // The patterns are the positional arguments after INDEX.
    TEntrySelection selection(parser.positionalArguments().mid(1));
    QList<qsizetype> rows;
    // The rows are collected in ascending order, as the loop visits them.
    for (qsizetype row = 0; row < job.Count(); ++row) {
        if (selection.Selects(job.Name(row)))
            rows.append(row);
    }
    // Each pattern that matched nothing is reported, but the entries that did match are still
    // deleted.
    const QStringList unmatched = selection.Unmatched();
    for (const QString &pattern : unmatched)
        TCommandContext::Complain(QCoreApplication::translate("cmbtool", "%1: no such entry in %2")
                                      .arg(pattern, session.IndexFile()));
    // When nothing matched, the session refuses and nothing is changed.
    if (rows.isEmpty())
        return session.Refused(QCoreApplication::translate("cmbtool", "nothing to delete"));
    job.Delete(rows);
    // The second argument is true when a pattern matched nothing, so the save ends as a partial
    // failure, as the general help describes for delete.
    return session.Save(false, !unmatched.isEmpty());
}

} // namespace

extern const TCommand DeleteCommand{
    "delete",
    "[--compact] [-q] [-v] INDEX NAME|PATTERN...",
    QT_TRANSLATE_NOOP("cmbtool",
                      "Removes the entries of INDEX that match a NAME or PATTERN (* and ?\n"
                      "are wildcards, case is ignored, a folder takes what is in it). Their\n"
                      "bytes stay in the data file until compact."),
    "INDEX NAME...",
    2,
    -1,
    AddOptions,
    Run};
