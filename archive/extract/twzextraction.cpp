#include "twzextraction.h"

#include "twzatomicfile.h"
#include "twzcmb.h"
#include "twzregularfile.h"
#include "twzsafepath.h"
#include "twzsyscalls.h"
#include "twzutf8.h"

#include <QFile>
#include <QScopeGuard>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <sys/stat.h>
#include <thread>

namespace {

// Entries up to this size are read through a window of the data file that
// serves many of them with one read; larger ones are copied in the kernel.
constexpr qint64 SmallEntryLimit = 64 << 10;
constexpr qint64 WindowSize = 1 << 20;
// A large copy looks at the stop request between steps of this size.
constexpr qint64 CopyStep = 1 << 20;
// Entries prepared ahead of the one reported next: bounds memory and the
// folder handles in use.
constexpr qsizetype RingSize = 1024;
// Fewer entries than this are not worth a thread.
constexpr qsizetype ThreadedMinimum = 16;
// A thread takes entries in runs: long enough that taking one costs little
// and that its small entries share one read, short enough in entries and
// bytes that both threads stay busy to the end.
constexpr qsizetype RunEntries = 32;
constexpr qint64 RunBytes = 256 << 10;
// Prepared entries not yet taken: keeps the other thread fed while this one
// writes a run.
constexpr qsizetype Backlog = 256;
// A waiting thread looks again after this long even if nobody wakes it.
constexpr auto WaitLimit = std::chrono::milliseconds(20);

const QString ShrankReason = QStringLiteral("the data file ended before the entry did");
const QString BeyondReason = QStringLiteral("the entry lies beyond the end of the data file");

bool IsSeparator(char C)
{
    return C == '\\' || C == '/';
}

// "img\" and "img\." name a folder, not a file.
bool DenotesFolder(std::string_view Name)
{
    const size_t k = Name.size();
    if (k == 0)
        return false;
    if (IsSeparator(Name[k - 1]))
        return true;
    return Name[k - 1] == '.' && (k == 1 || IsSeparator(Name[k - 2]));
}

// UTF-8 as QFile::encodeName makes it, into a reused buffer.
void AppendUtf8(std::string &Out, QStringView Text)
{
    const qsizetype n = Text.size();
    for (qsizetype i = 0; i < n; ++i) {
        char32_t c = Text[i].unicode();
        if (c < 0x80) {
            Out.push_back(static_cast<char>(c));
            continue;
        }
        if (QChar::isHighSurrogate(c) && i + 1 < n &&
            QChar::isLowSurrogate(Text[i + 1].unicode())) {
            c = QChar::surrogateToUcs4(static_cast<char16_t>(c), Text[i + 1].unicode());
            ++i;
        } else if (QChar::isSurrogate(c)) {
            c = 0xFFFD;
        }
        if (c < 0x800) {
            Out.push_back(static_cast<char>(0xC0 | (c >> 6)));
        } else if (c < 0x10000) {
            Out.push_back(static_cast<char>(0xE0 | (c >> 12)));
            Out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
        } else {
            Out.push_back(static_cast<char>(0xF0 | (c >> 18)));
            Out.push_back(static_cast<char>(0x80 | ((c >> 12) & 0x3F)));
            Out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
        }
        Out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    }
}

// What a failed publish means for the entry.
TwzEntryStatus PublishStatus(int Error, bool KeepExisting, bool SkipExisting)
{
    if (Error == EEXIST && SkipExisting)
        return TwzEntryStatus::Skipped;
    if (Error == EEXIST && KeepExisting)
        return TwzEntryStatus::Exists;
    // Closing reports the bytes the disk could not take after all.
    if (Error == ENOSPC || Error == EDQUOT || Error == EIO || Error == EFBIG)
        return TwzEntryStatus::WriteError;
    return TwzEntryStatus::FileNotCreatable;
}

} // namespace

enum class TSlotState { Free, Ready, Done };

struct TwzExtraction::TSlot
{
    std::atomic<TSlotState> State{TSlotState::Free};
    std::atomic<qsizetype> Request{-1};
    // In the first slot of a published run: the request after the run.
    std::atomic<qsizetype> RunEnd{0};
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
    TwzFolderTree::THandle Folder;

