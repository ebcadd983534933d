#pragma once

#include "twzentryreader.h"
#include "twzentrystatus.h"
#include "twzfoldertree.h"

#include <QString>
#include <QStringList>

#include <atomic>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

class TwzCMB;

// One extraction: entries of an archive written as files below a folder,
// safely (names mapped by TwzSafePath, folders walked without following
// links, each file complete under its name or not there at all).
//
// The job takes the entries (by index, or by name as TwzCMB::ExtractItem
// finds them), runs them, and reports each one's result through one
// callback in request order, on the caller's thread. Progress goes through
// another callback, which stops the work by returning false; RequestStop()
// does the same from anywhere. A stopped job drops the entry in progress
// whole and ends with Cancelled; nothing is thrown through it.
//
// Entries are prepared (found, their paths mapped and checked) on the
// caller's thread, and then written by the caller's thread and helper
// threads, which take tasks from one bounded queue: runs of neighbouring
// small entries cut by bytes, a large entry alone (copy_file_range from the
// data file where the file systems allow). The thread that takes a task
// makes its folders and files with folder handles of its own; a helper has
// a table of handles of its own too, so that no handle is shared between
// the threads. The work in flight is bounded, whatever the number of
// entries. With one thread each entry is reported before the next is
// prepared.
//
//     TwzExtraction job(archive);
//     job.Open(folder); // throws TwzFolderOpenError
//     job.AddAllEntries();
//     const TwzExtraction::TwzSummary summary = job.Run(onResult, onProgress);
class TwzExtraction
{
public:
    using TwzStatus = TwzEntryStatus;

    // The entry's result with what a front end shows of it.
    struct TwzResult : TwzEntryResult
    {
        qsizetype Request = 0; // ordinal of the request
        qsizetype Index = -1;  // the entry written; -1 when none was found
        QString Name;          // the name asked for (the entry's, or the one looked up)
        QString Folder;        // the folder the file belongs in; empty for an unsafe name
        qint64 Bytes = 0;      // bytes written
        bool IsFolder = false; // the name denotes a folder (it ends in a separator)
    };

    struct TwzSummary
    {
        bool Cancelled = false;
        qint64 Entries = 0; // results reported
        qint64 Failed = 0;  // of them, not Ok()
        qint64 Bytes = 0;   // written
    };

    using TwzResultSink = std::function<void(const TwzResult &Result)>;
    // Entries finished and bytes written so far; false stops the work.
    using TwzProgressSink = std::function<bool(qint64 EntriesDone, qint64 BytesDone)>;

    explicit TwzExtraction(const TwzCMB &Archive);
    ~TwzExtraction();
    TwzExtraction(const TwzExtraction &) = delete;
    TwzExtraction &operator=(const TwzExtraction &) = delete;

    // The destination folder, which must exist. TwzFolderOpenError with the
    // system's reason.
    void Open(const QString &Folder);

    void AddEntry(qsizetype Index);
    void AddAllEntries();
    // The first readable entry whose name equals Name (case folded), written
    // under OutputName, or under Name when OutputName is empty.
    void AddName(const QString &Name, const QString &OutputName = QString());
    qsizetype RequestCount() const;
    // The bytes of the requested entries (by-name ones counted by their
    // first candidate).
    qint64 RequestedBytes() const;

    // An existing path is left alone and reported Exists, a failure.
    void SetKeepExisting(bool Keep) { FKeepExisting = Keep; }
    // An existing path is left alone and reported Skipped, not a failure.
    void SetSkipExisting(bool Skip) { FSkipExisting = Skip; }
    // Drops the first Count folder components of each name; a name with no
    // more components is skipped (reported Skipped).
    void SetStripComponents(int Count) { FStrip = Count; }
    // Off forces named temporary files, as on file systems without anonymous ones.
    void SetAnonymousFiles(bool Use) { FAnonymousFiles = Use; }
    // Threads writing files: 1 writes on the caller's thread only.
    void SetThreads(int Count) { FThreads = Count; }
    // On: a result that is Ok() comes without Name, Path and Folder (Index
    // and Bytes are there), for a caller that names only the failures:
    // spares making three strings per entry.
    void SetNamesOfFailuresOnly(bool On) { FNamesOfFailuresOnly = On; }

