#include "tfusefilesystem.h"

#include "tmounttable.h"
#include "tprefetcher.h"
#include "treadpipe.h"
#include "twzcmb.h"
#include "twzentryreader.h"
#include "twzsystemerror.h"

#define FUSE_USE_VERSION 312
#include <fuse_lowlevel.h>

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <pthread.h>
#include <string>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>
#include <vector>

namespace {

// A program reading the mount sends one request after another, each a round
// trip through the kernel. A processor that has gone idle is slow to wake,
// on a virtual machine most of all, so one thread answers and looks for the
// next request for a moment before it sleeps: a find over a million entries
// takes a third less on an idle machine, and nothing is spent while no one
// reads. (A second thread would sleep in the kernel and be the one woken.)
int ServeRequests(fuse_session *Session)
{
    constexpr auto Spin = std::chrono::microseconds(100);
    pollfd ready{fuse_session_fd(Session), POLLIN, 0};
    fuse_buf buffer{};
    int received = 0;
    while (!fuse_session_exited(Session)) {
        const auto until = std::chrono::steady_clock::now() + Spin;
        while (::poll(&ready, 1, 0) == 0 && std::chrono::steady_clock::now() < until) {
        }
        // A stop signal that came while looking did not cut a read short.
        if (fuse_session_exited(Session))
            break;
        received = fuse_session_receive_buf(Session, &buffer);
        if (received == -EINTR)
            continue;
        if (received <= 0)
            break;
        fuse_session_process_buf(Session, &buffer);
    }
    std::free(buffer.mem);
    fuse_session_reset(Session);
    return received > 0 ? 0 : received;
}

// The archive does not change while mounted: the kernel may keep what it
// learns for a day.
constexpr double Timeout = 86400;

const TFuseFileSystem &Self(fuse_req_t Request)
{
    return *static_cast<const TFuseFileSystem *>(fuse_req_userdata(Request));
}

// The attributes of a node; false when there is no such node.
bool Attributes(const TFuseFileSystem &Fs, fuse_ino_t Node, struct stat &Stat)
{
    const TMountTable &table = Fs.Table();
    Stat = {};
    Stat.st_ino = Node;
    Stat.st_uid = Fs.Owner();
    Stat.st_gid = Fs.Group();
    Stat.st_atim = Stat.st_mtim = Stat.st_ctim = Fs.Time();
    Stat.st_blksize = 4096;
    if (table.IsFolder(Node)) {
        Stat.st_mode = S_IFDIR | 0555;
        Stat.st_nlink = 2 + table.Tree().SubFolders(table.FolderOf(Node)).size();
        Stat.st_size = 4096;
        return true;
    }
    if (!table.IsEntry(Node))
        return false;
    Stat.st_mode = S_IFREG | 0444;
    Stat.st_nlink = 1;
    Stat.st_size = qMax<qint64>(Fs.Archive().ItemSize(table.EntryOf(Node)), 0);
    Stat.st_blocks = (Stat.st_size + 511) / 512;
    return true;
}

// The node's entry, with its lookup parameters.
bool Entry(const TFuseFileSystem &Fs, fuse_ino_t Node, fuse_entry_param &Entry)
{
    Entry = {};
    Entry.ino = Node;
    Entry.attr_timeout = Entry.entry_timeout = Timeout;
    return Attributes(Fs, Node, Entry.attr);
}

void Lookup(fuse_req_t Request, fuse_ino_t Parent, const char *Name)
{
    const TFuseFileSystem &fs = Self(Request);
    fuse_entry_param entry;
    const fuse_ino_t node =
        fs.Table().Lookup(Parent, QByteArrayView(Name, qsizetype(std::strlen(Name))));
    if (!Entry(fs, node, entry)) {
        // A name that is not there stays not there: the kernel may remember that too.
        entry.ino = 0;
    } else if (!fs.Table().IsFolder(node)) {
        fs.FilesLookedUp();
    }
    fuse_reply_entry(Request, &entry);
}

void GetAttr(fuse_req_t Request, fuse_ino_t Node, fuse_file_info *)
{
    struct stat stat;
    if (!Attributes(Self(Request), Node, stat))
        fuse_reply_err(Request, ENOENT);
    else
        fuse_reply_attr(Request, &stat, Timeout);
}

// Opening a file or folder needs no work here: told so once, the kernel no
// longer asks (nor sends a release), and keeps the pages and listings it
// has read. Writing is refused by the read-only mount before it comes here.
void NoOpen(fuse_req_t Request, fuse_ino_t, fuse_file_info *)
{
    fuse_reply_err(Request, ENOSYS);
}

// Reads below this size are copied: a splice costs more calls than the copy saves.
constexpr size_t SpliceFrom = 16384;

void Read(fuse_req_t Request, fuse_ino_t Node, size_t Size, off_t Offset, fuse_file_info *)
{
    const TFuseFileSystem &fs = Self(Request);
    if (!fs.Table().IsEntry(Node)) {
        fuse_reply_err(Request, ENOENT);
        return;
    }
    const qsizetype entry = fs.Table().EntryOf(Node);
    const qint64 offset = fs.Archive().ItemOffset(entry);
    const qint64 size = fs.Archive().ItemSize(entry);
    if (Offset == 0)
        fs.Prefetcher().Began(entry);
    thread_local TReadPipe pipe;
    if (Size >= SpliceFrom && pipe.Holds(Size)) {
        const qint64 got = TwzEntryReader::SplicePart(fs.DataFile(), offset, size, Offset,
                                                      pipe.In(), qint64(Size));
        if (got == 0) {
            fuse_reply_buf(Request, nullptr, 0); // past the entry's end
            return;
        }
        if (got > 0) {
            fuse_bufvec data = FUSE_BUFVEC_INIT(size_t(got));
            data.buf[0].flags = FUSE_BUF_IS_FD;
            data.buf[0].fd = pipe.Out();
            if (fuse_reply_data(Request, &data, fuse_buf_copy_flags(0)) != 0)
                pipe.Close(); // the bytes may still be in it
            return;
        }
        if (got != TwzEntryReader::NotSpliceable) {
            pipe.Close();
            fuse_reply_err(Request, EIO);
            return;
        }
        pipe.Refuse();
    }
    // One buffer per serving thread, grown to the largest read asked.
    thread_local std::vector<char> buffer;
    if (buffer.size() < Size)
        buffer.resize(Size);
    const qint64 got =
        TwzEntryReader::ReadPart(fs.DataFile(), offset, size, Offset, buffer.data(), qint64(Size));
    if (got < 0)
        fuse_reply_err(Request, EIO);
    else
        fuse_reply_buf(Request, buffer.data(), size_t(got));
}

// Positions: 0 ".", 1 "..", then the folder's names from 2 on. With Plus
// names come with their attributes, which spares the kernel a lookup per
// name: always for folders (a walk goes into them), for files once files
// are looked up (cp -r, ls -l, cat of each file), not before, since
// attributes make the kernel set up a node per file, which a walk that only
// wants the names (find) does not need.
void List(fuse_req_t Request, fuse_ino_t Node, size_t Size, off_t Offset, bool Plus)
{
    const TFuseFileSystem &fs = Self(Request);
    const TMountTable &table = fs.Table();
    if (!table.IsFolder(Node)) {
        fuse_reply_err(Request, ENOTDIR);
        return;
    }
    thread_local std::vector<char> buffer;
    thread_local std::string name; // the name with its terminating NUL
    if (buffer.size() < Size)
        buffer.resize(Size);
    size_t used = 0;
    const auto add = [&](QByteArrayView Name, fuse_ino_t Child, off_t Next) {
        name.assign(Name.data(), size_t(Name.size()));
        char *const at = buffer.data() + used;
        size_t length = 0;
        if (Plus) {
            fuse_entry_param entry;
            if (table.IsFolder(Child) || fs.ListsFileAttributes()) {
                Entry(fs, Child, entry);
            } else {
                // Without a node number the kernel takes the name alone.
                entry = {};
                entry.attr.st_ino = Child;
                entry.attr.st_mode = S_IFREG;
            }
            length = fuse_add_direntry_plus(Request, at, Size - used, name.c_str(), &entry, Next);
        } else {
            struct stat stat
            {
            };
            stat.st_ino = Child;
            stat.st_mode = table.IsFolder(Child) ? S_IFDIR : S_IFREG;
            length = fuse_add_direntry(Request, at, Size - used, name.c_str(), &stat, Next);
        }
        if (length > Size - used)
            return false;
        used += length;
        return true;
    };
    const TwzNameTree::TFolder folder = table.FolderOf(Node);
    if (Plus && fs.ListsFileAttributes())
        fs.Prefetcher().Listed(folder);
    bool full = Offset < 1 && !add(".", Node, 1);
    full = full || (Offset < 2 && !add("..", table.FolderNode(table.Tree().Parent(folder)), 2));
    if (!full)
        table.List(Node, qMax<qint64>(Offset, 2) - 2,
                   [&](QByteArrayView Name, TMountTable::TNode Child, qint64 Next) {
                       return add(Name, Child, off_t(Next + 2));
                   });
    fuse_reply_buf(Request, buffer.data(), used);
}

void ReadDir(fuse_req_t Request, fuse_ino_t Node, size_t Size, off_t Offset, fuse_file_info *)
{
    List(Request, Node, Size, Offset, false);
}

void ReadDirPlus(fuse_req_t Request, fuse_ino_t Node, size_t Size, off_t Offset, fuse_file_info *)
{
    List(Request, Node, Size, Offset, true);
}

void StatFs(fuse_req_t Request, fuse_ino_t)
{
    const TMountTable &table = Self(Request).Table();
    struct statvfs stat
    {
    };
    stat.f_bsize = stat.f_frsize = 4096;
    stat.f_blocks = fsblkcnt_t((table.Tree().TotalSize(TwzNameTree::Root) + 4095) / 4096);
    stat.f_files = fsfilcnt_t(table.Tree().FolderCount() + table.Mounted());
    stat.f_namemax = 255;
    fuse_reply_statfs(Request, &stat);
}

void Init(void *, fuse_conn_info *Connection)
{
    const unsigned wanted = FUSE_CAP_SPLICE_WRITE | FUSE_CAP_NO_OPEN_SUPPORT |
                            FUSE_CAP_NO_OPENDIR_SUPPORT | FUSE_CAP_READDIRPLUS;
    Connection->want |= Connection->capable & wanted;
    // Every listing comes with attributes, not only the first of a folder.
    Connection->want &= ~FUSE_CAP_READDIRPLUS_AUTO;
}

fuse_lowlevel_ops Operations()
{
    fuse_lowlevel_ops ops{};
    ops.init = Init;
    ops.lookup = Lookup;
    ops.getattr = GetAttr;
    ops.open = NoOpen;
    ops.read = Read;
    ops.opendir = NoOpen;
    ops.readdir = ReadDir;
    ops.readdirplus = ReadDirPlus;
    ops.statfs = StatFs;
    return ops;
}

// A value for -o: "\" and "," escaped, as libfuse reads them.
QByteArray OptionValue(const QString &Text)
{
    QByteArray value;
    for (const char c : Text.toUtf8()) {
        if (c == '\\' || c == ',')
            value += '\\';
        value += c;
    }
    return value;
}

} // namespace

