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

// OLD is tried as an exact entry first and then as a folder. All clashes are checked before any
// rename, and nothing is saved when a problem arises.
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
    QList<std::pair<qsizetype, QString>> renames;
    // The name as typed is tried before the slash-converted one, so an entry whose name holds '/'
    // is still found.
    qsizetype row = job.Find(given);
    if (row < 0)
        row = job.Find(oldName);
    if (row >= 0) {
        renames.append({row, newName});
    } else {
        // Trailing separators are trimmed and one is put back, so "docs" matches "docs\a" but not
        // "docsx". OLD "docs/" with NEW "old" turns "docs\a.txt" into "old\a.txt".
        QString prefix = oldName;
        while (prefix.endsWith(QLatin1Char('\\')))
            prefix.chop(1);
        QString target = newName;
        while (target.endsWith(QLatin1Char('\\')))
            target.chop(1);
        prefix += QLatin1Char('\\');
        // An empty OLD matches nothing here, which leads to the "no such entry" refusal.
        for (qsizetype i = 0; !oldName.isEmpty() && i < job.Count(); ++i) {
            const QString name = job.Name(i);
            if (name.startsWith(prefix, Qt::CaseInsensitive))
                renames.append({i, target + QLatin1Char('\\') + name.mid(prefix.size())});
        }
    }
    if (renames.isEmpty())
        return session.Refused(QCoreApplication::translate("cmbtool", "%1: no such entry in %2")
                                   .arg(given, session.IndexFile()));

    QList<TwzPackNotice> problems;
    for (const auto &[row, name] : std::as_const(renames)) {
        const qsizetype other = job.Find(name);
        // A hit on the renamed row itself does not count as a clash.
        if (other >= 0 && other != row)
            problems.append({name, QCoreApplication::translate(
                                       "cmbtool", "%1 has an entry of that name already")
                                       .arg(session.IndexFile())});
    }
    for (const auto &[row, name] : std::as_const(renames)) {
        // Renaming stops at the first failure; since Save is then never reached, the index on disk
        // stays unchanged.
        if (!problems.isEmpty())
            break;
        if (const TwzPackResult renamed = job.Rename(row, name); !renamed.Ok())
            problems.append(renamed.Notice());
    }
    if (!problems.isEmpty()) {
        for (const TwzPackNotice &notice : std::as_const(problems))
            session.Report(notice);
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
