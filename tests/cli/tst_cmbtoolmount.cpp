// `cmbtool mount`: the archive as a read-only folder through FUSE. Needs
// root and /dev/fuse; without them each test says so and skips.
#include "cmbtestfiles.h"
#include "cmbtoolrun.h"

#include <QDirIterator>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <memory>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// One entry: a null content lies beyond the data file's end.
struct TEntry
{
    QByteArray Name; // as the index holds it (UTF-8 or CP932)
    QByteArray Content;
};

// Writes Folder/a.cmb and its data file.
void MakeArchive(const QString &Folder, const QList<TEntry> &Entries)
{
    QByteArray data;
    QByteArray index = "[BinaryCombineData]\r\na.bin\r\n\r\n";
    for (const TEntry &entry : Entries) {
        const qint64 offset = entry.Content.isNull() ? 1 << 20 : data.size();
        const qint64 size = entry.Content.isNull() ? 10 : entry.Content.size();
        index += "[" + entry.Name + "]\r\n" + QByteArray::number(offset) + "\r\n" +
                 QByteArray::number(size) + "\r\n\r\n";
        data += entry.Content;
    }
    QVERIFY(CmbTestFiles::WriteFile(Folder + QStringLiteral("/a.cmb"), index));
    QVERIFY(CmbTestFiles::WriteFile(Folder + QStringLiteral("/a.bin"), data));
}

bool IsMounted(const QString &Path)
{
    const QByteArray mounts = CmbTestFiles::ReadFile(QStringLiteral("/proc/self/mountinfo"));
    return mounts.contains(" " + QFile::encodeName(Path) + " ");
}

// Relative path, case folded -> content: folders that differ only in case
// are one in the mount and several after extraction.
QMap<QString, QByteArray> FoldedContents(const QString &Folder)
{
    QMap<QString, QByteArray> folded;
    const QMap<QString, QByteArray> files = FileContents(Folder);
    for (auto it = files.begin(); it != files.end(); ++it)
        folded.insert(it.key().toCaseFolded(), it.value());
    return folded;
}

// Every name below Folder, case folded, each once, sorted.
QStringList FoldedTree(const QString &Folder)
{
    QStringList names = CmbTestFiles::Tree(Folder);
    for (QString &name : names)
        name = name.toCaseFolded();
    names.sort();
    names.removeDuplicates();
    return names;
}

// The processes whose command line names Path (the mount's server).
QList<int> ServersOf(const QString &Path)
{
    QList<int> found;
    const QStringList pids = QDir(QStringLiteral("/proc")).entryList(QDir::Dirs);
    for (const QString &pid : pids) {
        bool number = false;
        const int id = pid.toInt(&number);
        if (!number)
            continue;
        const QByteArray command =
            CmbTestFiles::ReadFile(QStringLiteral("/proc/%1/cmdline").arg(pid));
        const QByteArray status = CmbTestFiles::ReadFile(QStringLiteral("/proc/%1/stat").arg(pid));
        // A zombie has ended; only its parent has not looked yet.
        if (command.contains(QFile::encodeName(Path)) && command.contains("mount") &&
            !status.contains(") Z "))
            found << id;
    }
    return found;
}

} // namespace

class TstCmbToolMount : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void MountedEqualsExtracted_data();
    void MountedEqualsExtracted();
    void LeftOutReported();
    void WritesRefused_data();
    void WritesRefused();
    void ShrunkDataFile_data();
    void ShrunkDataFile();
    void RequestsSpared();
    void ReadsAhead();
    void ForegroundStopsCleanly_data();
    void ForegroundStopsCleanly();
    void UnmountLeavesNoProcess();
    void BackgroundLeavesTerminalSignals();
    void Errors_data();
    void Errors();

private:
    // Mounts a.cmb of the test's folder at Mount; the run's result.
    TCmbToolRun Mount(const QStringList &Options = {});
    QString Path(const QString &Name) const { return FDir->filePath(Name); }
    void StartDebugServer(QProcess &Server);
    QMap<QByteArray, int> StopDebugServer(QProcess &Server);

    std::unique_ptr<QTemporaryDir> FDir;
    QString FMount;
};

void TstCmbToolMount::init()
{
    if (::geteuid() != 0)
        QSKIP("mounting needs root here (tests run as a user)");
    if (::access("/dev/fuse", R_OK | W_OK) != 0)
        QSKIP("/dev/fuse is missing: no FUSE here");
    FDir = std::make_unique<QTemporaryDir>();
    QVERIFY(FDir->isValid());
    FMount = Path(QStringLiteral("mnt"));
    QVERIFY(QDir().mkpath(FMount));
}

