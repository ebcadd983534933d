#pragma once

#include <QString>
#include <QStringList>

#include <atomic>
#include <ctime>
#include <functional>
#include <memory>
#include <sys/types.h>

class TMountTable;
class TPrefetcher;
class TwzCMB;
class TwzRegularFile;

// The FUSE operations over a mount table: folders and files, read-only,
// each file read from its entry's range of the open, locked data file by
// the core's bounded reader, large reads spliced (a short read, from a data
// file that shrank, is EIO). Nodes never change, so the kernel keeps names,
// attributes and pages (long timeouts, kernel cache), opening needs no
// request and forgetting no work. Requests are served on several threads.
class TFuseFileSystem
{
public:
    TFuseFileSystem(const TMountTable &Table, const TwzCMB &Archive, const TwzRegularFile &DataFile,
                    timespec Time);
    ~TFuseFileSystem();

    // Mounts at MountPoint with Options (for -o, already joined by commas),
    // calls OnMounted and serves until unmounted; SIGINT, SIGTERM and
    // SIGHUP unmount. False with Error set when mounting fails (libfuse
    // says why on stderr too).
    bool Serve(const QString &MountPoint, const QString &Options,
               const std::function<void()> &OnMounted, QString &Error);

    // Called by the operations.
    const TMountTable &Table() const { return FTable; }
    const TwzCMB &Archive() const { return FArchive; }
    const TwzRegularFile &DataFile() const { return FDataFile; }
    timespec Time() const { return FTime; }
    // Who owns every node: the user who mounted.
    uid_t Owner() const { return FOwner; }
    gid_t Group() const { return FGroup; }
    // Whether listings give files' attributes: once a file is looked up.
    bool ListsFileAttributes() const { return FFilesLookedUp.load(std::memory_order_relaxed); }
    void FilesLookedUp() const { FFilesLookedUp.store(true, std::memory_order_relaxed); }
    TPrefetcher &Prefetcher() const { return *FPrefetcher; }

private:
    const TMountTable &FTable;
    const TwzCMB &FArchive;
    const TwzRegularFile &FDataFile;
    timespec FTime;
    uid_t FOwner;
    gid_t FGroup;
    mutable std::atomic<bool> FFilesLookedUp{false};
    std::unique_ptr<TPrefetcher> FPrefetcher;
};
