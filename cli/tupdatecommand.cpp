// `cmbtool update`: adds the files under each PATH (named below DIR as
// create names them) to an archive, or replaces the entry a lookup of that
// name finds, and saves it by appending (see TwzEditJob).

#include "tcommand.h"
#include "tcommandcontext.h"
#include "teditsession.h"
#include "twzpackjob.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>

#include <sys/stat.h>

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
    TwzInputWalker walker;
    QString why;
    if (!walker.Open(root, &why))
        return session.Refused(QStringLiteral("%1: %2").arg(root, why));
    // The archive's own files are never taken as inputs.
    struct stat st;
    const QFileInfo index(session.IndexFile());
    if (::stat(QFile::encodeName(index.absolutePath()).constData(), &st) == 0)
        walker.SetOutput(st.st_dev, st.st_ino, QFile::encodeName(index.fileName()),
                         QFile::encodeName(QFileInfo(job.DataFilePath()).fileName()),
                         session.IndexFile());
    QList<TwzPackNotice> problems;
    for (const QString &path : parser.positionalArguments().mid(1)) {
        if (!walker.Add(path, &why))
            problems.append({path, why});
    }
    problems.append(walker.Refused());
    walker.Sort();
    for (const TwzPackNotice &notice : walker.Skipped())
        session.Report(notice);

    // Each name is looked up among the entries as they were, so that two
    // new files whose names differ only in case are both added.
    const QList<TwzPackInput> &inputs = walker.Inputs();
    QList<qsizetype> targets;
    targets.reserve(inputs.size());
    for (const TwzPackInput &input : inputs)
        targets.append(job.Find(input.Name));
    const QByteArray rootBytes = QFile::encodeName(root) + '/';
    for (qsizetype i = 0; i < inputs.size(); ++i) {
        const TwzPackInput &input = inputs[i];
        if (const QString refusal = TwzPackJob::PathRefusal(input.Path); !refusal.isEmpty()) {
            problems.append({QFile::decodeName(input.Path), refusal});
            continue;
        }
        const QString source = QFile::decodeName(rootBytes + input.Path);
        TwzPackNotice refusal;
        if (targets[i] >= 0 ? !job.Replace(targets[i], source, &refusal)
                            : !job.Add(input.Name, source, &refusal))
            problems.append(refusal);
    }
    if (!problems.isEmpty()) {
        for (const TwzPackNotice &notice : problems)
            session.Report(notice);
        return session.Refused(QString());
    }
    return session.Save(false, !walker.Skipped().isEmpty());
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
