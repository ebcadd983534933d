/*
 * Opens the root, walks each added path to its last component one folder at a time without
 * following links, and hands that name, or the whole root, to a TwzInputFolderWalk whose inputs
 * and notices are appended to the walker's lists. Add needs a successful Open first; Sort comes
 * after all Adds and reorders only when more than one path was added.
 */
#include "twzinputwalker.h"

#include "twzhandleroom.h"
#include "twzinputfolderwalk.h"
#include "twzsyscalls.h"

#include <QCoreApplication>
#include <QFile>

#include <algorithm>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// A folder opened for reading its names; never through a link.
constexpr int FolderFlags = O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC;

// Uses the TwzInputWalker context named by the QT_TRANSLATE_NOOP marks below, so the marked
// strings are found.
QString Tr(const char *English)
{
    return QCoreApplication::translate("TwzInputWalker", English);
}

} // namespace

TwzInputWalker::~TwzInputWalker()
{
    if (FRoot >= 0)
        ::close(FRoot);
}

TwzResult TwzInputWalker::Open(const QString &Root)
{
    if (FRoot >= 0)
        ::close(FRoot);
    // An empty root means the current folder; no O_NOFOLLOW here, as the chosen root may be a
    // link.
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

void TwzInputWalker::Walk(int Parent, const char *Name, const struct stat *Known,
                          const QByteArray &Path, int Handle)
{
    // Each call builds a fresh walk; its findings are appended, so paths from successive Adds
    // follow one another unsorted until Sort.
    TwzInputFolderWalk::TwzSettings settings;
    settings.Root = FRoot;
    settings.Stop = FStop;
    settings.Found = FFound;
    settings.HasOutput = FHasOutput;
    settings.OutputDevice = FOutputDevice;
    settings.OutputInode = FOutputInode;
    settings.OutputLabel = FOutputLabel;
    // Two threads need a few handles each at the least; where the limit
    // leaves little room, one walks alone. Counted once: many paths may be
    // added one by one.
    if (FThreads == 0)
        FThreads = TwzHandleRoom() >= TwzInputFolderWalk::RoomForTwo ? 2 : 1;
    settings.Threads = FThreads;
    TwzInputFolderWalk walk(settings);
    TwzInputFolderWalk::TwzFound found;
    if (Name)
        walk.Walk(Parent, Name, *Known, Path, found);
    else
        walk.WalkOpened(Handle, Path, found);
    FInputs.append(std::move(found.Inputs));
    FSkipped.append(std::move(found.Skipped));
    FRefused.append(std::move(found.Refused));
}

TwzResult TwzInputWalker::Add(const QString &Path)
{
    const auto fail = [&Path](const QString &Why) { return TwzResult::Failure(Why, Path); };
    if (FRoot < 0)
        return fail(TwzSystemReason(EBADF));
    // Counted before any check, so a failed path still counts towards the two that make Sort
    // reorder.
    ++FAdded;
    const QByteArray bytes = QFile::encodeName(Path);
    const QString outside =
        Tr(QT_TRANSLATE_NOOP("TwzInputWalker", "is not below the folder the files are taken from"));
    if (bytes.startsWith('/'))
        return fail(outside);
    QList<QByteArray> components;
    // Empty and "." components are dropped and any ".." refused, so "a//./b/" becomes "a/b" while
    // "a/../b" fails.
    for (const QByteArray &component : bytes.split('/')) {
        if (component == "..")
            return fail(outside);
        if (!component.isEmpty() && component != ".")
            components.append(component);
    }
    QByteArray path = components.join('/');
    // Nothing left names the root itself, opened again for reading its names since the walk takes
    // the handle over and FRoot stays the walker's.
    if (components.isEmpty()) {
        const int handle = TwzOpenAt(FRoot, ".", FolderFlags);
        if (handle < 0)
            return fail(TwzSystemReason(errno));
        Walk(-1, nullptr, nullptr, path, handle);
        return {};
    }

    // The folders on the way, one at a time, none of them a link.
    int parent = FRoot;
    bool ok = true;
    QString why;
    // All but the last component must be real folders: O_PATH with O_NOFOLLOW fails on a link, and
    // fstatat only picks the message.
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
        // After a failed open parent becomes -1, ending the loop; the close after it skips both -1
        // and FRoot.
        if (parent != FRoot)
            ::close(parent);
        parent = next;
    }
    if (ok) {
        struct stat st;
        const QByteArray &name = components.last();
        // The last component is not followed, so a link there reaches the walk, which notes it
        // instead of Add failing.
        if (::fstatat(parent, name.constData(), &st, AT_SYMLINK_NOFOLLOW) != 0) {
            ok = false;
            why = TwzSystemReason(errno);
        } else {
            struct stat folder;
            // Only a regular file named like the index or data file inside the output folder,
            // matched by device and inode, is refused.
            if (FHasOutput && S_ISREG(st.st_mode) && (name == FIndexName || name == FDataName) &&
                ::fstat(parent, &folder) == 0 && folder.st_dev == FOutputDevice &&
                folder.st_ino == FOutputInode)
                FRefused.append(
                    {FOutputLabel,
                     Tr(QT_TRANSLATE_NOOP("TwzInputWalker", "is one of the files being packed"))});
            else
                Walk(parent, name.constData(), &st, path);
        }
    }
    if (parent != FRoot && parent >= 0)
        ::close(parent);
    return ok ? TwzResult() : fail(why);
}

// A prefix comes first; otherwise the first differing byte decides with '/' ranked below all
// others, so "a/b" precedes "a-b" although '-' is below '/' in ASCII.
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
    // Sorting makes equal paths neighbours, so unique leaves one of each path given by overlapping
    // Adds.
    const auto end =
        std::unique(FInputs.begin(), FInputs.end(),
                    [](const TwzPackInput &A, const TwzPackInput &B) { return A.Path == B.Path; });
    FInputs.erase(end, FInputs.end());
}
