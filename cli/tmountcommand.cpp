// `cmbtool mount`: shows an archive as a read-only folder through FUSE. The
// options, the mount point and FUSE itself are checked before the index is
// read (in a child process, unless -f, whose parent returns once the mount
// is ready); then the mount table is built, the entries left out are
// reported, and the mount is served until unmounted.

#include "tbackground.h"
#include "tcommand.h"
#include "tcommandcontext.h"
#include "tfusefilesystem.h"
#include "tmounttable.h"
#include "twzcmb.h"
#include "twzentryreader.h"
#include "twzregularfile.h"
#include "twzsystemerror.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QLocale>
#include <QStandardPaths>

#include <cerrno>
#include <malloc.h>
#include <new>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Whether a user who is not root can mount: through fusermount3, which
// libfuse looks for in its own folder and then on PATH.
bool HasFusermount()
{
    return ::access("/usr/bin/fusermount3", X_OK) == 0 || ::access("/bin/fusermount3", X_OK) == 0 ||
           !QStandardPaths::findExecutable(QStringLiteral("fusermount3")).isEmpty();
}

// What the command line asks for.
struct TMountRequest
{
    QString MountPoint;
    QString Options; // for -o, joined by commas
    bool Foreground = false;
};

void AddOptions(QCommandLineParser &Parser)
{
    TCommandContext::AddEncodingOption(Parser);
    Parser.addOption(QCommandLineOption(
        {QStringLiteral("f"), QStringLiteral("foreground")},
        QCoreApplication::translate(
            "cmbtool", "Stays in the foreground; Ctrl+C (SIGINT) or SIGTERM unmounts.")));
    Parser.addOption(QCommandLineOption(
        QStringLiteral("o"),
        QCoreApplication::translate(
            "cmbtool", "Mount options, separated by commas, passed to FUSE (allow_other, ...); "
                       "nonempty mounts over a folder that is not empty."),
        QStringLiteral("OPTION,...")));
}

// 0 when the mount may go on; otherwise the exit status, the reason printed.
int Prepare(const TCommandContext &Context, TMountRequest &Request)
{
    const QCommandLineParser &parser = Context.Parser();
    Request.Foreground = parser.isSet(QStringLiteral("foreground"));
    Request.MountPoint = parser.positionalArguments().value(1);
    const QString &mountPoint = Request.MountPoint;
    bool nonEmpty = false;
    QStringList options;
    for (const QString &value : parser.values(QStringLiteral("o"))) {
        for (const QString &option : value.split(QLatin1Char(','), Qt::SkipEmptyParts)) {
            if (option == QLatin1String("nonempty")) {
                nonEmpty = true; // checked here; FUSE 3 mounts anywhere
            } else if (option == QLatin1String("rw")) {
                return Context.UsageError(QCoreApplication::translate(
                    "cmbtool", "the archive is mounted read-only; -o rw cannot be given"));
            } else if (option != QLatin1String("ro")) {
                options << option;
            }
        }
    }
    Request.Options = options.join(QLatin1Char(','));

    struct stat st
    {
    };
    if (::stat(QFile::encodeName(mountPoint).constData(), &st) != 0) {
        TCommandContext::Complain(
            QStringLiteral("%1: %2").arg(mountPoint, TwzSystemError::Last().Reason()));
        return TCommandContext::Trouble;
    }
    if (!S_ISDIR(st.st_mode)) {
        TCommandContext::Complain(
            QCoreApplication::translate("cmbtool", "%1: not a folder").arg(mountPoint));
        return TCommandContext::Trouble;
    }
    if (!nonEmpty &&
        !QDir(mountPoint)
             .entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot)
             .isEmpty()) {
        TCommandContext::Complain(
            QCoreApplication::translate("cmbtool",
                                        "%1: the folder is not empty (-o nonempty mounts over it)")
                .arg(mountPoint));
        return TCommandContext::Trouble;
    }
    if (::access("/dev/fuse", F_OK) != 0) {
        TCommandContext::Complain(
            QCoreApplication::translate("cmbtool",
                                        "/dev/fuse: %1: FUSE is not available here (load the "
                                        "kernel module with 'modprobe fuse'; in a container, "
                                        "pass the device in)")
                .arg(TwzSystemError::Last().Reason()));
        return TCommandContext::Trouble;
    }
    if (::geteuid() != 0 && !HasFusermount()) {
        TCommandContext::Complain(QCoreApplication::translate(
            "cmbtool", "fusermount3 is not installed; it comes with the "
                       "package fuse3 (apt install fuse3)"));
        return TCommandContext::Trouble;
    }
    return TCommandContext::Success;
}

