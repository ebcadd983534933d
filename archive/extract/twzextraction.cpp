#include "twzextraction.h"

#include "twzatomicfile.h"
#include "twzcmb.h"
#include "twzownhandletable.h"
#include "twzsafepath.h"
#include "twzsyscalls.h"
#include "twzutf8.h"

#include <QCoreApplication>
#include <QScopeGuard>
#include <QStringEncoder>

#include <chrono>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <sys/resource.h>
#include <sys/stat.h>
#include <thread>

namespace {

// Entries up to this size are read through a window that serves many of them
// with one read; larger ones are copied in the kernel.
constexpr qint64 SmallEntryLimit = 64 << 10;
constexpr qint64 WindowSize = 1 << 20;
// A large copy looks at the stop request between steps of this size.
constexpr qint64 CopyStep = 1 << 20;
// Entries prepared ahead of the one reported next: bounds memory and the
// folder handles in use.
constexpr qsizetype RingSize = 1024;
// A job with fewer entries and fewer bytes than this is not worth a thread.
constexpr qsizetype ThreadedMinimum = 16;
constexpr qint64 ThreadedBytes = 4 << 20;
// A task is a run of neighbouring entries of up to TaskBytes, so that the
// threads share the bytes evenly; an entry as large as that is a task of
// its own. At most TaskEntries entries, so that taking one costs little and
// its small entries share one read; up to OneFolderTaskEntries when they all
// go into one folder, so that a folder's files stay with one thread.
constexpr qsizetype TaskEntries = 32;
constexpr qsizetype OneFolderTaskEntries = 128;
// Entries in a row into one folder that make the folder's end a task's end;
// shorter runs would make tasks too small to be worth taking.
constexpr qsizetype FolderRun = 8;
constexpr qint64 TaskBytes = 256 << 10;
// Prepared entries waiting in the queue: keeps the other threads fed while
// this one writes a task.
constexpr qsizetype Backlog = 256;
// A waiting thread looks again after this long even if nobody wakes it.
constexpr auto WaitLimit = std::chrono::milliseconds(20);

// Text as UTF-8, as QFile::encodeName makes it, into a reused buffer.
void ToUtf8(std::string &Out, QStringView Text)
{
    QStringEncoder encoder(QStringEncoder::Utf8, QStringEncoder::Flag::Stateless);
    Out.resize(size_t(encoder.requiredSpace(Text.size())));
    char *end = encoder.appendToBuffer(Out.data(), Text);
    Out.resize(size_t(end - Out.data()));
}

// What a failed publish means for the entry.
TwzEntryStatus PublishStatus(TwzSystemError Error, bool KeepExisting, bool SkipExisting)
{
    if (Error.NameTaken() && SkipExisting)
        return TwzEntryStatus::Skipped;
    if (Error.NameTaken() && KeepExisting)
        return TwzEntryStatus::Exists;
    // Closing reports the bytes the disk could not take after all.
    if (Error.NoRoom() || Error.DeviceFailed())
        return TwzEntryStatus::WriteError;
    return TwzEntryStatus::FileNotCreatable;
}

enum class TCopy { Done, ReadFailed, WriteFailed, Shrank, Stopped };

// Copies Size bytes at Offset of Source into Target: in the kernel where
// the file systems allow, otherwise through Buffer. Error is that of a
// failed read or write.
TCopy CopyRange(int Source, qint64 Offset, qint64 Size, int Target, char *Buffer,
                std::atomic<qint64> &BytesDone, const std::atomic<bool> &Stop,
                TwzSystemError &Error, const std::function<void()> &Poll = {})
{
    qint64 done = 0;
    bool inKernel = true;
    while (done < Size) {
        if (Poll && done > 0)
            Poll();
        if (Stop.load(std::memory_order_relaxed))
            return TCopy::Stopped;
        const qint64 step = qMin(Size - done, CopyStep);
        if (inKernel) {
            loff_t inPos = Offset + done;
            const ssize_t n = ::copy_file_range(Source, &inPos, Target, nullptr, size_t(step), 0);
            if (n < 0) {
                if (errno == EINTR)
                    continue;
                if (done == 0 && (errno == EXDEV || errno == EINVAL || errno == ENOSYS ||
                                  errno == EOPNOTSUPP || errno == EBADF)) {
                    inKernel = false;
                    continue;
                }
                Error = TwzSystemError::Last();
                // EIO and the like come from either side; the target's space
                // and size limits are the common ones.
                return Error.NoRoom() ? TCopy::WriteFailed : TCopy::ReadFailed;
            }
            if (n == 0)
                return TCopy::Shrank;
            done += n;
            BytesDone.fetch_add(n, std::memory_order_relaxed);
            continue;
        }
        const qint64 want = qMin(step, WindowSize);
        const ssize_t n = TwzRetryInterrupted(
            [&] { return ::pread(Source, Buffer, size_t(want), off_t(Offset + done)); });
        if (n < 0) {
            Error = TwzSystemError::Last();
            return TCopy::ReadFailed;
        }
        if (n == 0)
            return TCopy::Shrank;
        if ((Error = TwzWriteAll(Target, Buffer, size_t(n))))
            return TCopy::WriteFailed;
        done += n;
        BytesDone.fetch_add(n, std::memory_order_relaxed);
    }
    return TCopy::Done;
}

// What a failed copy means for the entry, and why.
TwzEntryStatus CopyStatus(TCopy Copy)
{
    switch (Copy) {
    case TCopy::WriteFailed:
        return TwzEntryStatus::WriteError;
    case TCopy::Stopped:
        return TwzEntryStatus::Cancelled;
    default:
        return TwzEntryStatus::EntryUnreadable;
    }
}

QString CopyReason(TCopy Copy, TwzSystemError Error)
{
    if (Copy == TCopy::Shrank)
        return TwzEntryReader::ShrankReason();
    return Copy == TCopy::Stopped ? QString() : Error.Reason();
}

enum class TSlotState { Free, Ready, Done };

} // namespace