void TstCmbToolMount::cleanup()
{
    if (!FMount.isEmpty() && IsMounted(FMount))
        QProcess::execute(QStringLiteral("fusermount3"), {QStringLiteral("-u"), FMount});
    FDir.reset();
    FMount.clear();
}

TCmbToolRun TstCmbToolMount::Mount(const QStringList &Options)
{
    return RunCmbTool(QStringList{QStringLiteral("mount")} + Options +
                          QStringList{QStringLiteral("a.cmb"), FMount},
                      FDir->path());
}

void TstCmbToolMount::MountedEqualsExtracted_data()
{
    QTest::addColumn<QList<TEntry>>("entries");
    QTest::addColumn<QByteArray>("summary");

    QByteArray big;
    for (int i = 0; i < 300000; ++i)
        big += char(i * 13 % 251);
    QTest::newRow("flat") << QList<TEntry>{{"a.txt", "alpha"}, {"b.bin", big}}
                          << QByteArray("mounted 2 entries; 0 left out");
    QTest::newRow("sub-folders, both separators")
        << QList<TEntry>{{"img\\a.png", "A"}, {"img/sub\\b.png", "BB"}, {"doc\\x\\y\\z.txt", "z"}}
        << QByteArray("mounted 3 entries; 0 left out");
    QTest::newRow("folders merged, case ignored")
        << QList<TEntry>{{"IMG\\a.png", "1"}, {"img\\b.png", "22"}, {"Img\\Sub\\c", "333"}}
        << QByteArray("mounted 3 entries; 0 left out");
    // ソフト\表紙.txt: "ソ" and "表" end in 0x5C, which is no separator here.
    QTest::newRow("Shift-JIS names")
        << QList<TEntry>{{"\x83\x5c\x83\x74\x83\x67\\\x95\x5c\x8e\x86.txt", "cover"},
                         {"\x83\x5c\x83\x74\x83\x67\\readme", "r"}}
        << QByteArray("mounted 2 entries; 0 left out");
    QTest::newRow("empty entries and an empty folder")
        << QList<TEntry>{{"empty.dat", ""}, {"dir\\also-empty", ""}, {"made\\", ""}}
        << QByteArray("mounted 3 entries; 0 left out");
    QTest::newRow("unreadable and unsafe entries left out")
        << QList<TEntry>{{"ok.txt", "ok"},  {"gone.txt", QByteArray()}, {"..\\escape.txt", "e"},
                         {"/abs.txt", "a"}, {"C:\\drive.txt", "d"},     {"ctl\x01.txt", "c"}}
        << QByteArray("mounted 1 entry; 5 left out");
}

void TstCmbToolMount::MountedEqualsExtracted()
{
    QFETCH(QList<TEntry>, entries);
    QFETCH(QByteArray, summary);
    MakeArchive(FDir->path(), entries);
    const QString out = Path(QStringLiteral("out"));
    QVERIFY(QDir().mkpath(out));
    RunCmbTool({QStringLiteral("extract"), QStringLiteral("-q"), QStringLiteral("-C"), out,
                QStringLiteral("a.cmb")},
               FDir->path());
    const QMap<QString, QByteArray> extracted = FoldedContents(out);
    QVERIFY(!extracted.isEmpty());

    const TCmbToolRun run = Mount();
    QCOMPARE(run.Code, 0);
    QVERIFY2(run.Err.contains(summary), run.Err.constData());
    QVERIFY(IsMounted(FMount));
    QCOMPARE(FoldedContents(FMount), extracted);
    // Folders too, the empty ones included.
    QCOMPARE(FoldedTree(FMount), FoldedTree(out));

    // cp -r reads it as any folder.
    const QString copy = Path(QStringLiteral("copy"));
    QCOMPARE(QProcess::execute(QStringLiteral("cp"), {QStringLiteral("-r"), FMount, copy}), 0);
    QCOMPARE(FoldedContents(copy), extracted);
}

