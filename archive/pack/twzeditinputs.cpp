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
    QString why;
    if (!walker.Open(Root, &why)) {
        outcome.Problems.append({Root, why});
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
        if (!walker.Add(path, &why))
            outcome.Problems.append({path, why});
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
        TwzPackNotice refusal;
        if (targets[i] >= 0) {
            if (Job.Replace(targets[i], source, &refusal))
                outcome.Rows.append(targets[i]);
            else
                outcome.Problems.append(refusal);
        } else if (Job.Add(Prefix + input.Name, source, &refusal)) {
            outcome.Rows.append(Job.Count() - 1);
        } else {
            outcome.Problems.append(refusal);
        }
    }
    return outcome;
}