struct TwzExtraction::TSlot
{
    // Ready: prepared, its file to be written; Done: nothing more to do.
    std::atomic<TSlotState> State{TSlotState::Free};
    qsizetype Request = -1;
    qsizetype Index = -1;
    qint64 Offset = 0;
    qint64 Size = 0;
    TwzStatus Status = TwzStatus::Written;
    QString Reason;
    qint64 Bytes = 0;
    bool IsFolder = false;
    // Handles ran out while others were working: to be done again alone.
    bool Retry = false;
    // The mapped path, "folder/sub/leaf" in bytes; the leaf starts at LeafStart.
    std::string Relative;
    size_t LeafStart = 0;

    // The folder to be made, or the file's folder.
    std::string_view FolderPath() const
    {
        const std::string_view relative(Relative);
        return IsFolder ? relative : relative.substr(0, LeafStart ? LeafStart - 1 : 0);
    }
    bool IsFile() const { return Status == TwzStatus::Written && !IsFolder; }
    bool IsSmallFile() const { return IsFile() && Size > 0 && Size <= SmallEntryLimit; }
};

// What one writing thread keeps between entries.
struct TwzExtraction::TWorker
{
    // The folders it makes and writes in: the job's for the caller's
    // thread, a tree of its own for a helper.
    TwzFolderTree *Folders = nullptr;
    std::unique_ptr<TwzFolderTree> OwnFolders;
    std::unique_ptr<char[]> Window;
    qint64 WindowStart = 0;
    qint64 WindowLength = 0;
    std::unique_ptr<char[]> Buffer;
    // Called between the steps of a large copy on the caller's thread, so
    // that progress shows and a stop is heard within the entry.
    std::function<void()> Poll;

    bool Covers(qint64 Offset, qint64 Size) const
    {
        return Offset >= WindowStart && Offset + Size <= WindowStart + WindowLength;
    }
};

// The bounded work queue: tasks of prepared requests, taken by the helper
// threads and by the caller's thread when it has nothing to report. The
// helpers are joined when the queue goes, also when a callback throws.
class TwzExtraction::TQueue
{
public:
    struct TTask
    {
        qsizetype Begin = 0;
        qsizetype End = 0;
    };

    ~TQueue() { Stop(); }

