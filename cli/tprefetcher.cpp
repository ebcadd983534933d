#include "tprefetcher.h"

#include "tfusefilesystem.h"
#include "tmounttable.h"
#include "treadpipe.h"
#include "twzcmb.h"
#include "twzentryreader.h"

#define FUSE_USE_VERSION 312
#include <fuse_lowlevel.h>

#include <algorithm>
#include <cerrno>

namespace {

// How far one start reads ahead; more waits until the walk gets there.
constexpr qint64 AheadBytes = 8 << 20;
constexpr int AheadFiles = 256;
// Starts that wait, beyond which new ones are dropped: a walk gets there again.
constexpr size_t MostPending = 64;

} // namespace

TPrefetcher::TPrefetcher(const TFuseFileSystem &Fs)
    : FFs(Fs),
      FListed(std::make_unique<std::atomic<bool>[]>(size_t(Fs.Table().Tree().FolderCount())))
{
}

TPrefetcher::~TPrefetcher()
{
    Stop();
}

void TPrefetcher::Start(fuse_session *Session)
{
    FSession = Session;
    FStored.assign(size_t(FFs.Table().Tree().EntryTotal()), false);
    FThread = std::thread(&TPrefetcher::Run, this);
}

void TPrefetcher::Stop()
{
    if (!FThread.joinable())
        return;
    {
        const std::lock_guard<std::mutex> lock(FLock);
        FStopping = true;
    }
    FWake.notify_one();
    FThread.join();
}

void TPrefetcher::Began(qsizetype Entry)
{
    FLatest.store(Entry, std::memory_order_relaxed);
    {
        const std::lock_guard<std::mutex> lock(FLock);
        if (FStopping || FPending.size() >= MostPending)
            return;
        FPending.push_back(Entry);
    }
    FWake.notify_one();
}

void TPrefetcher::Run()
{
    std::vector<qsizetype> work;
    for (;;) {
        {
            std::unique_lock<std::mutex> lock(FLock);
            FWake.wait(lock, [this] { return FStopping || !FPending.empty(); });
            if (FStopping)
                return;
            work.swap(FPending);
        }
        for (const qsizetype entry : work)
            After(entry);
        work.clear();
    }
}

void TPrefetcher::After(qsizetype Entry)
{
    const TMountTable &table = FFs.Table();
    const TwzCMB &archive = FFs.Archive();
    FStored[size_t(Entry)] = true;
    const TwzNameTree::TFolder folder = table.Tree().EntryFolder(Entry);
    if (!FListed[folder].load(std::memory_order_relaxed))
        return;
    const auto entries = table.Tree().Entries(folder);
    auto next = std::upper_bound(entries.begin(), entries.end(), quint32(Entry));
    thread_local TReadPipe pipe;
    qint64 bytes = 0;
    int files = 0;
    for (; next != entries.end() && bytes < AheadBytes && files < AheadFiles; ++next) {
        // A reader that caught up asked for a file itself: go on after it.
        const qsizetype latest = FLatest.load(std::memory_order_relaxed);
        if (latest >= qsizetype(*next) && table.Tree().EntryFolder(latest) == folder) {
            next = std::upper_bound(next, entries.end(), quint32(latest));
            bytes = files = 0;
            if (next == entries.end())
                break;
        }
        const qsizetype entry = *next;
        const qint64 size = archive.ItemSize(entry);
        if (FStored[size_t(entry)] || size <= 0 || !table.IsEntry(table.EntryNode(entry)) ||
            !pipe.Holds(size_t(size)))
            continue;
        // The reader's checks: what cannot be read whole is left to the
        // read that says why (EIO).
        const qint64 got = TwzEntryReader::SplicePart(FFs.DataFile(), archive.ItemOffset(entry),
                                                      size, 0, pipe.In(), size);
        if (got != size) {
            pipe.Close();
            continue;
        }
        fuse_bufvec data = FUSE_BUFVEC_INIT(size_t(size));
        data.buf[0].flags = FUSE_BUF_IS_FD;
        data.buf[0].fd = pipe.Out();
        const int status = fuse_lowlevel_notify_store(FSession, table.EntryNode(entry), 0, &data,
                                                      fuse_buf_copy_flags(0));
        if (status != 0) {
            pipe.Close(); // the bytes may still be in it
            if (status == -ENOENT)
                return; // the kernel has no node for it: nor, likely, for the rest
            continue;
        }
        FStored[size_t(entry)] = true;
        bytes += size;
        ++files;
    }
}
