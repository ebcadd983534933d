#pragma once

#include "twzpackinput.h"

#include <QByteArray>
#include <QList>

#include <atomic>
#include <condition_variable>
#include <deque>
#include <dirent.h>
#include <functional>
#include <list>
#include <memory>
#include <mutex>
#include <string>
#include <sys/stat.h>
#include <sys/types.h>
#include <vector>

// The walk below one path of TwzInputWalker, on two threads: a thread that
// runs out of folders is handed the second half of the names the other has
// still to walk, from the shallowest folder that has some, and what each
// finds goes into its place in the walk's order. The files and notices come
// out exactly as one thread walking the names in order would give them.
//
// Each thread keeps a handle per folder on its way down, as long as handles
// last; when they run out (EMFILE), it closes those of its folders above
// the current one and opens them again on the way back up, walking down
// from the nearest one still open, or from the root, without following
// links.
class TwzInputFolderWalk
{
public:
    struct TwzSettings
    {
        int Root = -1;                           // not owned
        const std::atomic<bool> *Stop = nullptr; // checked between names
        std::atomic<qint64> *Found = nullptr;    // files found so far, for progress
        bool HasOutput = false;                  // the folder the archive goes into
        dev_t OutputDevice = 0;
        ino_t OutputInode = 0;
        QString OutputLabel;
        int Threads = 2;
        // Hand work over at every name, not only to a thread that waits: for
        // tests, so that every order of hand-overs is taken.
        bool HandOverAlways = false;
    };

    // What the walk found, in walk order.
    struct TwzFound
    {
        QList<TwzPackInput> Inputs;
        QList<TwzPackNotice> Skipped;
        QList<TwzPackNotice> Refused;
    };

    // Handles to spare below which a walk on two threads is not worth the
    // risk of both waiting for one.
    static constexpr size_t RoomForTwo = 64;

    explicit TwzInputFolderWalk(const TwzSettings &Settings);
    ~TwzInputFolderWalk();
    TwzInputFolderWalk(const TwzInputFolderWalk &) = delete;
    TwzInputFolderWalk &operator=(const TwzInputFolderWalk &) = delete;

    // Walks Name in the folder Parent, Path its path below the root, Known
    // its stat (not following a link): a file is added, a folder walked with
    // everything below it, anything else noted.
    void Walk(int Parent, const char *Name, const struct stat &Known, const QByteArray &Path,
              TwzFound &Found);
    // Walks the open folder Handle (taken over), Path its path below the root.
    void WalkOpened(int Handle, const QByteArray &Path, TwzFound &Found);

private:
    // Where a part of the walk's findings goes: parts are kept in walk order.
    using TPart = std::list<TwzFound>::iterator;

    struct TChild
    {
        size_t Name; // offset in the folder's names
        unsigned char Type;
    };

    // A folder being walked by one thread: its handle (or -1 while given up
    // for want of handles), its path's length in the thread's Path, what it
    // is, its names, which of them are still to walk, and the part that
    // follows its last name's findings once another thread took some names.
    struct TLevel
    {
        DIR *Folder = nullptr; // owns Fd while the names are still its own
        int Fd = -1;
        qsizetype PathLength = 0;
        dev_t Device = 0;
        ino_t Inode = 0;
        std::shared_ptr<const std::string> Names; // NUL after each
        std::vector<TChild> Children;
        size_t Next = 0; // the first name not begun
        size_t End = 0;  // names from here on were handed over
        TPart After;
        bool HasAfter = false;
    };

    // Names of one folder handed to another thread.
    struct TTask
    {
        QByteArray Path;
        dev_t Device = 0;
        ino_t Inode = 0;
        std::shared_ptr<const std::string> Names;
        std::vector<TChild> Children;
        TPart Part;
    };

    // One thread's walk.
    struct TThread
    {
        TThread() = default;
        TThread(const TThread &) = delete;
        TThread &operator=(const TThread &) = delete;
        // The folders still open when a walk is cut short by a throw.
        ~TThread()
        {
            for (TLevel &level : Levels)
                CloseLevel(level);
        }

        std::vector<TLevel> Levels;
        QByteArray Path;
        TPart Part; // where this thread's findings go now
    };

    // Runs Begin on this thread, and hands work over to another while it
    // runs when Folder is true; then gathers what every part found.
    void Run(TThread &First, bool Folder, const std::function<void()> &Begin, TwzFound &Found);
    // Ends the walk for every thread (after a throw).
    void End();
    // Takes handed-over names until nothing is left to walk.
    void Serve(TThread &Thread);
    void RunTask(TThread &Thread, TTask &Task);
    // Gives a waiting thread names of the shallowest folder with some left.
    void HandOver(TThread &Thread);

    // Known: Name's stat when it was taken already (a path given to walk).
    void Visit(TThread &Thread, int Parent, const char *Name, unsigned char Type,
               const struct stat *Known = nullptr);
    void WalkFolder(TThread &Thread, int Handle);
    // Walks the names of the thread's deepest folder, then leaves it.
    void WalkChildren(TThread &Thread);
    int OpenAt(TThread &Thread, int Parent, const char *Name, int Flags, int Keep);
    bool GiveUpHandles(TThread &Thread, int Keep);
    static void CloseLevel(TLevel &Level);
    // The handle of folder Level, opened again if it was given up; -1 with
    // errno when it cannot be, or is not the folder it was.
    int LevelHandle(TThread &Thread, size_t Level);
    bool IsOutputFolder(TThread &Thread, int Handle);
    void AddFile(TThread &Thread, qint64 Size);
    void Skip(TThread &Thread, const QString &Reason);
    static QString Display(const QByteArray &Path);
    bool Stopped() const
    {
        return FSettings.Stop && FSettings.Stop->load(std::memory_order_relaxed);
    }

    const TwzSettings FSettings;
    std::list<TwzFound> FParts;
    std::mutex FLock; // the parts' order, the tasks, the counts below
    std::condition_variable FChanged;
    std::deque<TTask> FTasks;
    int FJoined = 0; // threads that walk or wait for names to walk
    int FIdle = 0;
    bool FDone = false;
    std::atomic<bool> FWanted{false};
};