    // Helper threads that run Body(Task, Worker) for each task they take,
    // once SetUp(Worker) made them ready; one that cannot be leaves the
    // tasks to the others.
    template <typename TSetUp, typename TBody>
    void Start(int Helpers, const TSetUp &SetUp, const TBody &Body)
    {
        for (int t = 0; t < Helpers; ++t)
            FThreads.emplace_back([this, SetUp, Body] {
                TWorker worker;
                if (!SetUp(worker))
                    return;
                TTask task;
                while (Wait(task))
                    Body(task, worker);
            });
    }
    void Push(const TTask &Task)
    {
        {
            const std::lock_guard lock(FLock);
            FTasks.push_back(Task);
        }
        FQueued.fetch_add(Task.End - Task.Begin, std::memory_order_relaxed);
        FWorkAvailable.notify_one();
    }
    bool TryPop(TTask &Task)
    {
        const std::lock_guard lock(FLock);
        return PopLocked(Task);
    }
    // Requests in tasks not taken yet.
    qsizetype Queued() const { return FQueued.load(std::memory_order_relaxed); }
    // Wakes the caller when it waits for an entry to be finished.
    void Finished()
    {
        if (FCallerWaiting.load()) {
            {
                const std::lock_guard lock(FLock);
            }
            FWorkDone.notify_one();
        }
    }
    // The caller waits until Ready says so, a task comes, or a while passed.
    template <typename TReady> void WaitForWork(const TReady &Ready)
    {
        std::unique_lock lock(FLock);
        FCallerWaiting.store(true);
        FWorkDone.wait_for(lock, WaitLimit, [&] { return Ready() || !FTasks.empty(); });
        FCallerWaiting.store(false);
    }
    // Ends the helpers after the entry each is writing; tasks not taken stay.
    void Stop()
    {
        {
            const std::lock_guard lock(FLock);
            FQuit = true;
        }
        FWorkAvailable.notify_all();
        for (std::thread &thread : FThreads)
            thread.join();
        FThreads.clear();
    }
    bool Quitting() const { return FQuitting.load(std::memory_order_relaxed); }

private:
    bool PopLocked(TTask &Task)
    {
        if (FTasks.empty())
            return false;
        Task = FTasks.front();
        FTasks.pop_front();
        FQueued.fetch_sub(Task.End - Task.Begin, std::memory_order_relaxed);
        return true;
    }
    bool Wait(TTask &Task)
    {
        std::unique_lock lock(FLock);
        FWorkAvailable.wait(lock, [this] { return FQuit || !FTasks.empty(); });
        if (FQuit) {
            FQuitting.store(true);
            return false;
        }
        return PopLocked(Task);
    }

    std::mutex FLock;
    std::condition_variable FWorkAvailable;
    std::condition_variable FWorkDone;
    std::deque<TTask> FTasks;
    std::atomic<qsizetype> FQueued{0};
    std::atomic<bool> FCallerWaiting{false};
    std::atomic<bool> FQuitting{false};
    bool FQuit = false;
    std::vector<std::thread> FThreads;
};

TwzExtraction::TwzExtraction(const TwzCMB &Archive) : FArchive(Archive) {}

TwzExtraction::~TwzExtraction() = default;

QString TwzExtraction::FolderWithBytesReason(qint64 Size)
{
    return QCoreApplication::translate("TwzExtraction",
                                       "the name denotes a folder, but the entry holds %1 bytes")
        .arg(Size);
}

void TwzExtraction::Open(const QString &Folder)
{
    FFolders.Open(Folder);
}

void TwzExtraction::AddEntry(qsizetype Index)
{
    FRequests.push_back(Index);
}

void TwzExtraction::AddAllEntries()
{
    FAll = true;
}

void TwzExtraction::AddName(const QString &Name, const QString &OutputName)
{
    FRequests.push_back(-1 - FNames.size());
    FNames.append(Name);
    FOutputNames.append(OutputName);
}

qsizetype TwzExtraction::RequestCount() const
{
    return FAll ? FArchive.Count() : static_cast<qsizetype>(FRequests.size());
}

qint64 TwzExtraction::RequestedBytes() const
{
    qint64 total = 0;
    const qsizetype count = RequestCount();
    for (qsizetype r = 0; r < count; ++r) {
        qsizetype index = FAll ? r : FRequests[size_t(r)];
        if (index < 0)
            index = FArchive.FindItem(FNames[-1 - index]);
        if (index >= 0)
            total += qMax<qint64>(FArchive.ItemSize(index), 0);
    }
    return total;
}

void TwzExtraction::Hold(bool On)
{
    {
        std::lock_guard lock(FHoldLock);
        FHeld.store(On);
    }
    FHoldChanged.notify_all();
}

void TwzExtraction::WaitWhileHeld(const TQueue &Queue)
{
    std::unique_lock lock(FHoldLock);
    while (FHeld.load() && !FStop.load(std::memory_order_relaxed) && !Queue.Quitting())
        FHoldChanged.wait_for(lock, WaitLimit);
}

bool TwzExtraction::OpenDataFile(QString &Reason)
{
    if (!FDataTried) {
        FDataTried = true;
        const QString name = FArchive.DataFileName();
        const auto open = [&] {
            try {
                FData.OpenFile(name);
                FDataReason.clear();
                return true;
            } catch (const TwzError &e) {
                FDataReason = name.isEmpty() ? FArchive.NoDataFileReason()
                                             : QStringLiteral("%1: %2").arg(name, e.Reason());
                return false;
            }
        };
        // The folders' cached handles may be what keeps it from opening.
        if (!open() && !name.isEmpty()) {
            FFolders.CloseCached();
            open();
        }
    }
    Reason = FDataReason;
    return FData.IsOpen();
}

