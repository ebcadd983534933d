// `cmbtool rename`: gives the entry OLD (or every entry below the folder
// OLD) the name NEW and saves.

#include "tcommand.h"
#include "tcommandcontext.h"
#include "teditsession.h"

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
    // "/" separates folders on the command line as "\" does in entry names.
    const QString given = parser.positionalArguments().at(1);
    QString oldName = given;
    QString newName = parser.positionalArguments().at(2);
    oldName.replace(QLatin1Char('/'), QLatin1Char('\\'));
    newName.replace(QLatin1Char('/'), QLatin1Char('\\'));

    // An entry of that name, else the folder of that name with all it holds.
    QList<qsizetype> rows;
    QStringList names;
    if (const qsizetype row = job.Find(oldName); row >= 0) {
        rows.append(row);
        names.append(newName);
    } else {
        QString target = newName;
        while (target.endsWith(QLatin1Char('\\')))
            target.chop(1);
        rows = job.RowsInFolder(oldName);
        // The part of each name below the folder stays as it is.
        const qsizetype depth = oldName.split(QLatin1Char('\\'), Qt::SkipEmptyParts).size();
        const auto below = [depth](const QString &Name) {
            qsizetype seen = 0;
            for (qsizetype i = 0; i < Name.size(); ++i) {
                if ((Name[i] == QLatin1Char('\\') || Name[i] == QLatin1Char('/')) &&
                    ++seen == depth)
                    return Name.mid(i + 1);
            }
            return QString();
        };
        for (const qsizetype i : std::as_const(rows))
            names.append(target + QLatin1Char('\\') + below(job.Name(i)));
    }
    if (rows.isEmpty())
        return session.Refused(QCoreApplication::translate("cmbtool", "%1: no such entry in %2")
                                   .arg(given, session.IndexFile()));
    if (const auto renamed = job.Rename(rows, names); !renamed.Ok()) {
        session.Report(renamed.Notice());
        return session.Refused(QString());
    }
    return session.Save(false, false);
}

} // namespace

extern const TCommand RenameCommand{
    "rename",
    "[--compact] [-q] [-v] INDEX OLD NEW",
    QT_TRANSLATE_NOOP("cmbtool",
                      "Gives the entry OLD of INDEX (or every entry in the folder OLD) the\n"
                      "name NEW."),
    "INDEX OLD NEW",
    3,
    3,
    AddOptions,
    Run};
