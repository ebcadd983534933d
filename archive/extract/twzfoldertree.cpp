/*
 * Opens a chosen root folder and hands out handles to folders below it, making missing ones along
 * the way. Open or OpenFrom must run before Walk, which answers "root" for an empty path.
 * Otherwise Walk starts from the deepest prefix found in FCached and opens each remaining
 * component relative to the previous handle. New handles go into FCached while FCapacity allows
 * and are owned by the walk otherwise. Release closes only owned handles, and CloseCached empties
 * the cache, which is also the fallback when the process runs out of handles.
 */
#include "twzfoldertree.h"

#include "twzerrors.h"
#include "twzhandleroom.h"
#include "twzsyscalls.h"

#include <QCoreApplication>
#include <QFile>

#include <sys/stat.h>

namespace {

// O_PATH is enough to create and rename in a folder, and needs no read
// permission on it.
constexpr int DirectoryFlags = O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC;

// Handles left for everything else: files being written, the data file,
// and what libraries open meanwhile.
constexpr size_t ReservedHandles = 16;
// Above this a cache buys nothing more.
constexpr size_t MaxCapacity = 1 << 16;

// Why a component that should be a folder is not one.
QString NotAFolderReason(int Parent, const char *Name, TwzSystemError Error)
{
    struct stat st;
    // Looks at the entry itself, without following it, so a link is reported as a link rather than
    // as whatever it points to. If the stat fails or the entry is a folder, the error from the
    // failed open is kept.
    if (::fstatat(Parent, Name, &st, AT_SYMLINK_NOFOLLOW) == 0) {
        if (S_ISLNK(st.st_mode))
            return QCoreApplication::translate("TwzFolderTree", "is a symbolic link");
        if (!S_ISDIR(st.st_mode))
            return TwzSystemReason(ENOTDIR);
    }
    return Error.Reason();
}

} // namespace

TwzFolderTree::~TwzFolderTree()
{
    // Cached handles are closed before the root, which they were opened below.
    CloseCached();
    if (FRoot >= 0)
        ::close(FRoot);
}

size_t TwzFolderTree::CapacityFromLimit()
{
    const size_t room = TwzHandleRoom();
    // For example, 1024 free handles give a capacity of 1008, and 10 free handles give 0, so
    // nothing is cached.
    return room > ReservedHandles ? qMin<size_t>(room - ReservedHandles, MaxCapacity) : 0;
}

void TwzFolderTree::SetCapacity(size_t Capacity)
{
    FCapacity = Capacity;
    // Shrinking below the current count closes every cached handle, not just the excess ones.
    if (FCached.size() > FCapacity)
        CloseCached();
}

void TwzFolderTree::Open(const QString &Folder)
{
    CloseCached();
    if (FRoot >= 0)
        ::close(FRoot);
    FRoot = -1;
    FFolder = Folder;
    // Trailing slashes are stripped, but a lone "/" is kept: "/data//" becomes "/data".
    while (FFolder.size() > 1 && FFolder.endsWith(QLatin1Char('/')))
        FFolder.chop(1);
    FCapacity = CapacityFromLimit();
    const QByteArray path = QFile::encodeName(FFolder);
    // The root is opened without O_NOFOLLOW, so a root that is a link is followed. An empty name
    // is reported as ENOENT without any system call.
    FRoot = path.isEmpty()
                ? -1
                : TwzOpenAt(AT_FDCWD, path.constData(), O_PATH | O_DIRECTORY | O_CLOEXEC);
    // A root that failed only for want of handles gets one more attempt.
    if (FRoot < 0 && TwzSystemError::Last().OutOfHandles())
        FRoot = TwzOpenAt(AT_FDCWD, path.constData(), O_PATH | O_DIRECTORY | O_CLOEXEC);
    if (FRoot < 0)
        throw TwzFolderOpenError(Folder, TwzSystemReason(path.isEmpty() ? ENOENT : errno));
}

void TwzFolderTree::OpenFrom(const TwzFolderTree &Other)
{
    CloseCached();
    if (FRoot >= 0)
        ::close(FRoot);
    FFolder = Other.FFolder;
    // A tree opened this way caches nothing until SetCapacity, so another thread's handles are not
    // taken.
    FCapacity = 0;
    FRoot = -1;
    if (Other.FRoot < 0)
        throw TwzFolderOpenError(FFolder, TwzSystemError::BadHandle().Reason());
    FRoot = ::fcntl(Other.FRoot, F_DUPFD_CLOEXEC, 0);
    if (FRoot < 0)
        throw TwzFolderOpenError(FFolder, TwzSystemError::Last().Reason());
}

