/*
 * Writes one archive entry as a file below an opened destination folder. The name is mapped by
 * TwzSafePath, and the folder is reached through FFolders. The bytes go into a temporary file,
 * which is then published under the final name or discarded. WriteItem and WriteEntry wrap Write
 * with a fill that copies from the archive, reusing one share-locked data file across calls.
 * Without a successful Open, every entry reports FolderNotCreatable.
 */
#include "twzentrywriter.h"

#include "twzatomicfile.h"
#include "twzerrors.h"
#include "twzregularfile.h"
#include "twzsafepath.h"
#include "twzsyscalls.h"

#include <QFile>
#include <QScopeGuard>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Entries below this size are written to the handle directly.
constexpr qint64 DirectWriteLimit = 64 * 1024;

// A file handle as a plain sequential device: every write is one write().
class THandleDevice : public QIODevice
{
public:
    // Opened at construction, so writes are accepted at once. The handle stays owned by the caller
    // and is never closed here.
    explicit THandleDevice(int Handle) : FHandle(Handle)
    {
        open(QIODevice::WriteOnly | QIODevice::Unbuffered);
    }
    bool isSequential() const override { return true; }

protected:
    qint64 readData(char *, qint64) override { return -1; }
    // write() may take fewer bytes than asked, so this loops until all Size bytes are out. EINTR
    // retries the same remainder; any other error sets the error string and returns -1.
    qint64 writeData(const char *Data, qint64 Size) override
    {
        qint64 done = 0;
        while (done < Size) {
            const ssize_t n = ::write(FHandle, Data + done, static_cast<size_t>(Size - done));
            if (n < 0) {
                if (errno == EINTR)
                    continue;
                setErrorString(TwzSystemReason(errno));
                return -1;
            }
            done += n;
        }
        return done;
    }

private:
    int FHandle;
};

} // namespace

bool TwzEntryWriter::Open(const QString &Folder, QString *Reason)
{
    return FFolders.Open(Folder, Reason);
}

// What a failed publish means for the entry.
static TwzEntryWriter::TwzStatus PublishStatus(int Error, bool KeepExisting)
{
    using TwzStatus = TwzEntryWriter::TwzStatus;
    // EEXIST counts as Exists only when Publish was told not to replace. Otherwise it falls to
    // FileNotCreatable, like any error not listed below.
    if (Error == EEXIST && KeepExisting)
        return TwzStatus::Exists;
    // Closing reports the bytes the disk could not take after all.
    if (Error == ENOSPC || Error == EDQUOT || Error == EIO || Error == EFBIG)
        return TwzStatus::WriteError;
    return TwzStatus::FileNotCreatable;
}

TwzEntryWriter::TwzResult TwzEntryWriter::Write(const QString &EntryName, const TwzFill &Fill,
                                                qint64 SizeHint)
{
    TwzResult result;
    const TwzSafePath safe = TwzSafePath::FromEntryName(EntryName);
    if (!safe.IsSafe()) {
        result.Status = TwzStatus::UnsafeName;
        result.Reason = safe.Reason();
        return result;
    }
    const QString root = FFolders.Folder();
    // Avoids a double slash: root "/" with "a/b" gives "/a/b", and root "/out" gives "/out/a/b".
    const QString prefix = root == QLatin1String("/") ? root : root + QLatin1Char('/');
    result.Path = prefix + safe.RelativePath();
    const QString directoryPart = safe.DirectoryPart();
    result.Directory = directoryPart.isEmpty() ? root : prefix + directoryPart;
    // Path and Directory are set before this check, so even this failure says where the entry
    // would have gone.
    if (!FFolders.IsOpen()) {
        result.Status = TwzStatus::FolderNotCreatable;
        result.Reason = QStringLiteral("the destination folder is not open");
        return result;
    }

    const QStringList &components = safe.Components();
    int error = 0;
    const QByteArray folderPath = QFile::encodeName(directoryPart);
    TwzFolderTree::THandle folder = FFolders.Walk(
        std::string_view(folderPath.constData(), size_t(folderPath.size())), result.Reason, error);
    if (folder.Fd < 0) {
        result.Status = TwzStatus::FolderNotCreatable;
        return result;
    }
    // Captures folder by reference, so after the re-walk below it releases the new handle, on
    // every return path.
    const auto releaseFolder = qScopeGuard([&] { TwzFolderTree::Release(folder); });
    const QByteArray finalName = QFile::encodeName(components.last());

    struct stat st;
    // AT_SYMLINK_NOFOLLOW makes a link at the name, even a dangling one, count as existing.
    // Publish is also told not to replace, so a name appearing after this check still ends as
    // Exists.
    if (FKeepExisting &&
        ::fstatat(folder.Fd, finalName.constData(), &st, AT_SYMLINK_NOFOLLOW) == 0) {
        result.Status = TwzStatus::Exists;
        result.Reason = TwzSystemReason(EEXIST);
        return result;
    }

    TwzAtomicFile pending;
    error = pending.Create(folder.Fd, FAnonymousFiles);
    // Only one retry is made; a second failure is reported as FileNotCreatable.
    if (TwzOutOfHandles(error)) {
        // Our own cached folder handles may be in the way: give them up
        // (the folder's too) and walk again.
        TwzFolderTree::Release(folder);
        FFolders.CloseCached();
        folder = FFolders.Walk(std::string_view(folderPath.constData(), size_t(folderPath.size())),
                               result.Reason, error);
        if (folder.Fd < 0) {
            result.Status = TwzStatus::FolderNotCreatable;
            return result;
        }
        error = pending.Create(folder.Fd, FAnonymousFiles);
    }
    if (error != 0) {
        result.Status = TwzStatus::FileNotCreatable;
        result.Reason = TwzSystemReason(error);
        return result;
    }

    TwzStatus status = TwzStatus::Written;
    QString reason;
    {
        // A small entry goes straight to the handle, which costs fewer
        // system calls than a QFile; a large one gets a QFile, so that its
        // bytes can be copied inside the kernel. Unbuffered: nothing is left
        // in a buffer for the handle to receive after it is closed.
        THandleDevice handle(pending.Handle());
        QFile file;
        QIODevice *out = &handle;
        // A hint of 10000 uses the direct handle. A hint of 65536 or more, or -1 (unknown), uses
        // the QFile.
        if (SizeHint < 0 || SizeHint >= DirectWriteLimit) {
            out = &file;
            // DontCloseHandle leaves the handle to pending, which still needs it to publish or
            // discard the file.
            if (!file.open(pending.Handle(), QIODevice::WriteOnly | QIODevice::Unbuffered,
                           QFileDevice::DontCloseHandle)) {
                status = TwzStatus::FileNotCreatable;
                reason = file.errorString();
            }
        }
        if (status == TwzStatus::Written) {
            try {
                // A false return keeps the reason Fill wrote. Other exceptions discard the
                // temporary file and are rethrown, so no partial file remains.
                if (!Fill(*out, reason))
                    status = TwzStatus::EntryUnreadable;
            } catch (const TwzStreamWriteError &e) {
                status = TwzStatus::WriteError;
                reason = e.Reason().isEmpty() ? e.Message() : e.Reason();
            } catch (...) {
                out->close();
                pending.Discard();
                throw;
            }
            // Closed before publishing, so no device still writes to the handle once the name is
            // given.
            out->close();
        }
    }
    if (status == TwzStatus::Written) {
        error = pending.Publish(finalName.constData(), !FKeepExisting);
        if (error != 0) {
            status = PublishStatus(error, FKeepExisting);
            reason = TwzSystemReason(error);
        }
    }
    // Any failure discards the temporary file, leaving the final name as it was, while Path and
    // Directory stay filled in.
    if (status != TwzStatus::Written) {
        pending.Discard();
        result.Status = status;
        result.Reason = reason;
    }
    return result;
}

