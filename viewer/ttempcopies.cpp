#include "ttempcopies.h"

#include "twzerrors.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <cerrno>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

int OpenFolder(int Parent, const char *Name)
{
    return ::openat(Parent, Name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
}

bool TryLock(int Fd)
{
    int result;
    do {
        result = ::flock(Fd, LOCK_EX | LOCK_NB);
    } while (result != 0 && errno == EINTR);
    return result == 0;
}

// Removes what Folder (open) holds, below it first, without following a
// link: a link is removed, not what it points to. Only this user's things.
void RemoveContents(int Folder)
{
    const int listing = ::dup(Folder);
    if (listing < 0)
        return;
    DIR *dir = ::fdopendir(listing);
    if (!dir) {
        ::close(listing);
        return;
    }
    const uid_t me = ::geteuid();
    while (const dirent *entry = ::readdir(dir)) {
        const char *name = entry->d_name;
        if (std::strcmp(name, ".") == 0 || std::strcmp(name, "..") == 0)
            continue;
        struct stat st;
        if (::fstatat(Folder, name, &st, AT_SYMLINK_NOFOLLOW) != 0 || st.st_uid != me)
            continue;
        if (S_ISDIR(st.st_mode)) {
            const int sub = OpenFolder(Folder, name);
            if (sub < 0)
                continue;
            RemoveContents(sub);
            ::close(sub);
            ::unlinkat(Folder, name, AT_REMOVEDIR);
        } else {
            ::unlinkat(Folder, name, 0);
        }
    }
    ::closedir(dir);
}

} // namespace

TTempCopies::TTempCopies() = default;

TTempCopies::~TTempCopies()
{
    Clear();
}

QString TTempCopies::Folder()
{
    // A start that sweeps at the moment the folder is made could take it
    // before it is locked; then another is made.
    for (int attempt = 0; !FDir && attempt < 3; ++attempt) {
        // mkdtemp: a new folder that only this user can enter.
        auto dir = std::make_unique<QTemporaryDir>(QDir::tempPath() + QLatin1Char('/') +
                                                   QLatin1String(FolderPattern));
        if (!dir->isValid())
            throw TwzFileCreateError(
                QStringLiteral("%1 (%2)").arg(QDir::tempPath(), dir->errorString()));
        const QByteArray path = QFile::encodeName(dir->path());
        const int lock = OpenFolder(AT_FDCWD, path.constData());
        struct stat held, named;
        if (lock >= 0 && TryLock(lock) && ::fstat(lock, &held) == 0 &&
            ::stat(path.constData(), &named) == 0 && held.st_dev == named.st_dev &&
            held.st_ino == named.st_ino) {
            FLock = lock;
            FDir = std::move(dir);
        } else if (lock >= 0) {
            ::close(lock);
        }
    }
    if (!FDir)
        throw TwzFileCreateError(QDir::tempPath() + QLatin1Char('/') +
                                 QLatin1String(FolderPattern));
    return FDir->path();
}

void TTempCopies::SetCopy(const QString &Name)
{
    FCopyName = Name;
}

void TTempCopies::RemoveCopy()
{
    // An application may still hold it; then it goes with the folder.
    if (FDir && !FCopyName.isEmpty())
        QFile::remove(FDir->filePath(FCopyName));
    FCopyName.clear();
}

void TTempCopies::Clear()
{
    FCopyName.clear();
    FDir.reset();
    // Unlocked only once it is gone.
    if (FLock >= 0)
        ::close(FLock);
    FLock = -1;
}

int TTempCopies::RemoveStale(const QString &Parent)
{
    const int top = OpenFolder(AT_FDCWD, QFile::encodeName(Parent).constData());
    if (top < 0)
        return 0;
    static const QRegularExpression pattern(
        QRegularExpression::anchoredPattern(QStringLiteral("cmbviewer-[A-Za-z0-9]{6}")));
    const uid_t me = ::geteuid();
    int removed = 0;
    const QStringList names =
        QDir(Parent).entryList({QStringLiteral("cmbviewer-*")},
                               QDir::Dirs | QDir::Hidden | QDir::System | QDir::NoSymLinks);
    for (const QString &name : names) {
        if (!pattern.match(name).hasMatch())
            continue;
        const QByteArray bytes = QFile::encodeName(name);
        const int folder = OpenFolder(top, bytes.constData());
        if (folder < 0)
            continue;
        struct stat st;
        // A run that still lives holds the lock.
        if (::fstat(folder, &st) == 0 && st.st_uid == me && TryLock(folder)) {
            RemoveContents(folder);
            if (::unlinkat(top, bytes.constData(), AT_REMOVEDIR) == 0)
                ++removed;
        }
        ::close(folder);
    }
    ::close(top);
    return removed;
}