// Serves the mount of the loaded archive; the exit status.
int Serve(const TMountRequest &Request, const TwzCMB &Archive, const QString &IndexName)
{
    // The data file stays open and locked (shared) while mounted, as
    // extraction keeps it while it reads.
    TwzRegularFile data;
    // Every entry needs its data file, an empty one too.
    const bool needsData = Archive.Count() > 0;
    try {
        if (!Archive.DataFileName().isEmpty())
            TwzEntryReader::OpenLocked(Archive.DataFileName(), data);
    } catch (const TwzFileOpenError &e) {
        if (needsData) {
            TCommandContext::Complain(QStringLiteral("%1: %2").arg(e.FileName(), e.Reason()));
            return TCommandContext::Trouble;
        }
    }

    TMountTable table;
    try {
        table.Build(Archive, data, [&Archive](qsizetype Entry, const QString &Reason) {
            TCommandContext::Complain(QCoreApplication::translate("cmbtool", "%1: left out: %2")
                                          .arg(Archive.ItemName(Entry), Reason));
        });
    } catch (const std::bad_alloc &) {
        TCommandContext::Complain(
            QCoreApplication::translate("cmbtool", "%1: out of memory").arg(IndexName));
        return TCommandContext::Trouble;
    }
    // What loading took and gave back stays with the process otherwise, for
    // as long as the mount lasts.
    ::malloc_trim(0);

    struct stat st
    {
    };
    ::stat(QFile::encodeName(IndexName).constData(), &st);
    TFuseFileSystem fileSystem(table, Archive, data, st.st_mtim);
    const QLocale english(QLocale::English);
    QString error;
    const bool served = fileSystem.Serve(
        Request.MountPoint, Request.Options,
        [&] {
            TCommandContext::Say(
                (table.Mounted() == 1
                     ? QCoreApplication::translate("cmbtool", "mounted %1 entry; %2 left out")
                     : QCoreApplication::translate("cmbtool", "mounted %1 entries; %2 left out"))
                    .arg(english.toString(table.Mounted()), english.toString(table.LeftOut())));
            TBackground::Ready();
        },
        error);
    if (!served) {
        TCommandContext::Complain(error);
        return TCommandContext::Trouble;
    }
    return TCommandContext::Success;
}

int Run(TCommandContext &Context)
{
    TMountRequest request;
    if (const int code = Prepare(Context, request); code != TCommandContext::Success)
        return code;
    // In the background from here on, while the process is small: the
    // command returns once the mount is ready, or with the child's failure.
    if (!request.Foreground) {
        if (const TwzSystemError error = TBackground::Fork()) {
            TCommandContext::Complain(
                QCoreApplication::translate("cmbtool", "cannot go to the background: %1")
                    .arg(error.Reason()));
            return TCommandContext::Trouble;
        }
    }
    if (!Context.LoadArchive())
        return TCommandContext::Trouble;
    return Serve(request, Context.Archive(), Context.IndexName());
}

} // namespace

extern const TCommand MountCommand{
    "mount",
    "[-f] [-o OPTION,...] [--encoding=E] INDEX MOUNTPOINT",
    QT_TRANSLATE_NOOP("cmbtool",
                      "Shows the archive INDEX as a read-only folder at MOUNTPOINT (FUSE),\n"
                      "with its sub-folders; folders whose names differ only in case are one.\n"
                      "Runs in the background once mounted (-f: in the foreground, Ctrl+C\n"
                      "unmounts); `fusermount3 -u MOUNTPOINT` unmounts."),
    "INDEX MOUNTPOINT",
    2,
    2,
    AddOptions,
    Run};
