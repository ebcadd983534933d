/*
 * Turns the window's edit actions into calls on one edit job, which is made lazily and handed back
 * to the window as changed rows through FShowChanged. Long work (reading the index, putting files,
 * saving) runs on a thread through RunWork, while the window is held busy by TBusyScope and a
 * progress reporter is polled. Each action first needs the job from Job. Job gives none while
 * other work runs, when the index changed on disk since Opened, or when reading it failed or was
 * stopped. Questions, errors and messages all go through the desktop seam.
 */
#include "teditcontroller.h"

#include "tdesktopseam.h"
#include "tprogressreporter.h"
#include "twzcmb.h"
#include "twzeditinputs.h"
#include "twzindexwriter.h"
#include "twzpackjob.h"

#include <QDeadlineTimer>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QMap>
#include <QScopeGuard>
#include <QThread>
#include <QWidget>

#include <algorithm>
#include <atomic>
#include <exception>
#include <sys/stat.h>

namespace {

// More than this many lines of problems end with a count of the rest.
constexpr qsizetype MostLines = 20;

// One line per notice, "path: reason" or just the reason when the path is empty. Past MostLines
// lines the rest becomes a count: 25 problems give 20 lines and "... and 5 more".
QStringList ProblemLines(const QList<TwzPackNotice> &Problems)
{
    QStringList lines;
    for (const TwzPackNotice &problem : Problems) {
        if (lines.size() == MostLines) {
            lines << TEditController::tr("... and %1 more").arg(Problems.size() - MostLines);
            break;
        }
        lines << (problem.Path.isEmpty()
                      ? problem.Reason
                      : QStringLiteral("%1: %2").arg(problem.Path, problem.Reason));
    }
    return lines;
}

} // namespace

TEditController::TEditController(QWidget &Window, TDesktopSeam &Seam, TBusyScope::TState &Busy,
                                 TShowChanged ShowChanged, TShowSaved ShowSaved)
    : FWindow(Window), FSeam(Seam), FBusy(Busy), FShowChanged(std::move(ShowChanged)),
      FShowSaved(std::move(ShowSaved))
{
}

TEditController::~TEditController() = default;