TwzEntryWriter::TwzResult TwzEntryWriter::WriteItem(const TwzCMB &Archive, const QString &Name,
                                                    const TwzCMB::TwzProgress &Progress)
{
    // From the data file this writer holds open, which saves opening and
    // locking it for each of many entries.
    const TwzRegularFile *dataFile = DataFile(Archive.DataFileName());
    // With one candidate its size is known; with several a failed try must
    // be cut back, which the file device (no size hint) does.
    const qsizetype first = Archive.FindItem(Name);
    // One match of 500 bytes gives a hint of 500. No match, or several of the same name, gives -1.
    const qint64 sizeHint =
        first >= 0 && Archive.NextItemOfSameName(first) < 0 ? Archive.Items()[first].Size : -1;
    return Write(
        Name,
        [&](QIODevice &Out, QString &Reason) {
            return Archive.ExtractItem(Out, Name, &Reason, Progress, dataFile);
        },
        sizeHint);
}

TwzEntryWriter::TwzResult TwzEntryWriter::WriteEntry(const TwzCMB &Archive,
                                                     const TwzCMB::TwzBCDItem &Item,
                                                     const TwzCMB::TwzProgress &Progress)
{
    const TwzRegularFile *dataFile = DataFile(Archive.DataFileName());
    return Write(
        Item.Name,
        [&](QIODevice &Out, QString &Reason) {
            return Archive.ExtractEntry(Out, Item, &Reason, Progress, dataFile);
        },
        Item.Size);
}

const TwzRegularFile *TwzEntryWriter::DataFile(const QString &FileName)
{
    if (FileName.isEmpty())
        return nullptr;
    // The open file is reused only for the same name. Another name drops it first.
    if (FDataFile && FDataFileName == FileName)
        return FDataFile.get();
    FDataFile.reset();
    auto file = std::make_unique<TwzRegularFile>();
    // On failure nothing is cached and null is returned, so the next call tries again.
    if (!file->Open(FileName) || !file->LockShared())
        return nullptr;
    FDataFile = std::move(file);
    FDataFileName = FileName;
    return FDataFile.get();
}

// Short fixed English labels, untranslated, unlike the user texts of TwzEntryTexts.
QString TwzEntryWriter::StatusText(TwzStatus Status)
{
    switch (Status) {
    case TwzStatus::Written:
        return QStringLiteral("written");
    case TwzStatus::UnsafeName:
        return QStringLiteral("unsafe name");
    case TwzStatus::FolderNotCreatable:
        return QStringLiteral("cannot create folder");
    case TwzStatus::FileNotCreatable:
        return QStringLiteral("cannot create file");
    case TwzStatus::Exists:
        return QStringLiteral("exists, not replaced");
    case TwzStatus::EntryUnreadable:
        return QStringLiteral("cannot read entry");
    case TwzStatus::WriteError:
        return QStringLiteral("write error");
    case TwzStatus::NotFound:
        return QStringLiteral("no such entry");
    case TwzStatus::Skipped:
        return QStringLiteral("exists, skipped");
    case TwzStatus::Cancelled:
        return QStringLiteral("cancelled");
    }
    return QString();
}
