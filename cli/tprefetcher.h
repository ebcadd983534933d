#pragma once

#include <QtGlobal>

#include <atomic>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

struct fuse_session;
class TFuseFileSystem;

// Reads ahead across files. When a program starts to read a file that is
// not in the kernel's cache, the files listed after it in its folder, which
// a walk reads next (cat of each file, cp -r, grep -r), are put into the
// kernel's cache from a thread of their own, a few MiB at a time, so that
// reading them asks the server nothing. Files the kernel holds no node for
// (listed without attributes, not looked up) are left to ask as usual, as
// are large ones, which the kernel's own read-ahead serves.
class TPrefetcher
{
public:
    explicit TPrefetcher(const TFuseFileSystem &Fs);
    ~TPrefetcher();
    TPrefetcher(const TPrefetcher &) = delete;
    TPrefetcher &operator=(const TPrefetcher &) = delete;

    void Start(fuse_session *Session);
    // Waits for the thread; no store is made after it.
    void Stop();
    // A read of the entry from its start came to the server.
    void Began(qsizetype Entry);
    // The folder was listed with its files' attributes: the kernel has a
    // node for each of them, which it must have for their pages to be given.
    void Listed(quint32 Folder) { FListed[Folder].store(true, std::memory_order_relaxed); }

private:
    void Run();
    void After(qsizetype Entry);

    const TFuseFileSystem &FFs;
    fuse_session *FSession = nullptr;
    std::mutex FLock;
    std::condition_variable FWake;
    std::vector<qsizetype> FPending;              // under FLock
    bool FStopping = false;                       // under FLock
    std::vector<bool> FStored;                    // per entry, the thread's own
    std::atomic<qsizetype> FLatest{-1};           // the entry whose read came last
    std::unique_ptr<std::atomic<bool>[]> FListed; // per folder
    std::thread FThread;
};
