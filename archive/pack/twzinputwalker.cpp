#include "twzinputwalker.h"

#include "twzsyscalls.h"
#include "twzutf8.h"

#include <QCoreApplication>
#include <QFile>

#include <algorithm>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

// A folder opened for reading its names; never through a link.
constexpr int FolderFlags = O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC;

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

TwzInputWalker::~TwzInputWalker()
{
    for (TLevel &level : FLevels)
        CloseLevel(level);
    if (FRoot >= 0)
        ::close(FRoot);
}

void TwzInputWalker::CloseLevel(TLevel &Level)
{
    if (Level.Folder)
        ::closedir(Level.Folder);
    else if (Level.Fd >= 0)
        ::close(Level.Fd);
    Level.Folder = nullptr;
    Level.Fd = -1;
}

bool TwzInputWalker::GiveUpHandles(int Keep)
{
    bool any = false;
    for (TLevel &level : FLevels) {
        if (level.Fd >= 0 && level.Fd != Keep) {
            CloseLevel(level);
            any = true;
        }
    }
    return any;
}

int TwzInputWalker::OpenAt(int Parent, const char *Name, int Flags, int Keep)
{
    int fd = TwzOpenAt(Parent, Name, Flags);
    if (fd < 0 && TwzSystemError::Last().OutOfHandles() && GiveUpHandles(Keep))
        fd = TwzOpenAt(Parent, Name, Flags);
    return fd;
}