// Identity and version of a file from stat: device, inode, size and modification time in
// nanoseconds. A path that stat cannot reach gives a default-constructed stamp.
TEditController::TStamp TEditController::StampOf(const QString &Path)
{
    TStamp stamp;
    struct stat st;
    if (::stat(QFile::encodeName(Path).constData(), &st) != 0)
        return stamp;
    stamp.Device = st.st_dev;
    stamp.Inode = st.st_ino;
    stamp.Size = st.st_size;
    // Example: tv_sec 2 and tv_nsec 5 give 2000000005.
    stamp.ModifiedNs = qint64(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
    return stamp;
}

// Drops any job of the previous archive and records the index's stamp now, which Job compares
// against before reading the file.
void TEditController::Opened(const QString &IndexFile, TwzEncoding Encoding)
{
    FJob.reset();
    FIndexFile = IndexFile;
    FEncoding = Encoding;
    FOpenedStamp = StampOf(IndexFile);
    emit ChangesChanged();
}

// Returns the edit job, making it on first use: read from FIndexFile on a worker thread for an
// opened archive, or empty when there is no index file. Null means no job: other work runs, the
// file changed, the read failed or was stopped (then *Stopped is true), or the count read differs
// from the rows shown. A job once made is kept until Opened resets it or New replaces it.
TwzEditJob *TEditController::Job(const TwzCMB &Shown, bool *Stopped)
{
    if (Stopped)
        *Stopped = false;
    if (FJob)
        return FJob.get();
    // Not while other work runs: reading it lets events through.
    if (FBusy.Busy)
        return nullptr;
    auto job = std::make_unique<TwzEditJob>();
    if (!FIndexFile.isEmpty()) {
        // The rows must be the entries on show, or a change would hit
        // another entry than the one chosen.
        const QString changed =
            tr("%1 has changed on disk since it was opened. Open it again to change it.")
                .arg(FIndexFile);
        // The stamp catches a rewritten index before anything is read; the count check after the
        // read is a second guard against the same mismatch.
        if (StampOf(FIndexFile) != FOpenedStamp) {
            FSeam.ShowError(&FWindow, changed);
            return nullptr;
        }
        // Millions of entries take a while to read: on a thread, with
        // progress; a stop changes nothing, also one that comes as the
        // read ends.
        std::atomic<bool> stop = false;
        auto loaded = TwzEditJob::TwzStatus::Failed;
        // No item or byte counts are given, and Poll reports no progress, so the dialog shows only
        // the label and the file.
        RunWork(
            -1, -1,
            [&] {
                // A stop made before the thread starts skips the load, leaving loaded as Failed.
                if (!stop)
                    loaded = job->Load(FIndexFile, FEncoding);
            },
            [] { return TDone{}; },
            [&] {
                stop = true;
                job->Stop();
            },
            tr("Reading the archive..."), FIndexFile);
        // Checked before loaded, so a stop that arrives just as the load ends still discards the
        // job.
        if (stop) {
            if (Stopped)
                *Stopped = true;
            return nullptr;
        }
        if (loaded != TwzEditJob::TwzStatus::Done) {
            ShowProblems(tr("%1 cannot be changed").arg(FIndexFile), job->Problems());
            return nullptr;
        }
        if (job->Count() != Shown.Count()) {
            FSeam.ShowError(&FWindow, changed);
            return nullptr;
        }
    }
    FJob = std::move(job);
    return FJob.get();
}

// Snapshots the job's entries and new bytes into a fresh TwzCMB built on Shown, and hands it to
// the window with the rows to select and the current row.
void TEditController::ShowRows(const TwzCMB &Shown, const QList<qsizetype> &Selected,
                               qsizetype Current)
{
    TwzEntryStore entries;
    QHash<qsizetype, QString> newBytes;
    FJob->Snapshot(entries, newBytes);
    auto archive = std::make_unique<TwzCMB>();
    archive->AdoptChanged(Shown, std::move(entries), std::move(newBytes));
    FShowChanged(std::move(archive), Selected, Current);
    emit ChangesChanged();
}

// Shows Text alone, or followed by the problem lines, cut as ProblemLines cuts them.
void TEditController::ShowProblems(const QString &Text, const QList<TwzPackNotice> &Problems)
{
    const QStringList lines = ProblemLines(Problems);
    FSeam.ShowError(&FWindow, lines.isEmpty()
                                  ? Text
                                  : Text + QLatin1Char('\n') + lines.join(QLatin1Char('\n')));
}

// True when the shown archive may give way: nothing is unsaved, a save succeeded, or the user
// chose to discard. Cancel and a failed save keep it.
bool TEditController::MayDiscard(const TwzCMB &Shown, const QString &Caption)
{
    if (!HasChanges())
        return true;
    switch (FSeam.AskToSave(&FWindow, tr("Save the changes to %1?").arg(Caption))) {
    case TSaveChoice::Save:
        return Save(Shown, false);
    case TSaveChoice::Discard:
        // The changes go with the archive shown, once it gives way; a
        // failed open leaves both.
        return true;
    case TSaveChoice::Cancel:
        break;
    }
    return false;
}

// A job with no index file, so the next Save goes on to SaveAs; FShowSaved is given an empty path.
void TEditController::New()
{
    FJob = std::make_unique<TwzEditJob>();
    FIndexFile.clear();
    FOpenedStamp = TStamp();
    FShowSaved(QString());
    emit ChangesChanged();
}

void TEditController::AddFiles(const TwzCMB &Shown, const QString &Folder, const QString &Start)
{
    const QStringList files = FSeam.GetOpenFileNames(&FWindow, tr("Add Files"), Start);
    if (!files.isEmpty())
        AddPaths(Shown, files, Folder);
}

void TEditController::AddFolder(const TwzCMB &Shown, const QString &Folder, const QString &Start)
{
    const QString chosen =
        FSeam.BrowseForFolder(&FWindow, tr("Choose the folder to add with its sub-folders"), Start);
    if (!chosen.isEmpty())
        AddPaths(Shown, {chosen}, Folder);
}

// Puts files and folders into the archive under Folder on a worker thread, group by group, keeping
// all or none of them.
void TEditController::AddPaths(const TwzCMB &Shown, const QStringList &Paths, const QString &Folder)
{
    if (FBusy.Busy)
        return;
    // Stopped while the archive is read or while the files are put.
    bool stopped = false;
    // No message when a close was asked for, since that close is what stopped the work.
    const auto sayStopped = [this] {
        if (!FBusy.CloseRequested)
            FSeam.ShowMessage(&FWindow, tr("Adding was stopped. Nothing was added."));
    };
    TwzEditJob *edit = Job(Shown, &stopped);
    if (!edit) {
        if (stopped)
            sayStopped();
        return;
    }
    // Each file or folder is named from its own folder: "a.txt", "img\b.png".
    QMap<QString, QStringList> byFolder;
    // Example: /home/u/a.txt and /home/u/img form one group, /home/u, holding a.txt and img.
    for (const QString &path : Paths) {
        const QFileInfo info(path);
        byFolder[info.absolutePath()] << info.fileName();
    }
    QList<qsizetype> rows;
    QList<TwzPackNotice> problems;
    // A folder of many files takes a while to walk and to put: on a thread
    // of its own, with progress; a stop leaves the archive as it was.
    TwzEditInputs::TwzProgress progress;
    // Keep records the job before anything is put. The guard restores it on each way out except
    // after a full put, including an exception rethrown by RunWork.
    const TwzEditJob::TwzKept before = edit->Keep();
    // What failed half way puts back what was put before it.
    auto putBack = qScopeGuard([&] { edit->PutBack(before); });
    RunWork(
        -1, -1,
        [&] {
            // The loop ends at the first stopped group. The counters restart per group, so the bar
            // follows one folder at a time.
            for (auto item = byFolder.cbegin(); item != byFolder.cend() && !stopped; ++item) {
                progress.Found = 0;
                progress.Count = -1;
                progress.Put = 0;
                TwzEditInputs::TwzOutcome outcome =
                    TwzEditInputs::Put(*edit, item.key(), item.value(), Folder, &progress);
                stopped = outcome.Stopped;
                rows << outcome.Rows;
                // Skipped inputs are reported among the problems.
                problems << outcome.Problems << outcome.Skipped;
            }
        },
        [&] {
            // While Count is negative the walk is still finding files, so the bar shows files
            // found against an unknown total; once counted, it shows files put out of Count.
            const qint64 count = progress.Count.load(std::memory_order_relaxed);
            return TDone{count < 0 ? progress.Found.load(std::memory_order_relaxed)
                                   : progress.Put.load(std::memory_order_relaxed),
                         count, 0};
        },
        [&] { progress.Stop = true; });
    if (stopped) {
        sayStopped();
        return;
    }
    putBack.dismiss();
    // Rows added are shown even when some paths failed; the first of them becomes current.
    if (!rows.isEmpty())
        ShowRows(Shown, rows, rows.first());
    if (!problems.isEmpty())
        ShowProblems(tr("Not added:"), problems);
}

void TEditController::Replace(const TwzCMB &Shown, qsizetype Entry, const QString &Start)
{
    if (Entry < 0 || Entry >= Shown.Count())
        return;
    const QString name = Shown.ItemName(Entry);
    // Asked before the job is made, so cancelling the dialog never reads the archive.
    const QString file = FSeam.GetOpenFileName(&FWindow, tr("Replace \"%1\" with").arg(name),
                                               tr("All Files (*)"), Start);
    if (file.isEmpty())
        return;
    TwzEditJob *edit = Job(Shown);
    if (!edit)
        return;
    if (const TwzPackResult replaced = edit->Replace(Entry, file); !replaced.Ok()) {
        ShowProblems(tr("\"%1\" was not replaced:").arg(name), {replaced.Notice()});
        return;
    }
    ShowRows(Shown, {Entry}, Entry);
}

void TEditController::Delete(const TwzCMB &Shown, const QList<qsizetype> &Entries)
{
    if (Entries.isEmpty())
        return;
    TwzEditJob *edit = Job(Shown);
    if (!edit)
        return;
    edit->Delete(Entries);
    // The entry that took the place of the first one deleted is selected.
    const qsizetype first = *std::min_element(Entries.cbegin(), Entries.cend());
    const qsizetype current = std::min(first, edit->Count() - 1);
    ShowRows(Shown, current >= 0 ? QList<qsizetype>{current} : QList<qsizetype>(), current);
}

void TEditController::Rename(const TwzCMB &Shown, qsizetype Entry, const QString &Name)
{
    Rename(Shown, QList<qsizetype>{Entry}, QStringList{Name});
}

// Renames Entries[i] to Names[i] in one step; a bad row or a size mismatch does nothing. A
// non-empty Folder means the renames come from renaming that folder, so a refusal is worded for
// the folder as a whole.
void TEditController::Rename(const TwzCMB &Shown, const QList<qsizetype> &Entries,
                             const QStringList &Names, const QString &Folder)
{
    if (FBusy.Busy || Entries.isEmpty() || Entries.size() != Names.size())
        return;
    for (const qsizetype entry : Entries) {
        if (entry < 0 || entry >= Shown.Count())
            return;
    }
    TwzEditJob *edit = Job(Shown);
    if (!edit)
        return;
    const auto refuse = [&](qsizetype i, const QString &Why) {
        if (Folder.isEmpty()) {
            RefuseRename(edit->Name(Entries[i]), Names[i], Why);
            return;
        }
        const QString old = edit->Name(Entries[i]);
        const QString text = tr("The folder \"%1\" was not renamed; nothing under it was. "
                                "\"%2\" cannot become \"%3\":")
                                 .arg(Folder, old, Names[i]);
        FSeam.ShowError(&FWindow, text + QLatin1Char('\n') + Why);
    };
    // The job reports the refused pair by its position At, with a Reason.
    if (const auto renamed = edit->Rename(Entries, Names); !renamed.Ok()) {
        refuse(renamed.At, renamed.Reason);
        return;
    }
    ShowRows(Shown, Entries, Entries.first());
}

// Runs Work on a new thread while this thread polls every 20 ms: Poll gives counts for the
// reporter, and Stop is called at most once, on cancel or on a close request. It returns only once
// the thread has ended, so the lambdas may capture locals by reference. An exception from Work is
// carried over and rethrown here.
void TEditController::RunWork(qint64 Items, qint64 Bytes, const std::function<void()> &Work,
                              const std::function<TDone()> &Poll, const std::function<void()> &Stop,
                              const QString &Label, const QString &Item)
{
    const TBusyScope busy(FWindow, FBusy);
    std::unique_ptr<TProgressReporter> progress = FSeam.CreateProgress(&FWindow, Items);
    progress->SetByteCount(Bytes);
    if (!Label.isEmpty())
        progress->SetLabel(Label);
    if (!Item.isEmpty())
        progress->SetCurrentItem(Item);
    qint64 count = Items;
    // Asked before the work starts too, so that a stop at once is a stop.
    bool stopping = false;
    if (!progress->Report(0, 0)) {
        Stop();
        stopping = true;
    }
    std::exception_ptr error;
    std::unique_ptr<QThread> thread(QThread::create([&] {
        try {
            Work();
        } catch (...) {
            error = std::current_exception();
        }
    }));
    thread->start();
    // wait returns true once the thread has finished; each 20 ms timeout before that gives one
    // poll.
    while (!thread->wait(QDeadlineTimer(20))) {
        const TDone done = Poll();
        // A changed total, such as the add walk going from -1 to its count, is passed on to the
        // reporter.
        if (done.Count != count) {
            count = done.Count;
            progress->SetItemCount(count);
        }
        // The stopping flag keeps Stop from running twice; the loop still waits for the thread to
        // end.
        if (!stopping && (!progress->Report(done.Items, done.Bytes) || FBusy.CloseRequested)) {
            Stop();
            stopping = true;
        }
    }
    // The progress dialog is gone before any rethrow; the busy scope ends as the function unwinds.
    progress.reset();
    if (error)
        std::rethrow_exception(error);
}

// One save through RunWork: the save's callback stores entries done and bytes written in atomics
// that Poll reads on this thread. A stop goes to the job itself.
TwzEditJob::TwzStatus TEditController::RunSave(
    qint64 Items, qint64 Bytes,
    const std::function<TwzEditJob::TwzStatus(const TwzEditJob::TwzProgress &)> &Work)
{
    std::atomic<qint64> itemsDone{0};
    std::atomic<qint64> bytesDone{0};
    auto status = TwzEditJob::TwzStatus::Failed;
    RunWork(
        Items, Bytes,
        [&] {
            status = Work([&](qint64 EntriesDone, qint64 Written) {
                itemsDone.store(EntriesDone, std::memory_order_relaxed);
                bytesDone.store(Written, std::memory_order_relaxed);
            });
        },
        [&] {
            return TDone{itemsDone.load(std::memory_order_relaxed), Items,
                         bytesDone.load(std::memory_order_relaxed)};
        },
        [this] { FJob->Stop(); });
    return status;
}

// Reacts to a finished save and returns whether it succeeded. Retry is set only when each problem
// is an unreadable entry and the user agrees to save without them.
bool TEditController::Saved(TwzEditJob::TwzStatus Status, const QString &Target, bool &Retry)
{
    Retry = false;
    switch (Status) {
    case TwzEditJob::TwzStatus::Done:
        FShowSaved(FJob->IndexFile());
        return true;
    case TwzEditJob::TwzStatus::Cancelled:
        // Skipped when a close was asked for, since that close stopped the save.
        if (!FBusy.CloseRequested)
            FSeam.ShowMessage(&FWindow, tr("Saving was stopped. %1 is as it was; the changes are "
                                           "kept.")
                                            .arg(Target));
        return false;
    case TwzEditJob::TwzStatus::Refused: {
        QStringList unreadable;
        for (const TwzPackNotice &problem : FJob->Problems()) {
            if (problem.Kind == TwzPackNotice::TwzKind::Unreadable)
                unreadable << problem.Path;
        }
        // Example: 3 problems that are all Unreadable bring the question, while 3 unreadable plus
        // 1 other show all 4 as problems.
        if (!unreadable.isEmpty() && unreadable.size() == FJob->Problems().size()) {
            Retry = FSeam.Confirm(&FWindow,
                                  tr("These %n entries cannot be read from the data file, so the "
                                     "saved archive cannot hold them. Save without them?",
                                     nullptr, int(unreadable.size())),
                                  unreadable, tr("Save Without Them"));
            return false;
        }
        ShowProblems(tr("%1 was not saved:").arg(Target), FJob->Problems());
        return false;
    }
    case TwzEditJob::TwzStatus::Failed:
        break;
    }
    ShowProblems(tr("%1 could not be saved; it is as it was:").arg(Target), FJob->Problems());
    return false;
}

// Saves into the opened archive. With Compact, progress counts every entry and the kept bytes too.
// An archive without an index file goes to SaveAs, and an unchanged one is done at once unless
// Compact is asked for.
bool TEditController::Save(const TwzCMB &Shown, bool Compact)
{
    if (FBusy.Busy)
        return false;
    TwzEditJob *edit = Job(Shown);
    if (!edit)
        return false;
    if (edit->IndexFile().isEmpty())
        return SaveAs(Shown, QString());
    if (!edit->HasChanges() && !Compact)
        return true;
    // Checked first: the refusal offers a new archive instead.
    if (edit->ChangedOnDisk()) {
        if (FSeam.Confirm(&FWindow,
                          tr("%1 or its data file has changed on disk since it was opened; "
                             "saving the changes into it could mix the two. Save them as a new "
                             "archive?")
                              .arg(edit->IndexFile()),
                          {}, tr("Save As...")))
            return SaveAs(Shown, edit->IndexFile());
        return false;
    }
    TwzEditJob::TwzSaveOptions options{Compact, false};
    for (;;) {
        qint64 newRows = 0;
        for (qsizetype row = 0; row < edit->Count(); ++row)
            newRows += edit->HasNewBytes(row) ? 1 : 0;
        const TwzEditJob::TwzStatus status = RunSave(
            Compact ? edit->Count() : newRows,
            Compact ? edit->NewBytes() + edit->KeptBytes() : edit->NewBytes(),
            [&](const TwzEditJob::TwzProgress &Progress) { return edit->Save(options, Progress); });
        bool retry = false;
        const QString target = edit->IndexFile();
        if (Saved(status, target, retry))
            return true;
        // At most one retry: once DropUnreadable is on, any further failure ends the save.
        if (!retry || options.DropUnreadable)
            return false;
        options.DropUnreadable = true;
    }
}

// Saves to an index chosen by the user, with a data file of the same base name and .bin beside it.
// Example: /d/x.cmb gets /d/x.bin, and /d/x first becomes /d/x.cmb.
bool TEditController::SaveAs(const TwzCMB &Shown, const QString &Start)
{
    if (FBusy.Busy)
        return false;
    TwzEditJob *edit = Job(Shown);
    if (!edit)
        return false;
    QString file =
        FSeam.GetSaveFileName(&FWindow, tr("Save As"), tr("cmb (*.cmb);;All Files (*)"), Start);
    if (file.isEmpty())
        return false;
    if (QFileInfo(file).suffix().isEmpty())
        file += QStringLiteral(".cmb");
    const QFileInfo index(file);
    const QString data =
        index.absolutePath() + QLatin1Char('/') + index.completeBaseName() + QStringLiteral(".bin");
    // sameArchive means saving over the opened index; ownData means the new data file is the job's
    // own.
    const bool sameArchive =
        !edit->IndexFile().isEmpty() &&
        index.absoluteFilePath() == QFileInfo(edit->IndexFile()).absoluteFilePath();
    const bool ownData =
        !edit->DataFilePath().isEmpty() &&
        QFileInfo(data).absoluteFilePath() == QFileInfo(edit->DataFilePath()).absoluteFilePath();
    // Another index on this archive's data file would leave the archive
    // with bytes that are no longer its own.
    if (ownData && !sameArchive) {
        FSeam.ShowError(&FWindow, tr("%1 would take the place of the data file of %2, the archive "
                                     "being changed. Choose another name.")
                                      .arg(data, edit->IndexFile()));
        return false;
    }
    // Here ownData implies sameArchive, so only a data file that is not the job's own is asked
    // about.
    if (!ownData && QFileInfo::exists(data) &&
        !FSeam.Confirm(&FWindow,
                       tr("%1 exists already. Replace it with the new data file?").arg(data), {},
                       tr("Replace")))
        return false;
    // Every entry is written, as with Compact in Save.
    TwzEditJob::TwzSaveOptions options{true, false};
    for (;;) {
        const TwzEditJob::TwzStatus status =
            RunSave(edit->Count(), edit->NewBytes() + edit->KeptBytes(),
                    [&](const TwzEditJob::TwzProgress &Progress) {
                        return edit->SaveAs(file, QString(), options, Progress);
                    });
        bool retry = false;
        if (Saved(status, file, retry))
            return true;
        if (!retry || options.DropUnreadable)
            return false;
        options.DropUnreadable = true;
    }
}

// Refuses writing out chosen entries that have a source of their own while the archive holds
// unsaved bytes. It warns with up to MostLines names plus a count of the rest and returns true;
// false lets the caller go on.
bool TEditController::RefuseUnsaved(const TwzCMB &Shown, const QList<qsizetype> &Entries)
{
    if (!Shown.HasNewBytes())
        return false;
    QStringList names;
    for (const qsizetype entry : Entries) {
        if (!Shown.ItemSource(entry).isEmpty())
            names << Shown.ItemName(entry);
    }
    if (names.isEmpty())
        return false;
    if (names.size() > MostLines) {
        const qsizetype more = names.size() - MostLines;
        names.resize(MostLines);
        names << tr("... and %1 more").arg(more);
    }
    FSeam.ShowWarningMessage(&FWindow, tr("Added and replaced entries can be written out once "
                                          "the archive has been saved:") +
                                           QLatin1Char('\n') + names.join(QLatin1Char('\n')));
    return true;
}

void TEditController::RefuseRename(const QString &Old, const QString &Name, const QString &Why)
{
    FSeam.ShowError(&FWindow, tr("\"%1\" was not renamed to \"%2\":").arg(Old, Name) +
                                  QLatin1Char('\n') + Why);
}
