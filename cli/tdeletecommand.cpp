#include "tdeletecommand.h"

#include "tcmbtool.h"
#include "teditsession.h"
#include "tentryselection.h"

#include <QCommandLineParser>

void TDeleteCommand::AddOptions(QCommandLineParser &Parser)
{
    TEditSession::AddOptions(Parser, false);
}

int TDeleteCommand::Run(const QCommandLineParser &Parser)
{
    TEditSession session(Parser);
    if (!session.Load())
        return session.Status();
    TwzEditJob &job = session.Job();

    TEntrySelection selection(Parser.positionalArguments().mid(1));
    QList<qsizetype> rows;
    for (qsizetype row = 0; row < job.Count(); ++row) {
        if (selection.Selects(job.Name(row)))
            rows.append(row);
    }
    const QStringList unmatched = selection.Unmatched();
    for (const QString &pattern : unmatched)
        TCmbTool::Complain(
            QStringLiteral("%1: no such entry in %2").arg(pattern, session.IndexFile()));
    if (rows.isEmpty())
        return session.Refused(QStringLiteral("nothing to delete"));
    job.Delete(rows);
    return session.Save(false, !unmatched.isEmpty());
}