void TstCmbToolMount::LeftOutReported()
{
    MakeArchive(FDir->path(), {{"a.txt", "first"},
                               {"A.TXT", "second"},
                               {"gone", QByteArray()},
                               {"gone", "readable"},
                               {"d\\x", "x"},
                               {"D", "file beside a folder"},
                               {"..\\up", "u"},
                               {"f\\", "holds bytes"}});
    const TCmbToolRun run = Mount();
    QCOMPARE(run.Code, 0);
    const QList<QByteArray> lines = run.Err.trimmed().split('\n');
    QCOMPARE(lines,
             (QList<QByteArray>{
                 "cmbtool: A.TXT: left out: an earlier entry has the same name (case ignored): "
                 "a.txt",
                 "cmbtool: gone: left out: the entry lies beyond the end of the data file",
                 "cmbtool: D: left out: a folder of the same name (case ignored) is there",
                 "cmbtool: ..\\up: left out: the name contains a \"..\" component",
                 "cmbtool: f\\: left out: the name denotes a folder, but the entry holds 11 bytes",
                 "mounted 3 entries; 5 left out"}));
    QCOMPARE(CmbTestFiles::Tree(FMount),
             (QStringList{QStringLiteral("a.txt"), QStringLiteral("d"), QStringLiteral("d/x"),
                          QStringLiteral("f"), QStringLiteral("gone")}));
    QCOMPARE(CmbTestFiles::ReadFile(FMount + QStringLiteral("/a.txt")), QByteArray("first"));
    // The later of two equal names is read when the first cannot be.
    QCOMPARE(CmbTestFiles::ReadFile(FMount + QStringLiteral("/gone")), QByteArray("readable"));
    // Names keep their case: the other spelling is not there.
    QVERIFY(!QFile::exists(FMount + QStringLiteral("/A.TXT")));
}

void TstCmbToolMount::WritesRefused_data()
{
    QTest::addColumn<int>("operation");
    QTest::newRow("create a file") << 0;
    QTest::newRow("open a file for writing") << 1;
    QTest::newRow("make a folder") << 2;
    QTest::newRow("remove a file") << 3;
    QTest::newRow("change a file's mode") << 4;
    QTest::newRow("rename a file") << 5;
}

void TstCmbToolMount::WritesRefused()
{
    QFETCH(int, operation);
    MakeArchive(FDir->path(), {{"d\\f.txt", "content"}});
    QCOMPARE(Mount().Code, 0);
    const QByteArray file = QFile::encodeName(FMount + QStringLiteral("/d/f.txt"));
    const QByteArray fresh = QFile::encodeName(FMount + QStringLiteral("/d/new"));
    int result = 0;
    switch (operation) {
    case 0:
        result = ::open(fresh.constData(), O_CREAT | O_WRONLY, 0644);
        break;
    case 1:
        result = ::open(file.constData(), O_WRONLY);
        break;
    case 2:
        result = ::mkdir(fresh.constData(), 0755);
        break;
    case 3:
        result = ::unlink(file.constData());
        break;
    case 4:
        result = ::chmod(file.constData(), 0644);
        break;
    case 5:
        result = ::rename(file.constData(), fresh.constData());
        break;
    }
    const int error = errno;
    QCOMPARE(result, -1);
    QCOMPARE(error, EROFS);
    QCOMPARE(CmbTestFiles::ReadFile(QString::fromUtf8(file)), QByteArray("content"));
}

void TstCmbToolMount::ShrunkDataFile_data()
{
    QTest::addColumn<int>("tailSize");
    QTest::addColumn<int>("cut"); // the data file's size afterwards
    // Large reads are spliced from the data file, small ones copied.
    QTest::newRow("large read") << 100000 << 50000;
    QTest::newRow("small read") << 3000 << 1000;
}

void TstCmbToolMount::ShrunkDataFile()
{
    QFETCH(int, tailSize);
    QFETCH(int, cut);
    MakeArchive(FDir->path(), {{"head", "0123456789"}, {"tail", QByteArray(tailSize, 't')}});
    QCOMPARE(Mount().Code, 0);
    QVERIFY(::truncate(QFile::encodeName(Path(QStringLiteral("a.bin"))).constData(), cut) == 0);
    QFile tail(FMount + QStringLiteral("/tail"));
    QVERIFY(tail.open(QIODevice::ReadOnly));
    QByteArray got;
    char buffer[65536];
    qint64 n = 0;
    int error = 0;
    const int handle = tail.handle();
    while ((n = ::read(handle, buffer, sizeof buffer)) > 0)
        got.append(buffer, n);
    error = errno;
    QCOMPARE(n, -1);
    QCOMPARE(error, EIO);
    // What lies before the cut is still read.
    QCOMPARE(CmbTestFiles::ReadFile(FMount + QStringLiteral("/head")), QByteArray("0123456789"));
    QVERIFY(IsMounted(FMount));
}

