#include "twzinputfolderwalk.h"

#include "twzsyscalls.h"
#include "twzsystemerror.h"
#include "twztwothreads.h"
#include "twzutf8.h"

#include <QCoreApplication>
#include <QFile>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

namespace {

// A folder opened for reading its names; never through a link.
constexpr int FolderFlags = O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC;

// The walker's texts, under its name in the translations.
QString Tr(const char *English)
{
    return QCoreApplication::translate("TwzInputWalker", English);
}

// Made when said, in the language the program speaks then.
QString LinkReason()
{
    return Tr(QT_TRANSLATE_NOOP("TwzInputWalker", "is a symbolic link; not followed, skipped"));
}
QString SpecialReason()
{
    return Tr(QT_TRANSLATE_NOOP("TwzInputWalker", "is not a regular file; skipped"));
}
QString ReplacedReason()
{
    return Tr(QT_TRANSLATE_NOOP("TwzInputWalker",
                                "was replaced while it was read; the rest of it is skipped"));
}

} // namespace

TwzInputFolderWalk::TwzInputFolderWalk(const TwzSettings &Settings) : FSettings(Settings) {}

TwzInputFolderWalk::~TwzInputFolderWalk() = default;

QString TwzInputFolderWalk::Display(const QByteArray &Path)
{
    return Path.isEmpty() ? QStringLiteral(".") : QFile::decodeName(Path);
}

void TwzInputFolderWalk::Walk(int Parent, const char *Name, const struct stat &Known,
                              const QByteArray &Path, TwzFound &Found)
{
    // Only a folder is worth a second thread.
    const bool folder = S_ISDIR(Known.st_mode);
    TThread first;
    first.Path = Path;
    Run(
        first, folder, [&] { Visit(first, Parent, Name, folder ? DT_DIR : DT_UNKNOWN, &Known); },
        Found);
}

void TwzInputFolderWalk::WalkOpened(int Handle, const QByteArray &Path, TwzFound &Found)
{
    TThread first;
    first.Path = Path;
    Run(
        first, true, [&] { WalkFolder(first, Handle); }, Found);
}

void TwzInputFolderWalk::Run(TThread &First, bool Folder, const std::function<void()> &Begin,
                             TwzFound &Found)
{
    FParts.clear();
    FTasks.clear();
    FJoined = 1; // this thread
    FIdle = 0;
    FDone = false;
    FWanted.store(false, std::memory_order_relaxed);
    First.Part = FParts.emplace(FParts.end());
    const auto first = [&] {
        try {
            Begin();
            Serve(First);
        } catch (...) {
            End();
            throw;
        }
    };
    if (Folder && FSettings.Threads > 1) {
        TwzOnTwoThreads(first, [this] {
            {
                const std::lock_guard<std::mutex> lock(FLock);
                ++FJoined;
            }
            TThread second;
            Serve(second);
        });
    } else {
        first();
    }
    for (TwzFound &part : FParts) {
        Found.Inputs.append(std::move(part.Inputs));
        Found.Skipped.append(std::move(part.Skipped));
        Found.Refused.append(std::move(part.Refused));
    }
    FParts.clear();
}

void TwzInputFolderWalk::End()
{
    const std::lock_guard<std::mutex> lock(FLock);
    FDone = true;
    FChanged.notify_all();
}

void TwzInputFolderWalk::Serve(TThread &Thread)
{
    std::unique_lock<std::mutex> lock(FLock);
    for (;;) {
        if (!FTasks.empty()) {
            TTask task = std::move(FTasks.front());
            FTasks.pop_front();
            lock.unlock();
            try {
                RunTask(Thread, task);
            } catch (...) {
                End();
                throw;
            }
            lock.lock();
            continue;
        }
        if (FDone)
            return;
        // The walk is over when no thread walks and nothing is handed over;
        // a thread that has not joined yet finds it over.
        if (++FIdle == FJoined) {
            FDone = true;
            FChanged.notify_all();
            return;
        }
        FWanted.store(true, std::memory_order_relaxed);
        FChanged.wait(lock, [this] { return FDone || !FTasks.empty(); });
        --FIdle;
    }
}

void TwzInputFolderWalk::RunTask(TThread &Thread, TTask &Task)
{
    Thread.Part = Task.Part;
    Thread.Path = Task.Path;
    // The folder is opened again from the root when its first name is
    // walked, and must be the one the other thread read.
    TLevel level;
    level.PathLength = Task.Path.size();
    level.Device = Task.Device;
    level.Inode = Task.Inode;
    level.Names = std::move(Task.Names);
    level.Children = std::move(Task.Children);
    level.End = level.Children.size();
    Thread.Levels.push_back(std::move(level));
    WalkChildren(Thread);
}

