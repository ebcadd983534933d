#include "twzeditinputs.h"

#include "twzeditjob.h"
#include "twzpackjob.h"

#include <QFile>
#include <QFileInfo>

#include <sys/stat.h>

TwzEditInputs::TwzOutcome TwzEditInputs::Put(TwzEditJob &Job, const QString &Root,
                                             const QStringList &Paths, const QString &Prefix)
{
    TwzOutcome outcome;
    TwzInputWalker walker;
    if (const TwzResult opened = walker.Open(Root); !opened.Ok()) {
        outcome.Problems.append({opened.Path, opened.Reason});
        return outcome;
    }
    // The archive's own files are never taken as inputs.
    if (!Job.IndexFile().isEmpty()) {
        struct stat st;
        const QFileInfo index(Job.IndexFile());
        if (::stat(QFile::encodeName(index.absolutePath()).constData(), &st) == 0)
            walker.SetOutput(st.st_dev, st.st_ino, QFile::encodeName(index.fileName()),
                             QFile::encodeName(QFileInfo(Job.DataFilePath()).fileName()),
                             Job.IndexFile());
    }
    for (const QString &path : Paths) {
        if (const TwzResult added = walker.Add(path); !added.Ok())
            outcome.Problems.append({added.Path, added.Reason});
    }
    outcome.Problems.append(walker.Refused());
    walker.Sort();
    outcome.Skipped = walker.Skipped();

    // Each name is looked up among the entries as they were, so that two
    // new files whose names differ only in case are both added.
    const QList<TwzPackInput> &inputs = walker.Inputs();
    QList<qsizetype> targets;
    targets.reserve(inputs.size());
    for (const TwzPackInput &input : inputs)
        targets.append(Job.Find(Prefix + input.Name));
    const QByteArray rootBytes = QFile::encodeName(Root) + '/';
    for (qsizetype i = 0; i < inputs.size(); ++i) {
        const TwzPackInput &input = inputs[i];
        if (const QString refusal = TwzPackJob::PathRefusal(input.Path); !refusal.isEmpty()) {
            outcome.Problems.append({QFile::decodeName(input.Path), refusal});
            continue;
        }
        const QString source = QFile::decodeName(rootBytes + input.Path);
        const bool replaces = targets[i] >= 0;
        const TwzPackResult put =
            replaces ? Job.Replace(targets[i], source) : Job.Add(Prefix + input.Name, source);
        if (!put.Ok())
            outcome.Problems.append(put.Notice());
        else
            outcome.Rows.append(replaces ? targets[i] : Job.Count() - 1);
    }
    return outcome;
}