// Mounts a.cmb in the foreground with libfuse's debug output, which names
// every request the kernel makes.
void TstCmbToolMount::StartDebugServer(QProcess &Server)
{
    Server.setWorkingDirectory(FDir->path());
    Server.start(QStringLiteral(CMBTOOL_PATH),
                 {QStringLiteral("mount"), QStringLiteral("-f"), QStringLiteral("-o"),
                  QStringLiteral("debug"), QStringLiteral("a.cmb"), FMount});
    QVERIFY(Server.waitForStarted());
    QTRY_VERIFY_WITH_TIMEOUT(IsMounted(FMount), 20000);
}

// Unmounts and counts the requests of each kind the server was sent.
QMap<QByteArray, int> TstCmbToolMount::StopDebugServer(QProcess &Server)
{
    QMap<QByteArray, int> asked;
    if (QProcess::execute(QStringLiteral("fusermount3"), {QStringLiteral("-u"), FMount}) != 0 ||
        !Server.waitForFinished(20000))
        return asked;
    for (const QByteArray &line : Server.readAllStandardError().split('\n')) {
        if (line.startsWith("fuse: "))
            ++asked["fuse: (a complaint)"];
        const qsizetype at = line.indexOf(", opcode: ");
        if (line.startsWith("unique: ") && at > 0)
            ++asked[line.mid(at + 10).split(' ').value(0)];
    }
    return asked;
}

// Opening costs nothing after the first time, pages read stay cached, and
// once files are looked up, listings give their attributes, right ones.
void TstCmbToolMount::RequestsSpared()
{
    // One file with bytes in each folder read: nothing to read ahead.
    MakeArchive(FDir->path(), {{"a\\1", "one"},
                               {"d\\2", "two!"},
                               {"b\\3", QByteArray(5000, '3')},
                               {"b\\4", ""},
                               {"b\\c\\5", "5"}});
    QProcess server;
    StartDebugServer(server);
    QCOMPARE(QDir(FMount).entryList(QDir::AllEntries | QDir::NoDotAndDotDot),
             (QStringList{QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("d")}));
    // Files opened and read twice each, a folder listed twice.
    for (int round = 0; round < 2; ++round) {
        QCOMPARE(CmbTestFiles::ReadFile(FMount + QStringLiteral("/a/1")), QByteArray("one"));
        QCOMPARE(CmbTestFiles::ReadFile(FMount + QStringLiteral("/d/2")), QByteArray("two!"));
        QCOMPARE(QDir(FMount + QStringLiteral("/a")).entryList(QDir::Files),
                 QStringList{QStringLiteral("1")});
    }
    // Files were looked up: b's listing comes with what stat says.
    const QFileInfoList listed =
        QDir(FMount + QStringLiteral("/b")).entryInfoList(QDir::AllEntries | QDir::NoDotAndDotDot);
    QStringList attributes;
    for (const QFileInfo &info : listed) {
        struct stat st
        {
        };
        QCOMPARE(::stat(QFile::encodeName(info.filePath()).constData(), &st), 0);
        attributes << QStringLiteral("%1 %2 %3")
                          .arg(info.fileName())
                          .arg(st.st_mode, 0, 8)
                          .arg(st.st_size);
    }
    QCOMPARE(attributes, (QStringList{QStringLiteral("3 100444 5000"), QStringLiteral("4 100444 0"),
                                      QStringLiteral("c 40555 4096")}));
    QCOMPARE(CmbTestFiles::ReadFile(FMount + QStringLiteral("/b/3")), QByteArray(5000, '3'));

    const QMap<QByteArray, int> asked = StopDebugServer(server);
    QCOMPARE(asked.value("OPEN"), 1); // told once that it needs no open
    QCOMPARE(asked.value("OPENDIR"), 1);
    QCOMPARE(asked.value("RELEASE"), 0);
    QCOMPARE(asked.value("RELEASEDIR"), 0);
    QCOMPARE(asked.value("READ"), 3); // each file once, the empty one never
    // a/1 and d/2 are looked up, the folders and b's names come listed.
    QCOMPARE(asked.value("LOOKUP"), 2);
}

