#include "tfusefilesystem.h"

#include "tmounttable.h"
#include "twzcmb.h"
#include "twzentryreader.h"

#define FUSE_USE_VERSION 312
#include <fuse_lowlevel.h>

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>
#include <vector>

namespace {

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
    Stat.st_uid = ::getuid();
    Stat.st_gid = ::getgid();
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

void Lookup(fuse_req_t Request, fuse_ino_t Parent, const char *Name)
{
    const TFuseFileSystem &fs = Self(Request);
    fuse_entry_param entry{};
    entry.ino = fs.Table().Lookup(Parent, QByteArrayView(Name, qsizetype(std::strlen(Name))));
    if (!entry.ino || !Attributes(fs, entry.ino, entry.attr)) {
        // A name that is not there stays not there: the kernel may remember that too.
        entry.ino = 0;
        entry.entry_timeout = Timeout;
        fuse_reply_entry(Request, &entry);
        return;
    }
    entry.attr_timeout = entry.entry_timeout = Timeout;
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

void Open(fuse_req_t Request, fuse_ino_t Node, fuse_file_info *Info)
{
    const TMountTable &table = Self(Request).Table();
    if (!table.IsEntry(Node)) {
        fuse_reply_err(Request, table.IsFolder(Node) ? EISDIR : ENOENT);
        return;
    }
    if ((Info->flags & O_ACCMODE) != O_RDONLY || (Info->flags & O_TRUNC)) {
        fuse_reply_err(Request, EROFS);
        return;
    }
    Info->keep_cache = 1;
    fuse_reply_open(Request, Info);
}

void Read(fuse_req_t Request, fuse_ino_t Node, size_t Size, off_t Offset, fuse_file_info *)
{
    const TFuseFileSystem &fs = Self(Request);
    if (!fs.Table().IsEntry(Node)) {
        fuse_reply_err(Request, ENOENT);
        return;
    }
    // One buffer per serving thread, grown to the largest read asked.
    thread_local std::vector<char> buffer;
    if (buffer.size() < Size)
        buffer.resize(Size);
    const qsizetype entry = fs.Table().EntryOf(Node);
    const qint64 got =
        TwzEntryReader::ReadPart(fs.DataFile(), fs.Archive().ItemOffset(entry),
                                 fs.Archive().ItemSize(entry), Offset, buffer.data(), qint64(Size));
    if (got < 0)
        fuse_reply_err(Request, EIO);
    else
        fuse_reply_buf(Request, buffer.data(), size_t(got));
}

void OpenDir(fuse_req_t Request, fuse_ino_t Node, fuse_file_info *Info)
{
    const TMountTable &table = Self(Request).Table();
    if (!table.IsFolder(Node)) {
        fuse_reply_err(Request, table.IsEntry(Node) ? ENOTDIR : ENOENT);
        return;
    }
    Info->keep_cache = 1;
    Info->cache_readdir = 1;
    fuse_reply_open(Request, Info);
}

// Positions: 0 ".", 1 "..", then the folder's names from 2 on.
void ReadDir(fuse_req_t Request, fuse_ino_t Node, size_t Size, off_t Offset, fuse_file_info *)
{
    const TMountTable &table = Self(Request).Table();
    if (!table.IsFolder(Node)) {
        fuse_reply_err(Request, ENOTDIR);
        return;
    }
    std::vector<char> buffer(Size);
    size_t used = 0;
    thread_local QByteArray name; // the name with its terminating NUL
    const auto add = [&](QByteArrayView Name, fuse_ino_t Child, bool Folder, off_t Next) {
        name = Name.toByteArray();
        struct stat stat
        {
        };
        stat.st_ino = Child;
        stat.st_mode = Folder ? S_IFDIR : S_IFREG;
        const size_t length = fuse_add_direntry(Request, buffer.data() + used, Size - used,
                                                name.constData(), &stat, Next);
        if (length > Size - used)
            return false;
        used += length;
        return true;
    };
    const TwzNameTree::TFolder folder = table.FolderOf(Node);
    bool full = Offset < 1 && !add(".", Node, true, 1);
    full =
        full || (Offset < 2 && !add("..", table.FolderNode(table.Tree().Parent(folder)), true, 2));
    if (!full)
        table.List(Node, qMax<qint64>(Offset, 2) - 2,
                   [&](QByteArrayView Name, TMountTable::TNode Child, qint64 Next) {
                       return add(Name, Child, table.IsFolder(Child), off_t(Next + 2));
                   });
    fuse_reply_buf(Request, buffer.data(), used);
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

fuse_lowlevel_ops Operations()
{
    fuse_lowlevel_ops ops{};
    ops.lookup = Lookup;
    ops.getattr = GetAttr;
    ops.open = Open;
    ops.read = Read;
    ops.opendir = OpenDir;
    ops.readdir = ReadDir;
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
    : FTable(Table), FArchive(Archive), FDataFile(DataFile), FTime(Time)
{
}

bool TFuseFileSystem::Serve(const QString &MountPoint, const QString &Options, bool Foreground,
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
    // Absolute: the session unmounts by this path, after fuse_daemonize has
    // moved the process to "/".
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
    // The parent returns here only after the mount is in place.
    fuse_daemonize(Foreground ? 1 : 0);
    // A loop configuration of our own: the one libfuse makes for the older
    // call is never freed.
    fuse_loop_config *loop = fuse_loop_cfg_create();
    const int status = loop ? fuse_session_loop_mt(session, loop) : -ENOMEM;
    fuse_loop_cfg_destroy(loop);
    fuse_remove_signal_handlers(session);
    fuse_session_unmount(session);
    fuse_session_destroy(session);
    if (status < 0) {
        Error = QStringLiteral("%1: %2").arg(MountPoint,
                                             QString::fromLocal8Bit(std::strerror(-status)));
        return false;
    }
    return true;
}