    bool IsFile() const { return Status == TwzStatus::Written && !IsFolder; }
    bool IsSmallFile() const { return IsFile() && Size > 0 && Size <= SmallEntryLimit; }
};

// What one writing thread keeps between entries.
struct TwzExtraction::TWorker
{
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

// The helper threads and what they share with the caller's thread. Runs are
// taken without a lock; the lock only guards going to sleep, and a thread is
// woken only when it sleeps, so that most entries cost no system call for
// the hand-over.
class TwzExtraction::TPool
{
public:
    std::atomic<qsizetype> Published{0}; // requests in runs that may be taken
    std::atomic<qsizetype> Claimed{0};   // requests in runs taken
    std::atomic<bool> Quit{false};
    std::atomic<int> WorkersAsleep{0};
    std::atomic<bool> CallerAsleep{false};
    std::mutex Lock;
    std::condition_variable WorkAvailable;
    std::condition_variable WorkDone;
    std::vector<std::thread> Threads;

    void WakeWorkers()
    {
        if (WorkersAsleep.load() > 0) {
            {
                std::lock_guard lock(Lock);
            }
            WorkAvailable.notify_all();
        }
    }
    void WakeCaller()
    {
        if (CallerAsleep.load()) {
            {
                std::lock_guard lock(Lock);
            }
            WorkDone.notify_one();
        }
    }
};

TwzExtraction::TwzExtraction(const TwzCMB &Archive) : FArchive(Archive) {}

TwzExtraction::~TwzExtraction() = default;

bool TwzExtraction::Open(const QString &Folder, QString *Reason)
{
    return FFolders.Open(Folder, Reason);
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

bool TwzExtraction::OpenDataFile(QString &Reason)
{
    if (!FDataFileTried) {
        FDataFileTried = true;
        const QString name = FArchive.DataFileName();
        if (name.isEmpty()) {
            FDataFileReason = FArchive.NoDataFileReason();
        } else {
            auto file = std::make_unique<TwzRegularFile>();
            QString why;
            bool opened = file->Open(name, &why);
            if (!opened && TwzOutOfHandles(errno)) {
                FFolders.CloseCached();
                opened = file->Open(name, &why);
            }
            if (opened && file->LockShared(&why))
                FDataFile = std::move(file);
            else
                FDataFileReason = QStringLiteral("%1: %2").arg(name, why);
        }
    }
    Reason = FDataFileReason;
    return FDataFile != nullptr;
}

qsizetype TwzExtraction::FirstReadable(const QString &Name) const
{
    qsizetype last = -1;
    for (qsizetype i = FArchive.FindItem(Name); i >= 0; i = FArchive.NextItemOfSameName(i)) {
        const qint64 offset = FArchive.ItemOffset(i);
        const qint64 size = FArchive.ItemSize(i);
        if (offset >= 0 && size >= 0 && FDataFile && offset + size <= FDataFile->Size())
            return i;
        last = i;
    }
    return last;
}

void TwzExtraction::Prepare(TSlot &Slot, qsizetype Request, bool MayClose)
{
    Slot.Request.store(Request, std::memory_order_relaxed);
    Slot.Status = TwzStatus::Written;
    Slot.Reason.clear();
    Slot.Bytes = 0;
    Slot.IsFolder = false;
    Slot.Retry = false;
    Slot.Relative.clear();
    Slot.LeafStart = 0;
    Slot.Folder = {};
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
        Slot.Index = FirstReadable(FNames[n]);
        if (Slot.Index < 0) {
            Slot.Status = TwzStatus::NotFound;
            Slot.Reason = QStringLiteral("no entry of that name");
            return;
        }
        FNameBytes.clear();
        AppendUtf8(FNameBytes, FOutputNames[n].isEmpty() ? FNames[n] : FOutputNames[n]);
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
    Slot.IsFolder = DenotesFolder(pathName);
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
    // one too.
    if (Slot.IsFolder && Slot.Size > 0) {
        Slot.Status = TwzStatus::FileNotCreatable;
        Slot.Reason = QStringLiteral("the name denotes a folder, but the entry holds %1 bytes")
                          .arg(Slot.Size);
        return;
    }
    if (QString reason; !OpenDataFile(reason)) {
        Slot.Status = TwzStatus::EntryUnreadable;
        Slot.Reason = reason;
        return;
    }
    if (Slot.Offset < 0 || Slot.Size < 0) {
        Slot.Status = TwzStatus::EntryUnreadable;
        Slot.Reason = QStringLiteral("negative offset or size");
        return;
    }
    if (Slot.Offset + Slot.Size > FDataFile->Size()) {
        Slot.Status = TwzStatus::EntryUnreadable;
        Slot.Reason = BeyondReason;
        return;
    }

    const std::string_view relative(Slot.Relative);
    const std::string_view folder =
        Slot.IsFolder ? relative : relative.substr(0, Slot.LeafStart ? Slot.LeafStart - 1 : 0);
    int error = 0;
    Slot.Folder = FFolders.Walk(folder, Slot.Reason, error, MayClose);
    if (Slot.Folder.Fd < 0) {
        if (!MayClose && TwzOutOfHandles(error))
            Slot.Retry = true;
        Slot.Status = TwzStatus::FolderNotCreatable;
        return;
    }
    // A folder entry is done once the folder is there.
    if (Slot.IsFolder)
        TwzFolderTree::Release(Slot.Folder);
}

namespace {

enum class TCopy { Done, ReadFailed, WriteFailed, Shrank, Stopped };

// Copies Size bytes at Offset of Source into Target: in the kernel where
// the file systems allow, otherwise through Buffer. Error is the errno of
// a failed read or write.
TCopy CopyRange(int Source, qint64 Offset, qint64 Size, int Target, char *Buffer,
                std::atomic<qint64> &BytesDone, const std::atomic<bool> &Stop, int &Error,
                const std::function<void()> &Poll = {})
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
                Error = errno;
                // EIO and the like come from either side; the target's space
                // and size limits are the common ones.
                return (Error == ENOSPC || Error == EFBIG || Error == EDQUOT) ? TCopy::WriteFailed
                                                                              : TCopy::ReadFailed;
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
            Error = errno;
            return TCopy::ReadFailed;
        }
        if (n == 0)
            return TCopy::Shrank;
        if ((Error = TwzWriteAll(Target, Buffer, size_t(n))) != 0)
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

QString CopyReason(TCopy Copy, int Error)
{
    if (Copy == TCopy::Shrank)
        return ShrankReason;
    return Copy == TCopy::Stopped ? QString() : TwzSystemReason(Error);
}

} // namespace

void TwzExtraction::WriteFile(TSlot &Slot, TWorker &Worker, qint64 ReadEnd)
{
    // A folder handle of the slot's own is not kept past its file.
    const auto releaseFolder = qScopeGuard([&Slot] { TwzFolderTree::Release(Slot.Folder); });
    const char *leaf = Slot.Relative.c_str() + Slot.LeafStart;
    const int folder = Slot.Folder.Fd;
    const auto fail = [&Slot](TwzStatus Status, const QString &Reason) {
        Slot.Status = Status;
        Slot.Reason = Reason;
    };
    struct stat st;
    if ((FKeepExisting || FSkipExisting) &&
        ::fstatat(folder, leaf, &st, AT_SYMLINK_NOFOLLOW) == 0) {
        if (FSkipExisting)
            Slot.Status = TwzStatus::Skipped;
        else
            fail(TwzStatus::Exists, TwzSystemReason(EEXIST));
        return;
    }

    TwzAtomicFile file;
    int error = file.Create(folder, FAnonymousFiles);
    if (error != 0) {
        if (TwzOutOfHandles(error))
            Slot.Retry = true;
        fail(TwzStatus::FileNotCreatable, TwzSystemReason(error));
        return;
    }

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
            const qint64 got = FDataFile->ReadAt(Worker.Window.get(), want, Slot.Offset);
            if (got < size) {
                fail(TwzStatus::EntryUnreadable, got < 0 ? TwzSystemReason(errno) : ShrankReason);
                return;
            }
            Worker.WindowLength = got;
        }
        error = TwzWriteAll(file.Handle(), Worker.Window.get() + (Slot.Offset - Worker.WindowStart),
                            size_t(size));
        if (error != 0) {
            fail(TwzStatus::WriteError, TwzSystemReason(error));
            return;
        }
        FBytesDone.fetch_add(size, std::memory_order_relaxed);
    } else if (size > 0) {
        if (!Worker.Buffer)
            Worker.Buffer.reset(new char[WindowSize]);
        const TCopy copied = CopyRange(FDataFile->Handle(), Slot.Offset, size, file.Handle(),
                                       Worker.Buffer.get(), FBytesDone, FStop, error, Worker.Poll);
        if (copied != TCopy::Done)
            return fail(CopyStatus(copied), CopyReason(copied, error));
    }

    error = file.Publish(leaf, !(FKeepExisting || FSkipExisting));
    if (error != 0) {
        const TwzStatus status = PublishStatus(error, FKeepExisting, FSkipExisting);
        if (status == TwzStatus::Skipped)
            Slot.Status = status;
        else
            fail(status, TwzSystemReason(error));
        return;
    }
    Slot.Bytes = size;
}