void TwzInputFolderWalk::HandOver(TThread &Thread)
{
    // The shallowest folder with names left holds the most work, as far as
    // can be told. A last name is worth handing over only as a folder, and
    // only above the folder this thread is in: that one's next name is the
    // thread's own next work.
    std::vector<TLevel> &levels = Thread.Levels;
    size_t at = 0;
    for (; at < levels.size(); ++at) {
        const TLevel &level = levels[at];
        const size_t left = level.End - level.Next;
        if (left >= 2 ||
            (left == 1 && at + 1 < levels.size() && level.Children[level.Next].Type != DT_REG))
            break;
    }
    if (at == levels.size())
        return;
    TLevel &level = levels[at];
    const size_t from = level.Next + (level.End - level.Next) / 2;
    TTask task;
    // A copy of its own: a shared one would be given back on the other thread.
    task.Path = QByteArray(Thread.Path.constData(), level.PathLength);
    task.Device = level.Device;
    task.Inode = level.Inode;
    task.Names = level.Names;
    task.Children.assign(level.Children.begin() + qsizetype(from),
                         level.Children.begin() + qsizetype(level.End));
    level.End = from;

    // The handed names' findings follow all that this thread will find for
    // the names it keeps, which go into its part now: no deeper folder has
    // handed names over, as this one was eligible all the while.
    for (size_t deeper = at + 1; deeper < levels.size(); ++deeper)
        Q_ASSERT(!levels[deeper].HasAfter);
    const std::lock_guard<std::mutex> lock(FLock);
    task.Part = FParts.emplace(std::next(Thread.Part));
    if (!level.HasAfter) {
        level.After = FParts.emplace(std::next(task.Part));
        level.HasAfter = true;
    }
    FTasks.push_back(std::move(task));
    FWanted.store(false, std::memory_order_relaxed);
    FChanged.notify_one();
}

void TwzInputFolderWalk::Skip(TThread &Thread, const QString &Reason)
{
    Thread.Part->Skipped.append({Display(Thread.Path), Reason});
}

void TwzInputFolderWalk::CloseLevel(TLevel &Level)
{
    if (Level.Folder)
        ::closedir(Level.Folder);
    else if (Level.Fd >= 0)
        ::close(Level.Fd);
    Level.Folder = nullptr;
    Level.Fd = -1;
}

bool TwzInputFolderWalk::GiveUpHandles(TThread &Thread, int Keep)
{
    bool any = false;
    for (TLevel &level : Thread.Levels) {
        if (level.Fd >= 0 && level.Fd != Keep) {
            CloseLevel(level);
            any = true;
        }
    }
    return any;
}

int TwzInputFolderWalk::OpenAt(TThread &Thread, int Parent, const char *Name, int Flags, int Keep)
{
    int fd = TwzOpenAt(Parent, Name, Flags);
    for (int tries = 0; fd < 0 && TwzSystemError::Last().OutOfHandles(); ++tries) {
        // With none of its own left to give up, this thread waits for the
        // other one, which gives up its own when it runs out too (a thread
        // needs two at most then); a while, should it be held up.
        if (!GiveUpHandles(Thread, Keep)) {
            if (tries >= 2000)
                break;
            std::this_thread::sleep_for(std::chrono::microseconds(500));
        }
        fd = TwzOpenAt(Parent, Name, Flags);
    }
    return fd;
}

int TwzInputFolderWalk::LevelHandle(TThread &Thread, size_t Level)
{
    std::vector<TLevel> &levels = Thread.Levels;
    if (levels[Level].Fd >= 0)
        return levels[Level].Fd;
    // Down from the nearest folder still open, or from the root; each folder
    // on the way keeps its handle for the way back up.
    size_t from = Level;
    while (from > 0 && levels[from - 1].Fd < 0)
        --from;
    // Where the path below a folder starts: after its own and a "/", which
    // the root's empty path has not.
    const auto below = [](const TLevel &Level) {
        return Level.PathLength > 0 ? Level.PathLength + 1 : 0;
    };
    int parent = from > 0 ? levels[from - 1].Fd : FSettings.Root;
    qsizetype start = from > 0 ? below(levels[from - 1]) : 0;
    for (size_t m = from; m <= Level; ++m) {
        TLevel &level = levels[m];
        // The first folder walked may lie several components below the root.
        const QByteArray part = Thread.Path.mid(start, level.PathLength - start);
        const QList<QByteArray> names = part.isEmpty() ? QList<QByteArray>{"."} : part.split('/');
        int at = parent;
        bool owned = false; // at is a handle of this loop's own
        for (const QByteArray &name : names) {
            const int next = OpenAt(Thread, at, name.constData(),
                                    O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC, at);
            const int error = errno;
            if (owned)
                ::close(at);
            if (next < 0) {
                errno = error;
                return -1;
            }
            at = next;
            owned = true;
        }
        struct stat st;
        if (::fstat(at, &st) != 0 || st.st_dev != level.Device || st.st_ino != level.Inode) {
            ::close(at);
            errno = ESTALE;
            return -1;
        }
        level.Fd = at;
        parent = at;
        start = below(level);
    }
    return levels[Level].Fd;
}

bool TwzInputFolderWalk::IsOutputFolder(TThread &Thread, int Handle)
{
    struct stat st;
    if (!FSettings.HasOutput || ::fstat(Handle, &st) != 0 || st.st_dev != FSettings.OutputDevice ||
        st.st_ino != FSettings.OutputInode)
        return false;
    Thread.Part->Refused.append(
        {FSettings.OutputLabel,
         Tr(QT_TRANSLATE_NOOP("TwzInputWalker", "lies inside the folder being packed (%1)"))
             .arg(Display(Thread.Path))});
    return true;
}

