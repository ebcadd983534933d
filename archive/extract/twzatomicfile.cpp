#include "twzatomicfile.h"

#include "twzsyscalls.h"

#include <QRandomGenerator>

#include <atomic>
#include <cstdio>
#include <sys/stat.h>

namespace {

// Learnt once per process: what the system lets this program do.
std::atomic<bool> LinkByHandle{true};
std::atomic<quint32> TempCounter{0};

// Anonymous files are named through /proc when linking the handle itself
// needs a privilege; without /proc they cannot be named at all.
bool CanNameAnonymous()
{
    static const bool canName = ::access("/proc/self/fd", F_OK) == 0;
    return canName;
}

} // namespace

TwzAtomicFile::~TwzAtomicFile()
{
    Discard();
}

TwzSystemError TwzAtomicFile::Create(int Directory, bool AllowAnonymous)
{
    Discard();
    FDirectory = Directory;
    // An anonymous file is invisible until it is complete and vanishes by
    // itself if the program dies; it also costs fewer folder updates than a
    // named temporary file and a rename.
    if (AllowAnonymous && CanNameAnonymous()) {
        FHandle = TwzOpenAt(Directory, ".", O_TMPFILE | O_WRONLY | O_CLOEXEC, 0666);
        if (FHandle >= 0) {
            FAnonymous = true;
            return {};
        }
        if (errno != EOPNOTSUPP && errno != EISDIR && errno != EINVAL)
            return TwzSystemError::Last();
    }
    FAnonymous = false;
    for (int attempt = 0; attempt < 100; ++attempt) {
        NewTempName();
        // O_EXCL never reuses or follows anything already there.
        FHandle = TwzOpenAt(Directory, FTempName,
                            O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
        if (FHandle >= 0)
            return {};
        if (errno != EEXIST)
            break;
    }
    const TwzSystemError error = TwzSystemError::Last();
    FTempName[0] = 0;
    return error;
}

void TwzAtomicFile::NewTempName()
{
    // Short, so that a long final name cannot make it too long.
    std::snprintf(FTempName, sizeof FTempName, ".cmb%08x%04x.tmp",
                  QRandomGenerator::global()->generate(), ++TempCounter & 0xffff);
}

void TwzAtomicFile::Discard()
{
    if (FHandle >= 0)
        ::close(FHandle);
    FHandle = -1;
    if (FTempName[0])
        ::unlinkat(FDirectory, FTempName, 0);
    FTempName[0] = 0;
    FAnonymous = false;
}

TwzSystemError TwzAtomicFile::LinkAnonymous(const char *Name)
{
    // Linking the handle itself needs a privilege (or a recent kernel);
    // the /proc path works for everyone. The first that works is kept.
    if (LinkByHandle.load(std::memory_order_relaxed)) {
        if (::linkat(FHandle, "", FDirectory, Name, AT_EMPTY_PATH) == 0)
            return {};
        if (errno != EPERM && errno != ENOENT && errno != EINVAL)
            return TwzSystemError::Last();
        LinkByHandle.store(false, std::memory_order_relaxed);
    }
    char self[40];
    std::snprintf(self, sizeof self, "/proc/self/fd/%d", FHandle);
    if (::linkat(AT_FDCWD, self, FDirectory, Name, AT_SYMLINK_FOLLOW) == 0)
        return {};
    return TwzSystemError::Last();
}

TwzSystemError TwzAtomicFile::Publish(const char *FinalName, bool Replace)
{
    if (FHandle < 0)
        return TwzSystemError::BadHandle();
    const auto failed = [this](TwzSystemError Error) {
        Discard();
        return Error;
    };
    if (FAnonymous) {
        // Linking never replaces: a new name costs one step.
        const TwzSystemError error = LinkAnonymous(FinalName);
        if (!error) {
            const int closed = ::close(FHandle);
            FHandle = -1;
            if (closed != 0 && errno != EINTR) {
                const TwzSystemError closeError = TwzSystemError::Last();
                ::unlinkat(FDirectory, FinalName, 0);
                return failed(closeError);
            }
            FAnonymous = false;
            return {};
        }
        if (!error.NameTaken() || !Replace)
            return failed(error);
        // Something is there: name the file beside it, then rename over it.
        TwzSystemError named = error;
        for (int attempt = 0; attempt < 100 && named.NameTaken(); ++attempt) {
            NewTempName();
            named = LinkAnonymous(FTempName);
        }
        if (named) {
            FTempName[0] = 0;
            return failed(named);
        }
        FAnonymous = false;
    }
    return PublishNamed(FinalName, Replace);
}

TwzSystemError TwzAtomicFile::PublishNamed(const char *FinalName, bool Replace)
{
    const auto failed = [this](TwzSystemError Error) {
        Discard();
        return Error;
    };
    const int closed = ::close(FHandle);
    FHandle = -1;
    if (closed != 0 && errno != EINTR)
        return failed(TwzSystemError::Last());

    if (!Replace) {
        // No-replace, so that a file appearing meanwhile is still kept.
        if (::renameat2(FDirectory, FTempName, FDirectory, FinalName, RENAME_NOREPLACE) == 0) {
            FTempName[0] = 0;
            return {};
        }
        if (errno != EINVAL && errno != ENOSYS)
            return failed(TwzSystemError::Last());
        // A file system without no-replace renames: a hard link fails on an
        // existing name just the same.
        if (::linkat(FDirectory, FTempName, FDirectory, FinalName, 0) != 0)
            return failed(TwzSystemError::Last());
        ::unlinkat(FDirectory, FTempName, 0);
        FTempName[0] = 0;
        return {};
    }
    // rename() replaces a file or a symbolic link at the final name itself;
    // a folder there makes it fail.
    if (::renameat(FDirectory, FTempName, FDirectory, FinalName) != 0)
        return failed(TwzSystemError::Last());
    FTempName[0] = 0;
    return {};
}