void TwzExtraction::ReserveHandles(qsizetype Requests) const
{
    // Growing the handle table of a process with more than one thread
    // waits for an RCU grace period, milliseconds each time; grown now,
    // while this thread is alone, it has room for the folders the cache
    // may hold and the files in flight. Not beyond what most archives
    // need: a larger table costs every call that looks a handle up.
    constexpr quint64 Enough = 1000;
    rlimit limit{};
    if (::getrlimit(RLIMIT_NOFILE, &limit) != 0 || limit.rlim_cur < 2)
        return;
    const quint64 wanted =
        qMin<quint64>(qMin<quint64>(quint64(Requests), FFolders.Capacity()), Enough) + 24;
    const quint64 highest = qMin<quint64>(wanted, quint64(limit.rlim_cur) - 1);
    const int probe = ::fcntl(FFolders.Root(), F_DUPFD_CLOEXEC, int(highest));
    if (probe >= 0)
        ::close(probe);
}

qint64 TwzExtraction::DataFileSize() const
{
    return FData.IsOpen() ? FData.File().Size() : -1;
}

void TwzExtraction::Prepare(TSlot &Slot, qsizetype Request)
{
    Slot.Request = Request;
    Slot.Status = TwzStatus::Written;
    Slot.Reason.clear();
    Slot.Bytes = 0;
    Slot.IsFolder = false;
    Slot.Retry = false;
    Slot.Relative.clear();
    Slot.LeafStart = 0;
    Slot.Index = -1;
    Slot.Offset = Slot.Size = 0;

    // The name as UTF-8 bytes, straight from the entry store: no string
    // is made for it unless a result needs one.
    const qint64 request = FAll ? Request : FRequests[size_t(Request)];
    std::string_view pathName;
    if (request >= 0) {
        Slot.Index = request;
        const QUtf8StringView name = FArchive.ItemNameUtf8(request);
        pathName =
            std::string_view(reinterpret_cast<const char *>(name.data()), size_t(name.size()));
    } else {
        const qsizetype n = -1 - request;
        Slot.Index = FArchive.FirstReadableItem(FNames[n], DataFileSize());
        if (Slot.Index < 0) {
            Slot.Status = TwzStatus::NotFound;
            return;
        }
        ToUtf8(FNameBytes, FOutputNames[n].isEmpty() ? FNames[n] : FOutputNames[n]);
        pathName = FNameBytes;
    }
    Slot.Offset = FArchive.ItemOffset(Slot.Index);
    Slot.Size = FArchive.ItemSize(Slot.Index);

    const QString refused = TwzSafePath::SplitUtf8(pathName, FComponents);
    if (!refused.isEmpty()) {
        Slot.Status = TwzStatus::UnsafeName;
        Slot.Reason = refused;
        return;
    }
    Slot.IsFolder = TwzSafePath::DenotesFolder(pathName);
    const size_t components = FComponents.size();
    if (components <= size_t(qMax(FStrip, 0))) {
        Slot.Status = TwzStatus::Skipped;
        return;
    }
    for (size_t i = size_t(qMax(FStrip, 0)); i < components; ++i) {
        if (!Slot.Relative.empty())
            Slot.Relative.push_back('/');
        if (i + 1 == components)
            Slot.LeafStart = Slot.Relative.size();
        Slot.Relative.append(FComponents[i]);
    }

    // What is known to fail fails before a folder is made for it: a failed
    // entry leaves nothing behind. Every entry needs its data file, an empty
    // one too, and lies within it by the readers' one rule.
    if (Slot.IsFolder && Slot.Size > 0) {
        Slot.Status = TwzStatus::FileNotCreatable;
        Slot.Reason = FolderWithBytesReason(Slot.Size);
        return;
    }
    if (QString reason; !OpenDataFile(reason)) {
        Slot.Status = TwzStatus::EntryUnreadable;
        Slot.Reason = reason;
        return;
    }
    if (const TwzEntryReader::TwzResult check = FData.Check(Slot.Offset, Slot.Size); !check.Ok()) {
        Slot.Status = TwzStatus::EntryUnreadable;
        Slot.Reason = check.Text();
    }
}

