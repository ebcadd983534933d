/*
 * Puts the files found under a root folder into an edit job. A TwzInputWalker opens Root, is told
 * the archive's own folder and file names so that it leaves them out, then takes each path in turn
 * and sorts what it found. Each found file is then added as a new entry, or replaces the entry
 * that a lookup of its name finds. Progress carries the walk's count, then the number of files to
 * put and how many are done. When a Progress is given, the job's rows are kept beforehand and put
 * back if Stop is seen, so a stopped Put changes nothing.
 */
#include "twzeditinputs.h"

#include "twzeditjob.h"
#include "twzpackjob.h"

#include <QFile>
#include <QFileInfo>

#include <optional>

#include <sys/stat.h>

TwzEditInputs::TwzOutcome TwzEditInputs::Put(TwzEditJob &Job, const QString &Root,
                                             const QStringList &Paths, const QString &Prefix,
                                             TwzProgress *Progress)
{
    TwzOutcome outcome;
    // A relaxed load is enough: Stop only asks the loop to end early and orders no other data.
    const auto stopped = [&] { return Progress && Progress->Stop.load(std::memory_order_relaxed); };
    const auto stop = [&] {
        // The outcome is reset so that a stopped result carries no problems or rows.
        outcome = TwzOutcome();
        outcome.Stopped = true;
        return outcome;
    };
    TwzInputWalker walker;
    if (Progress) {
        walker.SetStop(&Progress->Stop);
        walker.SetFound(&Progress->Found);
    }
    if (const TwzResult opened = walker.Open(Root); !opened.Ok()) {
        outcome.Problems.append({opened.Path, opened.Reason});
        return outcome;
    }
    // The archive's own files are never taken as inputs.
    if (!Job.IndexFile().isEmpty()) {
        struct stat st;
        const QFileInfo index(Job.IndexFile());
        // The folder is recognised by its device and inode. When stat fails, no output is set and
        // the walk is not told to skip anything.
        if (::stat(QFile::encodeName(index.absolutePath()).constData(), &st) == 0)
            walker.SetOutput(st.st_dev, st.st_ino, QFile::encodeName(index.fileName()),
                             QFile::encodeName(QFileInfo(Job.DataFilePath()).fileName()),
                             Job.IndexFile());
    }
    for (const QString &path : Paths) {
        if (const TwzResult added = walker.Add(path); !added.Ok())
            outcome.Problems.append({added.Path, added.Reason});
    }
    // The walker also watches Stop, so its walk may have ended early.
    if (stopped())
        return stop();
    outcome.Problems.append(walker.Refused());
    walker.Sort();
    outcome.Skipped = walker.Skipped();

    // Each name is looked up among the entries as they were, so that two
    // new files whose names differ only in case are both added.
    const QList<TwzPackInput> &inputs = walker.Inputs();
    if (Progress)
        Progress->Count.store(inputs.size(), std::memory_order_relaxed);
    QList<qsizetype> targets;
    targets.reserve(inputs.size());
    // All lookups are made before any Add, against the entries as loaded. Two new names that
    // differ only in case both get -1, and so both are added.
    for (const TwzPackInput &input : inputs)
        targets.append(Job.Find(Prefix + input.Name));
    const QByteArray rootBytes = QFile::encodeName(Root) + '/';
    // Only a Put that can be stopped keeps the rows to put back: the
    // first change after it copies them.
    std::optional<TwzEditJob::TwzKept> before;
    // before is set only with a Progress, and stopped() can only be true with a Progress, so
    // *before is read only when it was set.
    if (Progress)
        before = Job.Keep();
    for (qsizetype i = 0; i < inputs.size(); ++i) {
        if (stopped()) {
            Job.PutBack(std::move(*before));
            return stop();
        }
        if (Progress)
            Progress->Put.store(i, std::memory_order_relaxed);
        const TwzPackInput &input = inputs[i];
        // A refused path is reported and skipped, and the other files still go in.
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