void TwzExtraction::Report(TSlot &Slot, const TwzResultSink &OnResult, TwzSummary &Summary)
{
    TwzFolderTree::Release(Slot.Folder);
    TwzResult result;
    result.Status = Slot.Status;
    result.Request = Slot.Request.load(std::memory_order_relaxed);
    result.Index = Slot.Index;
    const qint64 request = FAll ? result.Request : FRequests[size_t(result.Request)];
    result.Name = request >= 0 ? FArchive.ItemName(request) : FNames[-1 - request];
    result.Reason = std::move(Slot.Reason);
    result.Bytes = Slot.Bytes;
    result.IsFolder = Slot.IsFolder;
    if (!Slot.Relative.empty()) {
        const QString root = FFolders.Folder();
        const QString prefix = root == QLatin1String("/") ? root : root + QLatin1Char('/');
        result.Path = prefix + TwzFromUtf8(QByteArrayView(Slot.Relative.data(),
                                                          qsizetype(Slot.Relative.size())));
        const size_t folderLength =
            Slot.IsFolder ? Slot.Relative.size() : (Slot.LeafStart ? Slot.LeafStart - 1 : 0);
        result.Folder = folderLength ? prefix + TwzFromUtf8(QByteArrayView(Slot.Relative.data(),
                                                                           qsizetype(folderLength)))
                                     : root;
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

bool TwzExtraction::ClaimRun(TPool &Pool, qsizetype &Begin, qsizetype &End)
{
    qsizetype claimed = Pool.Claimed.load(std::memory_order_acquire);
    for (;;) {
        if (claimed >= Pool.Published.load(std::memory_order_acquire))
            return false;
        // Taken runs end where published ones begin, so Claimed is always a
        // run's first request; a stale one fails the exchange below.
        const qsizetype end = SlotOf(claimed).RunEnd.load(std::memory_order_relaxed);
        if (end <= claimed) {
            claimed = Pool.Claimed.load(std::memory_order_acquire);
            continue;
        }
        if (Pool.Claimed.compare_exchange_weak(claimed, end, std::memory_order_acq_rel,
                                               std::memory_order_acquire)) {
            Begin = claimed;
            End = end;
            return true;
        }
    }
}

void TwzExtraction::WriteRun(qsizetype Begin, qsizetype End, TWorker &Worker, TPool &Pool)
{
    for (qsizetype r = Begin; r < End; ++r) {
        if (FStop.load(std::memory_order_relaxed) || Pool.Quit.load(std::memory_order_relaxed))
            return; // what is left stays Ready: dropped, or done again alone
        TSlot &slot = SlotOf(r);
        if (slot.State.load(std::memory_order_acquire) != TSlotState::Ready)
            continue;
        // The small entries of the run mostly follow each other in the data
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
        WriteFile(slot, Worker, readEnd);
        slot.State.store(TSlotState::Done);
        Pool.WakeCaller();
    }
}

TwzExtraction::TwzSummary TwzExtraction::Run(const TwzResultSink &OnResult,
                                             const TwzProgressSink &OnProgress)
{
    TwzSummary summary;
    FBytesDone.store(0);
    const qsizetype count = RequestCount();
    if (count == 0)
        return summary;
    // Everything the threads read is settled before they start.
    QString ignored;
    OpenDataFile(ignored);
    FArchive.PrepareLookup();

    const qsizetype ring = qMin(count, RingSize);
    FRing = std::vector<TSlot>(static_cast<size_t>(ring));
    const auto dropRing = qScopeGuard([this] { FRing.clear(); });
    TPool pool;
    TWorker own;
    own.Poll = [&] {
        if (OnProgress && !OnProgress(summary.Entries, FBytesDone.load(std::memory_order_relaxed)))
            RequestStop();
    };

    // The caller's thread writes too: one helper thread fewer than asked.
    bool threaded = FThreads > 1 && count >= ThreadedMinimum && FFolders.Capacity() > 0;
    const auto workerLoop = [&] {
        TWorker worker;
        for (;;) {
            if (pool.Quit.load())
                return;
            qsizetype begin = 0;
            qsizetype end = 0;
            if (!FStop.load(std::memory_order_relaxed) && ClaimRun(pool, begin, end)) {
                WriteRun(begin, end, worker, pool);
                continue;
            }
            // Asleep is announced before looking again, so that a run
            // published meanwhile either is seen here or wakes this thread.
            std::unique_lock lock(pool.Lock);
            pool.WorkersAsleep.fetch_add(1);
            pool.WorkAvailable.wait_for(lock, WaitLimit, [&] {
                return pool.Quit.load() || (!FStop.load(std::memory_order_relaxed) &&
                                            pool.Claimed.load() < pool.Published.load());
            });
            pool.WorkersAsleep.fetch_sub(1);
        }
    };
    const auto stopThreads = [&] {
        pool.Quit.store(true);
        {
            std::lock_guard lock(pool.Lock);
        }
        pool.WorkAvailable.notify_all();
        for (std::thread &thread : pool.Threads)
            thread.join();
        pool.Threads.clear();
    };
    if (threaded) {
        for (int t = 1; t < FThreads; ++t)
            pool.Threads.emplace_back(workerLoop);
    }

    // Alone, the slot is written here; a retry for want of handles gives up
    // the cached ones, which nobody else is using then.
    const auto writeHere = [&](TSlot &Slot, qsizetype Request) {
        WriteFile(Slot, own);
        if (Slot.Retry && !threaded) {
            TwzFolderTree::Release(Slot.Folder);
            FFolders.CloseCached();
            FFolders.SetCapacity(FFolders.Capacity() / 2);
            Prepare(Slot, Request, true);
            if (Slot.IsFile())
                WriteFile(Slot, own);
            Slot.Retry = false;
        }
    };

    qsizetype prepared = 0;
    qsizetype reported = 0;
    // The run being gathered: its first request and its bytes.
    qsizetype runStart = 0;
    qint64 runBytes = 0;
    const auto closeRun = [&] {
        if (runStart == prepared)
            return;
        SlotOf(runStart).RunEnd.store(prepared, std::memory_order_relaxed);
        runStart = prepared;
        runBytes = 0;
        pool.Published.store(prepared);
        pool.WakeWorkers();
    };
    bool stopping = false;
    auto lastProgress = std::chrono::steady_clock::now();
    while (reported < count) {
        bool moved = false;
        // Prepare ahead: folders are made here, files are gathered in runs
        // for whichever thread is free.
        while (!stopping && prepared < count && prepared - reported < ring &&
               (!threaded || prepared - pool.Claimed.load(std::memory_order_relaxed) < Backlog)) {
            TSlot &slot = SlotOf(prepared);
            Prepare(slot, prepared, !threaded);
            moved = true;
            if (!threaded || (slot.IsFile() && slot.Folder.Owned)) {
                // Alone, one entry at a time, each reported before the next
                // is touched; or a file with a handle of its own, which is
                // not kept waiting: written at once.
                if (slot.IsFile())
                    writeHere(slot, prepared);
                slot.State.store(TSlotState::Done, std::memory_order_release);
                ++prepared;
                if (!threaded)
                    break;
                continue;
            }
            slot.State.store(slot.IsFile() ? TSlotState::Ready : TSlotState::Done,
                             std::memory_order_release);
            if (slot.IsFile())
                runBytes += slot.Size;
            ++prepared;
            if (prepared - runStart >= RunEntries || runBytes >= RunBytes)
                closeRun();
        }
        if (threaded && (prepared == count || prepared - reported >= ring))
            closeRun();

        // Report in request order what is finished.
        while (reported < prepared) {
            TSlot &slot = SlotOf(reported);
            if (slot.State.load(std::memory_order_acquire) != TSlotState::Done)
                break;
            if (slot.Retry && threaded && !stopping) {
                // Handles ran out while the threads hold cached ones: finish
                // alone, with the cache given up, from this entry on.
                stopThreads();
                threaded = false;
                for (qsizetype r = reported; r < prepared; ++r)
                    TwzFolderTree::Release(SlotOf(r).Folder);
                FFolders.CloseCached();
                FFolders.SetCapacity(FFolders.Capacity() / 2);
                for (qsizetype r = reported; r < prepared; ++r) {
                    TSlot &redo = SlotOf(r);
                    if (redo.State.load() == TSlotState::Done && !redo.Retry)
                        continue;
                    Prepare(redo, r, true);
                    if (redo.IsFile())
                        writeHere(redo, r);
                    redo.Retry = false;
                    redo.State.store(TSlotState::Done);
                }
                continue;
            }
            if (slot.Status == TwzStatus::Cancelled) {
                TwzFolderTree::Release(slot.Folder);
            } else {
                Report(slot, OnResult, summary);
            }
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
        if (FStop.load(std::memory_order_relaxed) && !stopping) {
            stopping = true;
            pool.WakeWorkers();
        }
        if (stopping) {
            // The entries in progress end (dropped whole when unfinished);
            // what was finished before is still reported.
            stopThreads();
            for (qsizetype r = reported; r < prepared; ++r) {
                TSlot &slot = SlotOf(r);
                if (slot.State.load() == TSlotState::Done && slot.Status != TwzStatus::Cancelled &&
                    !slot.Retry)
                    Report(slot, OnResult, summary);
                else
                    TwzFolderTree::Release(slot.Folder);
            }
            summary.Cancelled = true;
            break;
        }
        if (!threaded || reported == count)
            continue;

        // This thread writes a run too; with none left it waits for the
        // entry to be reported next.
        qsizetype begin = 0;
        qsizetype end = 0;
        if (ClaimRun(pool, begin, end)) {
            WriteRun(begin, end, own, pool);
            continue;
        }
        if (moved)
            continue;
        closeRun();
        TSlot &next = SlotOf(reported);
        std::unique_lock lock(pool.Lock);
        pool.CallerAsleep.store(true);
        pool.WorkDone.wait_for(lock, WaitLimit, [&] {
            return next.State.load() == TSlotState::Done ||
                   pool.Claimed.load() < pool.Published.load() ||
                   FStop.load(std::memory_order_relaxed);
        });
        pool.CallerAsleep.store(false);
    }
    stopThreads();
    if (OnProgress && !summary.Cancelled)
        OnProgress(summary.Entries, FBytesDone.load(std::memory_order_relaxed));
    return summary;
}

TwzExtraction::TwzResult TwzExtraction::CopyTo(int Handle, const QString &Name,
                                               const TwzProgressSink &OnProgress)
{
    QString reason;
    OpenDataFile(reason);
    const qsizetype index = FirstReadable(Name);
    if (index < 0) {
        TwzResult result;
        result.Name = Name;
        result.Status = TwzStatus::NotFound;
        result.Reason = QStringLiteral("no entry of that name");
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
    const qint64 offset = FArchive.ItemOffset(result.Index);
    const qint64 size = FArchive.ItemSize(result.Index);
    if (!haveData)
        return fail(TwzStatus::EntryUnreadable, reason);
    if (offset < 0 || size < 0)
        return fail(TwzStatus::EntryUnreadable, QStringLiteral("negative offset or size"));
    if (offset + size > FDataFile->Size())
        return fail(TwzStatus::EntryUnreadable, BeyondReason);
    if (size == 0)
        return result;

    std::unique_ptr<char[]> buffer(new char[WindowSize]);
    std::atomic<qint64> done{0};
    while (done.load() < size) {
        if (OnProgress && !OnProgress(0, done.load()))
            RequestStop();
        int error = 0;
        const qint64 at = done.load();
        const TCopy copied = CopyRange(FDataFile->Handle(), offset + at, qMin(size - at, CopyStep),
                                       Handle, buffer.get(), done, FStop, error);
        if (copied != TCopy::Done)
            return fail(CopyStatus(copied), CopyReason(copied, error));
    }
    result.Bytes = size;
    return result;
}