bool TwzExtraction::SetUpHelper(TWorker &Worker, int DataHandle, size_t Capacity)
{
    // Its own handles, its own lookups: a helper thread that shares the
    // caller's table pays for it in every call that names a handle.
    const bool own = TwzOwnHandleTable({FFolders.Root(), DataHandle});
    try {
        Worker.OwnFolders = std::make_unique<TwzFolderTree>();
        Worker.OwnFolders->OpenFrom(FFolders);
    } catch (const TwzError &) {
        return false; // handles ran out: the other threads do the work
    }
    // Sharing one table, the trees share its room.
    Worker.OwnFolders->SetCapacity(own ? Capacity : Capacity / 2);
    Worker.Folders = Worker.OwnFolders.get();
    return true;
}

void TwzExtraction::Write(TSlot &Slot, TWorker &Worker, qint64 ReadEnd)
{
    if (Slot.Status != TwzStatus::Written)
        return;
    TwzFolderTree &folders = *Worker.Folders;
    for (bool retried = false;; retried = true) {
        TwzFolderTree::TWalk walk = folders.Walk(Slot.FolderPath());
        if (walk.Handle.Fd < 0) {
            Slot.Status = TwzStatus::FolderNotCreatable;
            Slot.Reason = std::move(walk.Reason);
            Slot.Retry = walk.OutOfHandles;
            return;
        }
        // A folder entry is done once the folder is there.
        if (!Slot.IsFolder)
            WriteFile(Slot, walk.Handle.Fd, Worker, ReadEnd);
        TwzFolderTree::Release(walk.Handle);
        if (!Slot.Retry || retried)
            return;
        // Handles ran out: give up the cached ones, keep fewer, try again.
        folders.CloseCached();
        folders.SetCapacity(folders.Capacity() / 2);
        Slot.Retry = false;
        Slot.Status = TwzStatus::Written;
        Slot.Reason.clear();
    }
}

void TwzExtraction::WriteFile(TSlot &Slot, int Folder, TWorker &Worker, qint64 ReadEnd)
{
    const char *leaf = Slot.Relative.c_str() + Slot.LeafStart;
    const auto fail = [&Slot](TwzStatus Status, const QString &Reason) {
        Slot.Status = Status;
        Slot.Reason = Reason;
    };
    struct stat st;
    if ((FKeepExisting || FSkipExisting) &&
        ::fstatat(Folder, leaf, &st, AT_SYMLINK_NOFOLLOW) == 0) {
        if (FSkipExisting)
            Slot.Status = TwzStatus::Skipped;
        else
            fail(TwzStatus::Exists, TwzSystemReason(EEXIST));
        return;
    }

    TwzAtomicFile file;
    TwzSystemError error = file.Create(Folder, FAnonymousFiles);
    if (error) {
        if (error.OutOfHandles())
            Slot.Retry = true;
        fail(TwzStatus::FileNotCreatable, error.Reason());
        return;
    }

    const TwzRegularFile &data = FData.File();
    const qint64 size = Slot.Size;
    if (size > 0 && size <= SmallEntryLimit) {
        // Small entries mostly follow each other in the data file: one read
        // serves many.
        if (!Worker.Covers(Slot.Offset, size)) {
            if (!Worker.Window)
                Worker.Window.reset(new char[WindowSize]);
            Worker.WindowStart = Slot.Offset;
            Worker.WindowLength = 0;
            const qint64 want = ReadEnd > Slot.Offset
                                    ? qBound(size, ReadEnd - Slot.Offset, WindowSize)
                                    : WindowSize;
            const auto [got, readError] = data.ReadAt(Worker.Window.get(), want, Slot.Offset);
            if (got < size) {
                fail(TwzStatus::EntryUnreadable,
                     got < 0 ? readError.Reason() : TwzEntryReader::ShrankReason());
                return;
            }
            Worker.WindowLength = got;
        }
        error = TwzWriteAll(file.Handle(), Worker.Window.get() + (Slot.Offset - Worker.WindowStart),
                            size_t(size));
        if (error) {
            fail(TwzStatus::WriteError, error.Reason());
            return;
        }
        FBytesDone.fetch_add(size, std::memory_order_relaxed);
    } else if (size > 0) {
        if (!Worker.Buffer)
            Worker.Buffer.reset(new char[WindowSize]);
        const TCopy copied = CopyRange(data.Handle(), Slot.Offset, size, file.Handle(),
                                       Worker.Buffer.get(), FBytesDone, FStop, error, Worker.Poll);
        if (copied != TCopy::Done)
            return fail(CopyStatus(copied), CopyReason(copied, error));
    }

    error = file.Publish(leaf, !(FKeepExisting || FSkipExisting));
    if (error) {
        const TwzStatus status = PublishStatus(error, FKeepExisting, FSkipExisting);
        if (status == TwzStatus::Skipped)
            Slot.Status = status;
        else
            fail(status, error.Reason());
        return;
    }
    Slot.Bytes = size;
}