int TwzInputWalker::LevelHandle(size_t Level, const QByteArray &Path)
{
    if (FLevels[Level].Fd >= 0)
        return FLevels[Level].Fd;
    // Down from the nearest folder still open, or from the root; each folder
    // on the way keeps its handle for the way back up.
    size_t from = Level;
    while (from > 0 && FLevels[from - 1].Fd < 0)
        --from;
    // Where the path below a folder starts: after its own and a "/", which
    // the root's empty path has not.
    const auto below = [](const TLevel &Level) {
        return Level.PathLength > 0 ? Level.PathLength + 1 : 0;
    };
    int parent = from > 0 ? FLevels[from - 1].Fd : FRoot;
    qsizetype start = from > 0 ? below(FLevels[from - 1]) : 0;
    for (size_t m = from; m <= Level; ++m) {
        TLevel &level = FLevels[m];
        // The first folder walked may lie several components below the root.
        const QByteArray part = Path.mid(start, level.PathLength - start);
        const QList<QByteArray> names = part.isEmpty() ? QList<QByteArray>{"."} : part.split('/');
        int at = parent;
        bool owned = false; // at is a handle of this loop's own
        for (const QByteArray &name : names) {
            const int next =
                OpenAt(at, name.constData(), O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC, at);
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
    return FLevels[Level].Fd;
}

TwzResult TwzInputWalker::Open(const QString &Root)
{
    if (FRoot >= 0)
        ::close(FRoot);
    const QByteArray path = QFile::encodeName(Root.isEmpty() ? QStringLiteral(".") : Root);
    FRoot = TwzOpenAt(AT_FDCWD, path.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (FRoot < 0)
        return TwzResult::Failure(TwzSystemReason(errno), Root);
    return {};
}

void TwzInputWalker::SetOutput(dev_t Device, ino_t Inode, const QByteArray &IndexName,
                               const QByteArray &DataName, const QString &Label)
{
    FHasOutput = true;
    FOutputDevice = Device;
    FOutputInode = Inode;
    FIndexName = IndexName;
    FDataName = DataName;
    FOutputLabel = Label;
}

QString TwzInputWalker::Display(const QByteArray &Path)
{
    return Path.isEmpty() ? QStringLiteral(".") : QFile::decodeName(Path);
}

TwzResult TwzInputWalker::Add(const QString &Path)
{
    const auto fail = [&Path](const QString &Why) { return TwzResult::Failure(Why, Path); };
    if (FRoot < 0)
        return fail(TwzSystemReason(EBADF));
    ++FAdded;
    const QByteArray bytes = QFile::encodeName(Path);
    const QString outside =
        Tr(QT_TRANSLATE_NOOP("TwzInputWalker", "is not below the folder the files are taken from"));
    if (bytes.startsWith('/'))
        return fail(outside);
    QList<QByteArray> components;
    for (const QByteArray &component : bytes.split('/')) {
        if (component == "..")
            return fail(outside);
        if (!component.isEmpty() && component != ".")
            components.append(component);
    }
    QByteArray path = components.join('/');
    if (components.isEmpty()) {
        const int handle = TwzOpenAt(FRoot, ".", FolderFlags);
        if (handle < 0)
            return fail(TwzSystemReason(errno));
        WalkFolder(handle, path);
        return {};
    }

    // The folders on the way, one at a time, none of them a link.
    int parent = FRoot;
    bool ok = true;
    QString why;
    for (qsizetype i = 0; i + 1 < components.size() && ok; ++i) {
        const int next = TwzOpenAt(parent, components[i].constData(),
                                   O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        if (next < 0) {
            ok = false;
            const int error = errno;
            struct stat st;
            why = ::fstatat(parent, components[i].constData(), &st, AT_SYMLINK_NOFOLLOW) == 0 &&
                          S_ISLNK(st.st_mode)
                      ? Tr(QT_TRANSLATE_NOOP("TwzInputWalker",
                                             "a symbolic link on the way is not followed"))
                      : TwzSystemReason(error);
        }
        if (parent != FRoot)
            ::close(parent);
        parent = next;
    }
    if (ok) {
        struct stat st;
        const QByteArray &name = components.last();
        if (::fstatat(parent, name.constData(), &st, AT_SYMLINK_NOFOLLOW) != 0) {
            ok = false;
            why = TwzSystemReason(errno);
        } else {
            struct stat folder;
            if (FHasOutput && S_ISREG(st.st_mode) && (name == FIndexName || name == FDataName) &&
                ::fstat(parent, &folder) == 0 && folder.st_dev == FOutputDevice &&
                folder.st_ino == FOutputInode)
                FRefused.append(
                    {FOutputLabel,
                     Tr(QT_TRANSLATE_NOOP("TwzInputWalker", "is one of the files being packed"))});
            else
                Visit(parent, name.constData(), DT_UNKNOWN, path);
        }
    }
    if (parent != FRoot && parent >= 0)
        ::close(parent);
    return ok ? TwzResult() : fail(why);
}

bool TwzInputWalker::IsOutputFolder(int Handle, const QByteArray &Path)
{
    struct stat st;
    if (!FHasOutput || ::fstat(Handle, &st) != 0 || st.st_dev != FOutputDevice ||
        st.st_ino != FOutputInode)
        return false;
    FRefused.append({FOutputLabel, Tr(QT_TRANSLATE_NOOP("TwzInputWalker",
                                                        "lies inside the folder being packed (%1)"))
                                       .arg(Display(Path))});
    return true;
}

void TwzInputWalker::WalkFolder(int Handle, QByteArray &Path)
{
    struct stat st;
    if (IsOutputFolder(Handle, Path) || ::fstat(Handle, &st) != 0) {
        ::close(Handle);
        return;
    }
    DIR *folder = ::fdopendir(Handle);
    if (!folder) {
        FSkipped.append({Display(Path), TwzSystemReason(errno)});
        ::close(Handle);
        return;
    }
    // The names first, sorted, so that a walk of one folder yields its files
    // in name order already: siblings by bytes, and a folder's files right
    // after its name.
    std::string names;
    std::vector<std::pair<size_t, unsigned char>> children; // name offset, type
    for (;;) {
        errno = 0;
        const dirent *entry = ::readdir(folder);
        if (!entry) {
            if (errno != 0)
                FSkipped.append({Display(Path), TwzSystemReason(errno)});
            break;
        }
        const char *name = entry->d_name;
        if (name[0] == '.' && (name[1] == 0 || (name[1] == '.' && name[2] == 0)))
            continue;
        children.emplace_back(names.size(), entry->d_type);
        names.append(name, std::strlen(name) + 1);
    }
    const char *text = names.data();
    std::sort(children.begin(), children.end(), [text](const auto &A, const auto &B) {
        return std::strcmp(text + A.first, text + B.first) < 0;
    });
    const qsizetype base = Path.size();
    FLevels.push_back({folder, ::dirfd(folder), base, st.st_dev, st.st_ino});
    const size_t level = FLevels.size() - 1;
    for (const auto &[offset, type] : children) {
        if (Stopped())
            break;
        Path.truncate(base);
        const int parent = LevelHandle(level, Path);
        if (parent < 0) {
            FSkipped.append(
                {Display(Path), errno == ESTALE ? ReplacedReason() : TwzSystemReason(errno)});
            break;
        }
        if (base > 0)
            Path.append('/');
        Path.append(text + offset);
        Visit(parent, text + offset, type, Path);
    }
    Path.truncate(base);
    CloseLevel(FLevels.back());
    FLevels.pop_back();
}

void TwzInputWalker::Visit(int Parent, const char *Name, unsigned char Type, QByteArray &Path)
{
    if (Type == DT_LNK) {
        FSkipped.append({Display(Path), LinkReason()});
        return;
    }
    if (Type != DT_DIR && Type != DT_REG && Type != DT_UNKNOWN) {
        FSkipped.append({Display(Path), SpecialReason()});
        return;
    }
    if (Type != DT_DIR) {
        struct stat st;
        if (::fstatat(Parent, Name, &st, AT_SYMLINK_NOFOLLOW) != 0) {
            FSkipped.append({Display(Path), TwzSystemReason(errno)});
            return;
        }
        if (S_ISREG(st.st_mode)) {
            AddFile(Path, st.st_size);
            return;
        }
        if (!S_ISDIR(st.st_mode)) {
            FSkipped.append({Display(Path), S_ISLNK(st.st_mode) ? LinkReason() : SpecialReason()});
            return;
        }
    }
    const int handle = OpenAt(Parent, Name, FolderFlags, Parent);
    if (handle < 0) {
        // A folder swapped for a link since the folder was read is not followed either.
        FSkipped.append({Display(Path), errno == ELOOP || errno == ENOTDIR
                                            ? LinkReason()
                                            : TwzSystemReason(errno)});
        return;
    }
    WalkFolder(handle, Path);
}

void TwzInputWalker::AddFile(const QByteArray &Path, qint64 Size)
{
    QString name = TwzFromUtf8(Path);
    name.replace(QLatin1Char('/'), QLatin1Char('\\'));
    // A copy of its own: sharing would make the next append to Path copy it.
    FInputs.append({QByteArray(Path.constData(), Path.size()), std::move(name), Size});
}

bool TwzInputWalker::ComesBefore(const QByteArray &Left, const QByteArray &Right)
{
    const auto [l, r] = std::mismatch(Left.cbegin(), Left.cend(), Right.cbegin(), Right.cend());
    if (l == Left.cend() || r == Right.cend())
        return l == Left.cend() && r != Right.cend();
    const auto rank = [](char C) { return C == '/' ? 0 : static_cast<unsigned char>(C) + 1; };
    return rank(*l) < rank(*r);
}

void TwzInputWalker::Sort()
{
    const auto before = [](const TwzPackInput &A, const TwzPackInput &B) {
        return ComesBefore(A.Path, B.Path);
    };
    // One path walked is in order already; several given paths may not be.
    if (FAdded < 2)
        return;
    std::sort(FInputs.begin(), FInputs.end(), before);
    const auto end =
        std::unique(FInputs.begin(), FInputs.end(),
                    [](const TwzPackInput &A, const TwzPackInput &B) { return A.Path == B.Path; });
    FInputs.erase(end, FInputs.end());
}