void TwzInputFolderWalk::WalkFolder(TThread &Thread, int Handle)
{
    struct stat st;
    if (IsOutputFolder(Thread, Handle) || ::fstat(Handle, &st) != 0) {
        ::close(Handle);
        return;
    }
    DIR *folder = ::fdopendir(Handle);
    if (!folder) {
        Skip(Thread, TwzSystemReason(errno));
        ::close(Handle);
        return;
    }
    // The names first, sorted, so that a walk of one folder yields its files
    // in name order already: siblings by bytes, and a folder's files right
    // after its name.
    auto names = std::make_shared<std::string>();
    std::vector<TChild> children;
    for (;;) {
        errno = 0;
        const dirent *entry = ::readdir(folder);
        if (!entry) {
            if (errno != 0)
                Skip(Thread, TwzSystemReason(errno));
            break;
        }
        const char *name = entry->d_name;
        if (name[0] == '.' && (name[1] == 0 || (name[1] == '.' && name[2] == 0)))
            continue;
        children.push_back({names->size(), entry->d_type});
        names->append(name, std::strlen(name) + 1);
    }
    const char *text = names->data();
    std::sort(children.begin(), children.end(), [text](const TChild &A, const TChild &B) {
        return std::strcmp(text + A.Name, text + B.Name) < 0;
    });
    TLevel level;
    level.Folder = folder;
    level.Fd = ::dirfd(folder);
    level.PathLength = Thread.Path.size();
    level.Device = st.st_dev;
    level.Inode = st.st_ino;
    level.Names = std::move(names);
    level.Children = std::move(children);
    level.End = level.Children.size();
    Thread.Levels.push_back(std::move(level));
    WalkChildren(Thread);
}

void TwzInputFolderWalk::WalkChildren(TThread &Thread)
{
    const size_t index = Thread.Levels.size() - 1;
    const qsizetype base = Thread.Levels[index].PathLength;
    QByteArray &path = Thread.Path;
    while (!Stopped()) {
        if (FSettings.HandOverAlways || FWanted.load(std::memory_order_relaxed))
            HandOver(Thread);
        // Taken again each time: a deeper folder may have moved the levels.
        TLevel &level = Thread.Levels[index];
        if (level.Next >= level.End)
            break;
        const TChild child = level.Children[level.Next++];
        const char *name = level.Names->data() + child.Name;
        path.truncate(base);
        const int parent = LevelHandle(Thread, index);
        if (parent < 0) {
            Skip(Thread, errno == ESTALE ? ReplacedReason() : TwzSystemReason(errno));
            break;
        }
        if (base > 0)
            path.append('/');
        path.append(name);
        Visit(Thread, parent, name, child.Type);
    }
    path.truncate(base);
    TLevel &level = Thread.Levels.back();
    // What this thread finds from now on follows the names handed over.
    if (level.HasAfter)
        Thread.Part = level.After;
    CloseLevel(level);
    Thread.Levels.pop_back();
}

void TwzInputFolderWalk::Visit(TThread &Thread, int Parent, const char *Name, unsigned char Type,
                               const struct stat *Known)
{
    if (Type == DT_LNK) {
        Skip(Thread, LinkReason());
        return;
    }
    if (Type != DT_DIR && Type != DT_REG && Type != DT_UNKNOWN) {
        Skip(Thread, SpecialReason());
        return;
    }
    if (Type != DT_DIR) {
        struct stat st;
        if (Known) {
            st = *Known;
        } else if (::fstatat(Parent, Name, &st, AT_SYMLINK_NOFOLLOW) != 0) {
            Skip(Thread, TwzSystemReason(errno));
            return;
        }
        if (S_ISREG(st.st_mode)) {
            AddFile(Thread, st.st_size);
            return;
        }
        if (!S_ISDIR(st.st_mode)) {
            Skip(Thread, S_ISLNK(st.st_mode) ? LinkReason() : SpecialReason());
            return;
        }
    }
    const int handle = OpenAt(Thread, Parent, Name, FolderFlags, Parent);
    if (handle < 0) {
        // A folder swapped for a link since the folder was read is not followed either.
        Skip(Thread, errno == ELOOP || errno == ENOTDIR ? LinkReason() : TwzSystemReason(errno));
        return;
    }
    WalkFolder(Thread, handle);
}

void TwzInputFolderWalk::AddFile(TThread &Thread, qint64 Size)
{
    const QByteArray &path = Thread.Path;
    QString name = TwzFromUtf8(path);
    name.replace(QLatin1Char('/'), QLatin1Char('\\'));
    // A copy of its own: sharing would make the next append to the path copy it.
    Thread.Part->Inputs.append({QByteArray(path.constData(), path.size()), std::move(name), Size});
    if (FSettings.Found)
        FSettings.Found->fetch_add(1, std::memory_order_relaxed);
}