// Reading the first file of a folder puts the files after it into the
// kernel's cache: reading them asks nothing, and gives their own bytes.
void TstCmbToolMount::ReadsAhead()
{
    QList<TEntry> entries;
    QMap<QString, QByteArray> expected;
    for (int i = 0; i < 30; ++i) {
        const QByteArray name = QByteArray::number(100 + i);
        QByteArray content;
        for (int b = 0; b < 3000 + i * 50; ++b)
            content += char('a' + (i + b) % 26);
        entries.append(TEntry{"p\\" + name, content});
        expected.insert(QString::fromLatin1(name), content);
    }
    entries.append(TEntry{"q\\0", "zero"});
    entries.append(TEntry{"q\\1", QByteArray(20000, 'q')});
    MakeArchive(FDir->path(), entries);
    QProcess server;
    StartDebugServer(server);
    // q was not listed: the kernel has no node for q/1 to be given pages.
    QCOMPARE(CmbTestFiles::ReadFile(FMount + QStringLiteral("/q/0")), QByteArray("zero"));
    // A file looked up, then the folder listed with attributes: the kernel
    // has a node for every file.
    QVERIFY(QFileInfo::exists(FMount + QStringLiteral("/p/100")));
    QCOMPARE(QDir(FMount + QStringLiteral("/p")).entryList(QDir::Files).size(), 30);
    QCOMPARE(CmbTestFiles::ReadFile(FMount + QStringLiteral("/p/100")),
             expected.value(QStringLiteral("100")));
    QTest::qWait(500);
    QCOMPARE(FileContents(FMount + QStringLiteral("/p")), expected);
    const QMap<QByteArray, int> asked = StopDebugServer(server);
    QVERIFY2(asked.value("READ") < 6, QByteArray::number(asked.value("READ")).constData());
    QCOMPARE(asked.value("fuse: (a complaint)"), 0);
}

void TstCmbToolMount::ForegroundStopsCleanly_data()
{
    QTest::addColumn<int>("signal");
    // The mount point as typed, relative to the current folder: the unmount
    // must still find it once the process has left that folder.
    QTest::addColumn<bool>("relative");
    QTest::newRow("SIGINT") << int(SIGINT) << false;
    QTest::newRow("SIGTERM") << int(SIGTERM) << false;
    QTest::newRow("SIGINT, relative mount point") << int(SIGINT) << true;
}

void TstCmbToolMount::ForegroundStopsCleanly()
{
    QFETCH(int, signal);
    QFETCH(bool, relative);
    MakeArchive(FDir->path(), {{"x", "y"}});
    QProcess process;
    process.setWorkingDirectory(FDir->path());
    process.start(QStringLiteral(CMBTOOL_PATH),
                  {QStringLiteral("mount"), QStringLiteral("-f"), QStringLiteral("a.cmb"),
                   relative ? QStringLiteral("mnt") : FMount});
    QVERIFY(process.waitForStarted());
    QTRY_VERIFY_WITH_TIMEOUT(IsMounted(FMount), 20000);
    QCOMPARE(CmbTestFiles::ReadFile(FMount + QStringLiteral("/x")), QByteArray("y"));
    ::kill(pid_t(process.processId()), signal);
    QVERIFY(process.waitForFinished(20000));
    QCOMPARE(process.exitStatus(), QProcess::NormalExit);
    QCOMPARE(process.exitCode(), 0);
    QVERIFY(!IsMounted(FMount));
    QVERIFY(QDir(FMount).isEmpty());
}

void TstCmbToolMount::UnmountLeavesNoProcess()
{
    MakeArchive(FDir->path(), {{"x", "y"}});
    QCOMPARE(Mount().Code, 0);
    QVERIFY(IsMounted(FMount));
    QVERIFY(!ServersOf(FMount).isEmpty());
    QCOMPARE(QProcess::execute(QStringLiteral("fusermount3"), {QStringLiteral("-u"), FMount}), 0);
    QTRY_VERIFY_WITH_TIMEOUT(ServersOf(FMount).isEmpty(), 10000);
    QVERIFY(!IsMounted(FMount));
}