void TwzExtraction::Report(TSlot &Slot, const TwzResultSink &OnResult, TwzSummary &Summary)
{
    TwzResult result;
    result.Status = Slot.Status;
    result.Request = Slot.Request;
    result.Index = Slot.Index;
    result.Reason = std::move(Slot.Reason);
    result.Bytes = Slot.Bytes;
    result.IsFolder = Slot.IsFolder;
    const bool named = !FNamesOfFailuresOnly || !result.Ok();
    if (named) {
        const qint64 request = FAll ? result.Request : FRequests[size_t(result.Request)];
        result.Name = request >= 0 ? FArchive.ItemName(request) : FNames[-1 - request];
    }
    if (named && !Slot.Relative.empty()) {
        if (FPathPrefix.isEmpty()) {
            const QString root = FFolders.Folder();
            FPathPrefix = root == QLatin1String("/") ? root : root + QLatin1Char('/');
        }
        result.Path = FPathPrefix + TwzFromUtf8(QByteArrayView(Slot.Relative.data(),
                                                               qsizetype(Slot.Relative.size())));
        // The folder is the path up to its leaf: the leaf holds no "/".
        if (Slot.IsFolder)
            result.Folder = result.Path;
        else if (Slot.LeafStart == 0)
            result.Folder = FFolders.Folder();
        else
            result.Folder = result.Path.first(result.Path.lastIndexOf(QLatin1Char('/')));
    }
    ++Summary.Entries;
    if (!result.Ok())
        ++Summary.Failed;
    Summary.Bytes += result.Bytes;
    if (OnResult)
        OnResult(result);
}

TwzExtraction::TSlot &TwzExtraction::SlotOf(qsizetype Request)
{
    return FRing[size_t(Request) % FRing.size()];
}

void TwzExtraction::WriteTask(qsizetype Begin, qsizetype End, TWorker &Worker, TQueue &Queue)
{
    for (qsizetype r = Begin; r < End; ++r) {
        if (FHeld.load(std::memory_order_relaxed))
            WaitWhileHeld(Queue);
        if (FStop.load(std::memory_order_relaxed) || Queue.Quitting())
            return; // what is left stays Ready: dropped, or done again alone
        TSlot &slot = SlotOf(r);
        if (slot.State.load(std::memory_order_acquire) != TSlotState::Ready)
            continue;
        // The small entries of a task mostly follow each other in the data
        // file: one read of just their bytes serves them all, and each thread
        // reads only what it writes.
        qint64 readEnd = 0;
        if (slot.IsSmallFile() && !Worker.Covers(slot.Offset, slot.Size)) {
            readEnd = slot.Offset + slot.Size;
            for (qsizetype q = r + 1; q < End; ++q) {
                const TSlot &next = SlotOf(q);
                if (next.State.load(std::memory_order_acquire) != TSlotState::Ready)
                    continue;
                if (!next.IsSmallFile() || next.Offset < slot.Offset ||
                    next.Offset + next.Size - slot.Offset > WindowSize)
                    break;
                readEnd = qMax(readEnd, next.Offset + next.Size);
            }
        }
        Write(slot, Worker, readEnd);
        slot.State.store(TSlotState::Done);
        Queue.Finished();
    }
}

TwzExtraction::TwzSummary TwzExtraction::Run(const TwzResultSink &OnResult,
                                             const TwzProgressSink &OnProgress)
{
    FBytesDone.store(0);
    FPathPrefix.clear();
    const qsizetype count = RequestCount();
    if (count == 0)
        return TwzSummary();
    // Everything the threads read is settled before they start.
    QString ignored;
    OpenDataFile(ignored);
    // Only names asked for are looked up.
    if (!FNames.isEmpty())
        FArchive.PrepareLookup();

    const bool threaded = FThreads > 1 && FFolders.Capacity() > 0 &&
                          (count >= ThreadedMinimum || RequestedBytes() >= ThreadedBytes);
    const TwzSummary summary =
        threaded ? RunThreaded(OnResult, OnProgress) : RunAlone(OnResult, OnProgress);
    if (OnProgress && !summary.Cancelled)
        OnProgress(summary.Entries, FBytesDone.load(std::memory_order_relaxed));
    return summary;
}