TFuseFileSystem::TFuseFileSystem(const TMountTable &Table, const TwzCMB &Archive,
                                 const TwzRegularFile &DataFile, timespec Time)
    : FTable(Table), FArchive(Archive), FDataFile(DataFile), FTime(Time), FOwner(::getuid()),
      FGroup(::getgid()), FPrefetcher(std::make_unique<TPrefetcher>(*this))
{
}

TFuseFileSystem::~TFuseFileSystem() = default;

bool TFuseFileSystem::Serve(const QString &MountPoint, const QString &Options,
                            const std::function<void()> &OnMounted, QString &Error)
{
    QByteArray options = "ro,subtype=cmb,fsname=" + OptionValue(FArchive.DataFileName());
    if (!Options.isEmpty())
        options += "," + Options.toUtf8();
    QByteArray program = "cmbtool";
    QByteArray dashO = "-o";
    char *argv[] = {program.data(), dashO.data(), options.data(), nullptr};
    fuse_args args = FUSE_ARGS_INIT(3, argv);
    const fuse_lowlevel_ops ops = Operations();
    fuse_session *session = fuse_session_new(&args, &ops, sizeof ops, this);
    fuse_opt_free_args(&args);
    if (!session) {
        Error = QCoreApplication::translate("cmbtool", "the mount options were refused: %1")
                    .arg(Options);
        return false;
    }
    // Absolute: the session unmounts by this path, after the process has
    // moved to "/" in the background.
    const QByteArray where = QFile::encodeName(QFileInfo(MountPoint).absoluteFilePath());
    if (fuse_session_mount(session, where.constData()) != 0) {
        fuse_session_destroy(session);
        Error = QCoreApplication::translate("cmbtool", "%1: cannot mount here").arg(MountPoint);
        return false;
    }
    OnMounted();
    // The stop signals now unmount: libfuse installs its handlers only
    // where none is set.
    for (const int signal : {SIGINT, SIGTERM, SIGHUP})
        std::signal(signal, SIG_DFL);
    fuse_set_signal_handlers(session);
    // The stop signals go to the thread that serves, where they cut its
    // wait for the next request short; the read-ahead thread never takes one.
    sigset_t stops, before;
    sigemptyset(&stops);
    for (const int signal : {SIGINT, SIGTERM, SIGHUP})
        sigaddset(&stops, signal);
    pthread_sigmask(SIG_BLOCK, &stops, &before);
    FPrefetcher->Start(session);
    pthread_sigmask(SIG_SETMASK, &before, nullptr);
    const int status = ServeRequests(session);
    FPrefetcher->Stop();
    fuse_remove_signal_handlers(session);
    fuse_session_unmount(session);
    fuse_session_destroy(session);
    if (status < 0) {
        // The session's own convention: minus the error number.
        Error = QStringLiteral("%1: %2").arg(MountPoint, TwzSystemReason(-status));
        return false;
    }
    return true;
}