// The server in the background does not get what the terminal sends the
// command's job (Ctrl+C), but stays in the caller's session, where the
// programs that use the mount are, for the scheduler to share time with them.
void TstCmbToolMount::BackgroundLeavesTerminalSignals()
{
    MakeArchive(FDir->path(), {{"x", "y"}});
    QProcess job;
    job.setWorkingDirectory(FDir->path());
    // As a shell starts a job: a process group of its own.
    job.setChildProcessModifier([] { ::setpgid(0, 0); });
    job.start(QStringLiteral(CMBTOOL_PATH),
              {QStringLiteral("mount"), QStringLiteral("a.cmb"), FMount});
    QVERIFY(job.waitForStarted());
    const pid_t jobGroup = pid_t(job.processId());
    QVERIFY(jobGroup > 0);
    QVERIFY(job.waitForFinished(120000));
    QCOMPARE(job.exitCode(), 0);
    const QList<int> servers = ServersOf(FMount);
    QCOMPARE(servers.size(), 1);
    const pid_t server = servers.first();
    QCOMPARE(::getsid(server), ::getsid(0));
    QVERIFY(::getpgid(server) != jobGroup);
    QVERIFY(::getpgid(server) != ::getpgrp());
    ::kill(-jobGroup, SIGINT); // none left in the job's group: nothing to stop
    QTest::qWait(200);
    QVERIFY(IsMounted(FMount));
    QCOMPARE(CmbTestFiles::ReadFile(FMount + QStringLiteral("/x")), QByteArray("y"));
}

void TstCmbToolMount::Errors_data()
{
    QTest::addColumn<QString>("setup"); // what to do to the mount point or the index
    QTest::addColumn<QStringList>("options");
    QTest::addColumn<int>("code");
    QTest::addColumn<QByteArray>("message");

    QTest::newRow("mount point missing") << QStringLiteral("remove") << QStringList() << 2
                                         << QByteArray("mnt: No such file or directory");
    QTest::newRow("mount point a file")
        << QStringLiteral("file") << QStringList() << 2 << QByteArray("mnt: not a folder");
    QTest::newRow("mount point not empty")
        << QStringLiteral("fill") << QStringList() << 2 << QByteArray("the folder is not empty");
    QTest::newRow("not empty, -o nonempty")
        << QStringLiteral("fill") << QStringList{QStringLiteral("-o"), QStringLiteral("nonempty")}
        << 0 << QByteArray("mounted 1 entry; 0 left out");
    QTest::newRow("not a cmb index")
        << QStringLiteral("text") << QStringList() << 2 << QByteArray("not a cmb index");
    QTest::newRow("index missing") << QStringLiteral("noindex") << QStringList() << 2
                                   << QByteArray("No such file or directory");
    QTest::newRow("data file missing")
        << QStringLiteral("nodata") << QStringList() << 2 << QByteArray("a.bin: No such file");
    QTest::newRow("-o rw") << QString() << QStringList{QStringLiteral("-o"), QStringLiteral("rw")}
                           << 2 << QByteArray("read-only");
    QTest::newRow("unknown FUSE option")
        << QString() << QStringList{QStringLiteral("-o"), QStringLiteral("no_such_option")} << 2
        << QByteArray("no_such_option");
}

void TstCmbToolMount::Errors()
{
    QFETCH(QString, setup);
    QFETCH(QStringList, options);
    QFETCH(int, code);
    QFETCH(QByteArray, message);
    MakeArchive(FDir->path(), {{"x", "y"}});
    if (setup == QLatin1String("remove")) {
        QVERIFY(QDir(FMount).removeRecursively());
    } else if (setup == QLatin1String("file")) {
        QVERIFY(QDir(FMount).removeRecursively());
        QVERIFY(CmbTestFiles::WriteFile(FMount, "x"));
    } else if (setup == QLatin1String("fill")) {
        QVERIFY(CmbTestFiles::WriteFile(FMount + QStringLiteral("/.hidden"), "x"));
    } else if (setup == QLatin1String("text")) {
        QVERIFY(CmbTestFiles::WriteFile(Path(QStringLiteral("a.cmb")), "just some text\n"));
    } else if (setup == QLatin1String("noindex")) {
        QVERIFY(QFile::remove(Path(QStringLiteral("a.cmb"))));
    } else if (setup == QLatin1String("nodata")) {
        QVERIFY(QFile::remove(Path(QStringLiteral("a.bin"))));
    }
    const TCmbToolRun run = Mount(options);
    QCOMPARE(run.Code, code);
    QVERIFY2(run.Err.contains(message), run.Err.constData());
    QCOMPARE(IsMounted(FMount), code == 0);
}

QTEST_GUILESS_MAIN(TstCmbToolMount)
#include "tst_cmbtoolmount.moc"