// One entry at a time on the caller's thread, each reported before the next
// is touched: a stop asked for on a result leaves the later entries alone.
TwzExtraction::TwzSummary TwzExtraction::RunAlone(const TwzResultSink &OnResult,
                                                  const TwzProgressSink &OnProgress)
{
    TwzSummary summary;
    FRing = std::vector<TSlot>(1);
    const auto dropRing = qScopeGuard([this] { FRing.clear(); });
    TSlot &slot = FRing.front();
    TWorker own;
    own.Folders = &FFolders;
    own.Poll = [&] {
        if (OnProgress && !OnProgress(summary.Entries, FBytesDone.load(std::memory_order_relaxed)))
            RequestStop();
    };
    const qsizetype count = RequestCount();
    for (qsizetype r = 0; r < count && !FStop.load(std::memory_order_relaxed); ++r) {
        Prepare(slot, r);
        Write(slot, own);
        if (slot.Status == TwzStatus::Cancelled)
            break;
        Report(slot, OnResult, summary);
        if (OnProgress && !OnProgress(summary.Entries, FBytesDone.load(std::memory_order_relaxed)))
            RequestStop();
    }
    summary.Cancelled = FStop.load(std::memory_order_relaxed);
    return summary;
}

TwzExtraction::TwzSummary TwzExtraction::RunThreaded(const TwzResultSink &OnResult,
                                                     const TwzProgressSink &OnProgress)
{
    TwzSummary summary;
    const qsizetype count = RequestCount();
    FRing = std::vector<TSlot>(static_cast<size_t>(qMin(count, RingSize)));
    const auto dropRing = qScopeGuard([this] { FRing.clear(); });
    const qsizetype ring = qsizetype(FRing.size());
    TWorker own;
    own.Folders = &FFolders;
    own.Poll = [&] {
        if (OnProgress && !OnProgress(summary.Entries, FBytesDone.load(std::memory_order_relaxed)))
            RequestStop();
    };
    ReserveHandles(count);
    // Taken now: this thread's tree may change while the helpers start.
    const int dataHandle = FData.IsOpen() ? FData.File().Handle() : -1;
    const size_t capacity = FFolders.Capacity();
    // Declared after the ring: its helpers are joined before the ring goes.
    TQueue queue;
    queue.Start(
        FThreads - 1,
        [this, dataHandle, capacity](TWorker &Worker) {
            return SetUpHelper(Worker, dataHandle, capacity);
        },
        [this, &queue](const TQueue::TTask &Task, TWorker &Worker) {
            WriteTask(Task.Begin, Task.End, Worker, queue);
        });
    bool threaded = true;

    qsizetype prepared = 0;
    qsizetype reported = 0;
    // The task being gathered: its first request and its bytes.
    qsizetype taskStart = 0;
    qint64 taskBytes = 0;
    const auto closeTask = [&] {
        if (taskStart < prepared && threaded)
            queue.Push({taskStart, prepared});
        taskStart = prepared;
        taskBytes = 0;
    };
    // The folder of the last entry gathered, and how many in a row went there.
    std::string runFolder;
    qsizetype runLength = 0;
    bool stopping = false;
    auto lastProgress = std::chrono::steady_clock::now();
    while (reported < count) {
        bool moved = false;
        // Prepare ahead: folders are made here, files gathered into tasks
        // for whichever thread is free.
        while (!stopping && prepared < count && prepared - reported < ring &&
               (!threaded || queue.Queued() + (prepared - taskStart) < Backlog)) {
            TSlot &slot = SlotOf(prepared);
            Prepare(slot, prepared);
            moved = true;
            if (!threaded) {
                Write(slot, own);
                slot.State.store(TSlotState::Done, std::memory_order_release);
                ++prepared;
                break;
            }
            // What failed already is done; folders are made, and files
            // written, by the thread that takes the task.
            if (slot.Status != TwzStatus::Written) {
                slot.State.store(TSlotState::Done, std::memory_order_release);
                ++prepared;
                continue;
            }
            // A large entry is a task of its own, so that large entries
            // spread over the threads.
            if (slot.Size >= TaskBytes)
                closeTask();
            // Files made in one folder queue on that folder's locks: where
            // the entries come folder by folder, a task ends with its folder,
            // so that the threads work in different ones.
            if (slot.FolderPath() != runFolder) {
                if (runLength >= FolderRun && prepared > taskStart)
                    closeTask();
                runFolder.assign(slot.FolderPath());
                runLength = 0;
            }
            ++runLength;
            slot.State.store(TSlotState::Ready, std::memory_order_release);
            ++prepared;
            taskBytes += slot.Size;
            // A task within one folder may hold more entries: it is cut by bytes.
            const qsizetype taskEntries = prepared - taskStart;
            const qsizetype entryLimit =
                runLength >= taskEntries ? OneFolderTaskEntries : TaskEntries;
            if (taskEntries >= entryLimit || taskBytes >= TaskBytes)
                closeTask();
        }
        closeTask();

        // Report in request order what is finished.
        while (reported < prepared) {
            TSlot &slot = SlotOf(reported);
            if (slot.State.load(std::memory_order_acquire) != TSlotState::Done)
                break;
            if (slot.Retry && threaded && !stopping) {
                // Handles ran out while the threads hold cached ones: finish
                // alone, with the cache given up, from this entry on.
                queue.Stop();
                threaded = false;
                FFolders.CloseCached();
                FFolders.SetCapacity(FFolders.Capacity() / 2);
                for (qsizetype r = reported; r < prepared; ++r) {
                    TSlot &redo = SlotOf(r);
                    if (redo.State.load() == TSlotState::Done && !redo.Retry)
                        continue;
                    Prepare(redo, r);
                    Write(redo, own);
                    redo.Retry = false;
                    redo.State.store(TSlotState::Done);
                }
                taskStart = prepared;
                continue;
            }
            if (slot.Status != TwzStatus::Cancelled)
                Report(slot, OnResult, summary);
            slot.State.store(TSlotState::Free, std::memory_order_relaxed);
            ++reported;
            moved = true;
        }

        const auto now = std::chrono::steady_clock::now();
        if (OnProgress && !stopping && (moved || now - lastProgress > WaitLimit * 2)) {
            lastProgress = now;
            if (!OnProgress(summary.Entries, FBytesDone.load(std::memory_order_relaxed)))
                RequestStop();
        }
        if (FStop.load(std::memory_order_relaxed))
            stopping = true;
        if (stopping) {
            // The entries in progress end (dropped whole when unfinished);
            // what was finished before is still reported.
            queue.Stop();
            for (qsizetype r = reported; r < prepared; ++r) {
                TSlot &slot = SlotOf(r);
                if (slot.State.load() == TSlotState::Done && slot.Status != TwzStatus::Cancelled &&
                    !slot.Retry)
                    Report(slot, OnResult, summary);
            }
            summary.Cancelled = true;
            break;
        }
        if (!threaded || reported == count)
            continue;

        // This thread writes a task too; with none left it waits for the
        // entry to be reported next.
        TQueue::TTask task;
        if (queue.TryPop(task)) {
            WriteTask(task.Begin, task.End, own, queue);
            continue;
        }
        if (moved)
            continue;
        const TSlot &next = SlotOf(reported);
        queue.WaitForWork([&] {
            return next.State.load() == TSlotState::Done || FStop.load(std::memory_order_relaxed);
        });
    }
    return summary;
}