    TwzSummary Run(const TwzResultSink &OnResult, const TwzProgressSink &OnProgress = {});
    // Stops a running job as soon as it can; safe from any thread.
    void RequestStop() { FStop.store(true, std::memory_order_relaxed); }
    // While held, no thread starts another entry; those being written
    // finish. For a caller that asks the user something from a callback
    // (its own thread starts nothing while it is in there): hold before
    // asking, let go after, and request a stop first if it is to stop.
    // Safe from any thread.
    void Hold(bool On);

    // Writes the first readable entry named Name to Handle (a pipe, a
    // terminal or a file) as it is read. EntryUnreadable, NotFound,
    // WriteError (Reason the system's) or Cancelled when OnProgress says so.
    TwzResult CopyTo(int Handle, const QString &Name, const TwzProgressSink &OnProgress = {});
    // The same for the entry at Index (in range).
    TwzResult CopyEntryTo(int Handle, qsizetype Index, const TwzProgressSink &OnProgress = {});

    // Why an entry whose name ends in a separator, but which holds Size
    // bytes, is not written: a folder cannot hold them.
    static QString FolderWithBytesReason(qint64 Size);

private:
    struct TSlot;
    struct TWorker;
    class TQueue;

    // Resolves the request into the slot: the entry, its path, whether it
    // can be written.
    void Prepare(TSlot &Slot, qsizetype Request);
    // Makes a helper thread's worker: a table of handles and a folder tree
    // of its own, from a copy of the job's root. False when it cannot work.
    bool SetUpHelper(TWorker &Worker, int DataHandle, size_t Capacity);
    // Makes the prepared slot's folder in the worker's tree and writes its
    // file there, once more with fewer cached handles if they ran out.
    void Write(TSlot &Slot, TWorker &Worker, qint64 ReadEnd = 0);
    // Writes the file into Folder. A small entry not in the worker's window
    // fills it from the entry's offset up to ReadEnd (0: a whole window).
    void WriteFile(TSlot &Slot, int Folder, TWorker &Worker, qint64 ReadEnd);
    // Writes the files among the requests Begin to End, one task.
    void WriteTask(qsizetype Begin, qsizetype End, TWorker &Worker, TQueue &Queue);
    TwzSummary RunAlone(const TwzResultSink &OnResult, const TwzProgressSink &OnProgress);
    TwzSummary RunThreaded(const TwzResultSink &OnResult, const TwzProgressSink &OnProgress);
    // Returns once the job is no longer held, or stops.
    void WaitWhileHeld(const TQueue &Queue);
    TSlot &SlotOf(qsizetype Request);
    // Fills Result from a finished slot and reports it.
    void Report(TSlot &Slot, const TwzResultSink &OnResult, TwzSummary &Summary);
    bool OpenDataFile(QString &Reason);
    qint64 DataFileSize() const;
    // Makes room for the handles a run of Requests may hold at once.
    void ReserveHandles(qsizetype Requests) const;

    const TwzCMB &FArchive;
    TwzFolderTree FFolders;
    TwzEntryReader FData;
    QString FDataReason;
    bool FDataTried = false;

    // Requests: >= 0 an entry index, < 0 the name -1 - n of FNames.
    std::vector<qint64> FRequests;
    bool FAll = false;
    QStringList FNames;
    QStringList FOutputNames;

    bool FKeepExisting = false;
    bool FSkipExisting = false;
    int FStrip = 0;
    bool FAnonymousFiles = true;
    int FThreads = 2;
    bool FNamesOfFailuresOnly = false;
    std::atomic<bool> FStop{false};
    std::atomic<bool> FHeld{false};
    std::mutex FHoldLock;
    std::condition_variable FHoldChanged;
    std::atomic<qint64> FBytesDone{0};
    std::vector<TSlot> FRing; // the requests in flight, while Run runs
    QString FPathPrefix;      // the folder with "/", as results' paths begin
    // Reused by Prepare: a looked-up name's bytes, a name's components.
    std::string FNameBytes;
    std::vector<std::string_view> FComponents;
};