void TwzFolderTree::CloseCached()
{
    for (const auto &[path, fd] : FCached)
        ::close(fd);
    FCached.clear();
}

void TwzFolderTree::Release(THandle &Handle)
{
    // Cached and root handles are never owned, so they stay open here; the handle is reset to Fd
    // -1 either way.
    if (Handle.Owned && Handle.Fd >= 0)
        ::close(Handle.Fd);
    Handle = THandle();
}

int TwzFolderTree::OpenOrMake(int Parent, const char *Name)
{
    int fd = TwzOpenAt(Parent, Name, DirectoryFlags);
    if (fd < 0 && errno == ENOENT) {
        // EEXIST means the folder appeared between the open and mkdirat, so it is opened again.
        // O_NOFOLLOW in DirectoryFlags still stops a link put in its place.
        if (::mkdirat(Parent, Name, 0777) != 0 && errno != EEXIST)
            return -1;
        fd = TwzOpenAt(Parent, Name, DirectoryFlags);
    }
    return fd;
}

TwzFolderTree::TWalk TwzFolderTree::Walk(std::string_view RelativePath)
{
    TWalk result;
    if (FRoot < 0) {
        result.Reason =
            QCoreApplication::translate("TwzFolderTree", "the destination folder is not open");
        return result;
    }
    if (RelativePath.empty()) {
        result.Handle.Fd = FRoot;
        return result;
    }
    // The deepest folder already known, then the rest walked from there.
    size_t known = RelativePath.size();
    THandle parent{FRoot, false};
    // Cuts the path back one component at a time until a cached prefix is found. With "a/b"
    // cached, "a/b/c" misses, then "a/b" hits, so only "c" is opened. With nothing cached, known
    // reaches 0 and the walk starts at the root.
    for (;;) {
        const auto it = FCached.find(RelativePath.substr(0, known));
        if (it != FCached.end()) {
            parent.Fd = it->second;
            break;
        }
        const size_t slash = RelativePath.rfind('/', known - 1);
        if (slash == std::string_view::npos) {
            known = 0;
            break;
        }
        known = slash;
    }
    if (known == RelativePath.size()) {
        result.Handle = parent;
        return result;
    }

    // known is the length of the cached prefix, so the next component begins just past its slash.
    size_t start = known == 0 ? 0 : known + 1;
    bool retried = false;
    while (start <= RelativePath.size()) {
        size_t end = RelativePath.find('/', start);
        if (end == std::string_view::npos)
            end = RelativePath.size();
        FComponent.assign(RelativePath.substr(start, end - start));
        int fd = OpenOrMake(parent.Fd, FComponent.c_str());
        if (fd < 0 && TwzSystemError::Last().OutOfHandles() && !retried && !FCached.empty()) {
            // Our own cached handles are in the way: give them up and retry.
            // The parent, if cached, is kept as the walk's own handle.
            retried = true;
            // If the parent came from the cache, it is taken out of the map so CloseCached leaves
            // it open, and it is marked owned so Release closes it later.
            if (!parent.Owned && parent.Fd != FRoot) {
                for (auto it = FCached.begin(); it != FCached.end(); ++it) {
                    if (it->second == parent.Fd) {
                        FCached.erase(it);
                        parent.Owned = true;
                        break;
                    }
                }
            }
            CloseCached();
            // start is unchanged, so the same component is tried again. Caching resumes
            // afterwards, since the capacity is kept.
            continue;
        }
        if (fd < 0) {
            const TwzSystemError error = TwzSystemError::Last();
            // Names the path up to and including the failed component, for example "a/b" when "b"
            // could not be opened below "a".
            const QString path =
                QFile::decodeName(QByteArray(RelativePath.data(), static_cast<qsizetype>(end)));
            result.Reason = QStringLiteral("%1: %2").arg(
                path, NotAFolderReason(parent.Fd, FComponent.c_str(), error));
            result.OutOfHandles = error.OutOfHandles();
            Release(parent);
            return result;
        }
        THandle next{fd, true};
        // The handle joins the cache only while there is room; otherwise the walk owns it and the
        // caller must Release it.
        if (FCached.size() < FCapacity) {
            FCached.emplace(std::string(RelativePath.substr(0, end)), fd);
            next.Owned = false;
        }
        // Only an owned previous handle is closed here, so at most two owned handles exist at once
        // during a walk.
        Release(parent);
        parent = next;
        start = end + 1;
    }
    result.Handle = parent;
    return result;
}
