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
    int Result;
    do {
        Result = ::flock(Fd, LOCK_EX | LOCK_NB);
    } while (Result != 0 && errno == EINTR);
    return Result == 0;
}

// Removes what Folder (open) holds, below it first, without following a
// link: a link is removed, not what it points to. Only this user's things.
void RemoveContents(int Folder)
{
    const int Listing = ::dup(Folder);
    if (Listing < 0)
        return;
    DIR *Dir = ::fdopendir(Listing);
    if (!Dir) {
        ::close(Listing);
        return;
    }
    const uid_t Me = ::geteuid();
    while (const dirent *Entry = ::readdir(Dir)) {
        const char *Name = Entry->d_name;
        if (std::strcmp(Name, ".") == 0 || std::strcmp(Name, "..") == 0)
            continue;
        struct stat St;
        if (::fstatat(Folder, Name, &St, AT_SYMLINK_NOFOLLOW) != 0 || St.st_uid != Me)
            continue;
        if (S_ISDIR(St.st_mode)) {
            const int Sub = OpenFolder(Folder, Name);
            if (Sub < 0)
                continue;
            RemoveContents(Sub);
            ::close(Sub);
            ::unlinkat(Folder, Name, AT_REMOVEDIR);
        } else {
            ::unlinkat(Folder, Name, 0);
        }
    }
    ::closedir(Dir);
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
    for (int Attempt = 0; !FDir && Attempt < 3; ++Attempt) {
        // mkdtemp: a new folder that only this user can enter.
        auto Dir = std::make_unique<QTemporaryDir>(QDir::tempPath() + QLatin1Char('/') +
                                                   QLatin1String(FolderPattern));
        if (!Dir->isValid())
            throw TwzFileCreateError(
                QStringLiteral("%1 (%2)").arg(QDir::tempPath(), Dir->errorString()));
        const QByteArray Path = QFile::encodeName(Dir->path());
        const int Lock = OpenFolder(AT_FDCWD, Path.constData());
        struct stat Held, Named;
        if (Lock >= 0 && TryLock(Lock) && ::fstat(Lock, &Held) == 0 &&
            ::stat(Path.constData(), &Named) == 0 && Held.st_dev == Named.st_dev &&
            Held.st_ino == Named.st_ino) {
            FLock = Lock;
            FDir = std::move(Dir);
        } else if (Lock >= 0) {
            ::close(Lock);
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
    const int Top = OpenFolder(AT_FDCWD, QFile::encodeName(Parent).constData());
    if (Top < 0)
        return 0;
    static const QRegularExpression Pattern(
        QRegularExpression::anchoredPattern(QStringLiteral("cmbviewer-[A-Za-z0-9]{6}")));
    const uid_t Me = ::geteuid();
    int Removed = 0;
    const QStringList Names =
        QDir(Parent).entryList({QStringLiteral("cmbviewer-*")},
                               QDir::Dirs | QDir::Hidden | QDir::System | QDir::NoSymLinks);
    for (const QString &Name : Names) {
        if (!Pattern.match(Name).hasMatch())
            continue;
        const QByteArray Bytes = QFile::encodeName(Name);
        const int Folder = OpenFolder(Top, Bytes.constData());
        if (Folder < 0)
            continue;
        struct stat St;
        // A run that still lives holds the lock.
        if (::fstat(Folder, &St) == 0 && St.st_uid == Me && TryLock(Folder)) {
            RemoveContents(Folder);
            if (::unlinkat(Top, Bytes.constData(), AT_REMOVEDIR) == 0)
                ++Removed;
        }
        ::close(Folder);
    }
    ::close(Top);
    return Removed;
}
