#include "tmountcommand.h"

#include "tcmbtool.h"
#include "tfusefilesystem.h"
#include "tmounttable.h"
#include "twzcmb.h"
#include "twzentryreader.h"
#include "twzregularfile.h"

#include <QCommandLineParser>
#include <QDir>
#include <QFile>
#include <QLocale>
#include <QStandardPaths>

#include <cerrno>
#include <cstring>
#include <new>
#include <sys/stat.h>
#include <unistd.h>

namespace {

QString SystemReason(int Error)
{
    return QString::fromLocal8Bit(std::strerror(Error));
}

// Whether a user who is not root can mount: through fusermount3, which
// libfuse looks for in its own folder and then on PATH.
bool HasFusermount()
{
    return ::access("/usr/bin/fusermount3", X_OK) == 0 || ::access("/bin/fusermount3", X_OK) == 0 ||
           !QStandardPaths::findExecutable(QStringLiteral("fusermount3")).isEmpty();
}

} // namespace

void TMountCommand::AddOptions(QCommandLineParser &Parser)
{
    Parser.addOption(QCommandLineOption(
        QStringLiteral("encoding"),
        QStringLiteral("How the index is decoded: auto (default), cp932 or utf-8."),
        QStringLiteral("E"), QStringLiteral("auto")));
    Parser.addOption(QCommandLineOption(
        {QStringLiteral("f"), QStringLiteral("foreground")},
        QStringLiteral("Stays in the foreground; Ctrl+C (SIGINT) or SIGTERM unmounts.")));
    Parser.addOption(QCommandLineOption(
        QStringLiteral("o"),
        QStringLiteral("Mount options, separated by commas, passed to FUSE (allow_other, ...); "
                       "nonempty mounts over a folder that is not empty."),
        QStringLiteral("OPTION,...")));
}

int TMountCommand::Prepare(const QCommandLineParser &Parser, QString &Usage)
{
    FForeground = Parser.isSet(QStringLiteral("foreground"));
    FMountPoint = Parser.positionalArguments().value(1);
    bool nonEmpty = false;
    QStringList options;
    for (const QString &value : Parser.values(QStringLiteral("o"))) {
        for (const QString &option : value.split(QLatin1Char(','), Qt::SkipEmptyParts)) {
            if (option == QLatin1String("nonempty")) {
                nonEmpty = true; // checked here; FUSE 3 mounts anywhere
            } else if (option == QLatin1String("rw")) {
                Usage = QStringLiteral("the archive is mounted read-only; -o rw cannot be given");
                return TCmbTool::Trouble;
            } else if (option != QLatin1String("ro")) {
                options << option;
            }
        }
    }
    FOptions = options.join(QLatin1Char(','));

    struct stat st
    {
    };
    if (::stat(QFile::encodeName(FMountPoint).constData(), &st) != 0) {
        TCmbTool::Complain(QStringLiteral("%1: %2").arg(FMountPoint, SystemReason(errno)));
        return TCmbTool::Trouble;
    }
    if (!S_ISDIR(st.st_mode)) {
        TCmbTool::Complain(QStringLiteral("%1: not a folder").arg(FMountPoint));
        return TCmbTool::Trouble;
    }
    if (!nonEmpty &&
        !QDir(FMountPoint)
             .entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot)
             .isEmpty()) {
        TCmbTool::Complain(
            QStringLiteral("%1: the folder is not empty (-o nonempty mounts over it)")
                .arg(FMountPoint));
        return TCmbTool::Trouble;
    }
    if (::access("/dev/fuse", F_OK) != 0) {
        TCmbTool::Complain(QStringLiteral("/dev/fuse: %1: FUSE is not available here (load the "
                                          "kernel module with 'modprobe fuse'; in a container, "
                                          "pass the device in)")
                               .arg(SystemReason(errno)));
        return TCmbTool::Trouble;
    }
    if (::geteuid() != 0 && !HasFusermount()) {
        TCmbTool::Complain(QStringLiteral("fusermount3 is not installed; it comes with the "
                                          "package fuse3 (apt install fuse3)"));
        return TCmbTool::Trouble;
    }
    return TCmbTool::Success;
}

int TMountCommand::Run(const TwzCMB &Archive, const QString &IndexName)
{
    // An index with neither a data file nor entries holds nothing to show:
    // most likely the file is not an index at all.
    if (Archive.DataFileName().isEmpty() && Archive.Count() == 0) {
        TCmbTool::Complain(QStringLiteral("%1: not a cmb index").arg(IndexName));
        return TCmbTool::Trouble;
    }
    // The data file stays open and locked (shared) while mounted, as
    // extraction keeps it while it reads.
    TwzRegularFile data;
    QString why;
    bool needsData = false;
    for (qsizetype i = 0; i < Archive.Count() && !needsData; ++i)
        needsData = Archive.ItemSize(i) > 0 || Archive.ItemOffset(i) < 0;
    if (!Archive.DataFileName().isEmpty() &&
        !TwzEntryReader::OpenLocked(Archive.DataFileName(), data, &why) && needsData) {
        TCmbTool::Complain(why);
        return TCmbTool::Trouble;
    }

    TMountTable table;
    try {
        table.Build(Archive, data, [&Archive](qsizetype Entry, const QString &Reason) {
            TCmbTool::Complain(
                QStringLiteral("%1: left out: %2").arg(Archive.ItemName(Entry), Reason));
        });
    } catch (const std::bad_alloc &) {
        TCmbTool::Complain(QStringLiteral("%1: out of memory").arg(IndexName));
        return TCmbTool::Trouble;
    }

    struct stat st
    {
    };
    ::stat(QFile::encodeName(IndexName).constData(), &st);
    TFuseFileSystem fileSystem(table, Archive, data, st.st_mtim);
    const QLocale english(QLocale::English);
    QString error;
    const bool served = fileSystem.Serve(
        FMountPoint, FOptions, FForeground,
        [&] {
            TCmbTool::Say(
                QStringLiteral("mounted %1 %2; %3 left out")
                    .arg(english.toString(table.Mounted()),
                         table.Mounted() == 1 ? QStringLiteral("entry") : QStringLiteral("entries"),
                         english.toString(table.LeftOut())));
        },
        error);
    if (!served) {
        TCmbTool::Complain(error);
        return TCmbTool::Trouble;
    }
    return TCmbTool::Success;
}