TwzExtraction::TwzResult TwzExtraction::CopyTo(int Handle, const QString &Name,
                                               const TwzProgressSink &OnProgress)
{
    QString reason;
    OpenDataFile(reason);
    const qsizetype index = FArchive.FirstReadableItem(Name, DataFileSize());
    if (index < 0) {
        TwzResult result;
        result.Name = Name;
        result.Status = TwzStatus::NotFound;
        return result;
    }
    TwzResult result = CopyEntryTo(Handle, index, OnProgress);
    result.Name = Name;
    return result;
}

TwzExtraction::TwzResult TwzExtraction::CopyEntryTo(int Handle, qsizetype Index,
                                                    const TwzProgressSink &OnProgress)
{
    TwzResult result;
    result.Index = Index;
    result.Name = FArchive.ItemName(Index);
    QString reason;
    const bool haveData = OpenDataFile(reason);
    const auto fail = [&](TwzStatus Status, const QString &Why) {
        result.Status = Status;
        result.Reason = Why;
        return result;
    };
    const qint64 offset = FArchive.ItemOffset(Index);
    const qint64 size = FArchive.ItemSize(Index);
    if (!haveData)
        return fail(TwzStatus::EntryUnreadable, reason);
    if (const TwzEntryReader::TwzResult check = FData.Check(offset, size); !check.Ok())
        return fail(TwzStatus::EntryUnreadable, check.Text());
    if (size == 0)
        return result;

    std::unique_ptr<char[]> buffer(new char[WindowSize]);
    std::atomic<qint64> done{0};
    while (done.load() < size) {
        if (OnProgress && !OnProgress(0, done.load()))
            RequestStop();
        TwzSystemError error;
        const qint64 at = done.load();
        const TCopy copied =
            CopyRange(FData.File().Handle(), offset + at, qMin(size - at, CopyStep), Handle,
                      buffer.get(), done, FStop, error);
        if (copied != TCopy::Done)
            return fail(CopyStatus(copied), CopyReason(copied, error));
    }
    result.Bytes = size;
    return result;
}
