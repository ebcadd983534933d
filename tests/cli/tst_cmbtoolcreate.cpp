/*
 * Tests cmbtool create end to end: each row gets a fresh temporary folder, MakeTree builds a
 * source tree under "tree", and the tool is run on it. The resulting archive is checked with the
 * tool's own verify, list, cat and extract commands, or by reading the index and data bytes
 * directly. Run uses the shared RunCmbTool helper, and RunPrepared runs a hook in the child before
 * exec to drop the access override or lower the open-file limit. Refusal and interruption tests
 * take a snapshot of the whole folder before the run and require it unchanged afterwards, with the
 * old a.cmb and a.bin intact. HasTemporaryFileOpen lets the interruption test wait until the tool
 * has begun writing.
 */
#include "cmbnoaccess.h"
#include "cmbtestfiles.h"
#include "cmbtoolrun.h"

#include <QDirIterator>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>

#include <csignal>
#include <functional>
#include <memory>
#include <sys/resource.h>
#include <unistd.h>

namespace {

using CmbTestFiles::ReadFile;
using CmbTestFiles::Tree;
using CmbTestFiles::WriteFile;
using TFileMap = QMap<QString, QByteArray>;

// Whether the process has a file open whose name is a temporary one.
bool HasTemporaryFileOpen(qint64 Pid)
{
    // Reads the Linux per-process fd folder. Each entry is a symlink to whatever that descriptor
    // has open.
    const QString fds = QStringLiteral("/proc/%1/fd/").arg(Pid);
    // QDir::System is needed because links to pipes and sockets do not resolve and would otherwise
    // be filtered out. "." and ".." are listed too, but readlink fails on them and gives an empty
    // name.
    for (const QString &fd : QDir(fds).entryList(QDir::AllEntries | QDir::System)) {
        char target[4096];
        const ssize_t n =
            ::readlink(QFile::encodeName(fds + fd).constData(), target, sizeof target - 1);
        // readlink does not add a NUL and returns -1 on failure. Using its count as the length,
        // clamped at 0, gives an empty name for a failed link, which never matches.
        const QByteArray name(target, n > 0 ? n : 0);
        // Matches a file name that starts with "#" or ".cmb" anywhere in the target path.
        if (name.contains("/#") || name.contains("/.cmb"))
            return true;
    }
    return false;
}

} // namespace

class TstCmbToolCreate : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void Help();
    void RoundTrip_data();
    void RoundTrip();
    void ExactIndex();
    void PathsInNameOrder_data();
    void PathsInNameOrder();
    void Refusals_data();
    void Refusals();
    void SkippedInputs();
    void UnreadableInputSkipped();
    void DeepTreeUnderALowFileLimit();
    void Like();
    void Interrupted_data();
    void Interrupted();

private:
    using TRun = TCmbToolRun;
    TRun Run(const QStringList &Arguments) { return RunCmbTool(Arguments, FDir->path()); }
    // Runs cmbtool with Prepare called in the child before it starts.
    TRun RunPrepared(const QStringList &Arguments, const std::function<void()> &Prepare);
    QString Path(const QString &Name) const { return FDir->filePath(Name); }
    void MakeTree(const TFileMap &Files);

    std::unique_ptr<QTemporaryDir> FDir;
};

void TstCmbToolCreate::init()
{
    FDir = std::make_unique<QTemporaryDir>();
    QVERIFY(FDir->isValid());
}

void TstCmbToolCreate::cleanup()
{
    // Deletes the temporary folder after every row, so large inputs such as the sparse file do not
    // pile up.
    FDir.reset();
}

// Keys are "/"-separated paths relative to "tree". Parent folders are made first, so a key like
// "b/c" works without a separate entry for "b".
void TstCmbToolCreate::MakeTree(const TFileMap &Files)
{
    for (auto it = Files.cbegin(); it != Files.cend(); ++it) {
        const QString path = Path(QStringLiteral("tree/") + it.key());
        QVERIFY(QDir().mkpath(QFileInfo(path).path()));
        QVERIFY(WriteFile(path, it.value()));
    }
}

void TstCmbToolCreate::Help()
{
    const TRun run = Run({QStringLiteral("create"), QStringLiteral("--help")});
    QCOMPARE(run.Code, 0);
    QVERIFY2(run.Out.startsWith("Usage: cmbtool create [options] INDEX [PATH...]"),
             run.Out.constData());
    for (const char *option : {"--directory", "--data", "--encoding", "--like", "--quiet"})
        QVERIFY2(run.Out.contains(option), option);
    QVERIFY(Run({QStringLiteral("--help")}).Out.contains("  create  [-C DIR]"));
}

void TstCmbToolCreate::RoundTrip_data()
{
    QTest::addColumn<QStringList>("options");
    QTest::addColumn<TFileMap>("files");
    QByteArray binary;
    // 7 is odd and so coprime with 256, which means the bytes cycle through every value from 0 to
    // 255, including NUL, CR and LF. Any newline or text translation in the data file would
    // therefore show up.
    for (int i = 0; i < 300000; ++i)
        binary += char(i * 7 % 256);
    // The map mixes nested non-ASCII folders, a zero-byte file, a large binary and a 777-byte
    // prefix of it.
    const TFileMap japanese{{QStringLiteral("ソフト/表紙.txt"), "表紙"},
                            {QStringLiteral("ソフト/空.dat"), ""},
                            {QStringLiteral("img/sub/a.png"), binary},
                            {QStringLiteral("img/b.png"), binary.left(777)},
                            {QStringLiteral("readme.txt"), "hello\n"}};
    // No options means the default encoding, which these non-ASCII names must fit.
    QTest::newRow("cp932") << QStringList() << japanese;
    QTest::newRow("utf-8") << QStringList{QStringLiteral("--encoding=utf-8")} << japanese;
    QTest::newRow("utf-8, beyond cp932")
        << QStringList{QStringLiteral("--encoding=utf-8")}
        << TFileMap{{QStringLiteral("café/😀.txt"), "smile"}, {QStringLiteral("한.txt"), ""}};
    QTest::newRow("other data name, quiet")
        << QStringList{QStringLiteral("--data=データ.dat"), QStringLiteral("-q")} << japanese;
    // All entries have size 0, so the data file has nothing to hold, but the archive must still be
    // valid.
    QTest::newRow("only empty files")
        << QStringList() << TFileMap{{QStringLiteral("a"), ""}, {QStringLiteral("b/c"), ""}};
}

void TstCmbToolCreate::RoundTrip()
{
    QFETCH(QStringList, options);
    QFETCH(TFileMap, files);
    MakeTree(files);
    // An empty folder is added, and it must not come back from extraction.
    QVERIFY(QDir().mkpath(Path(QStringLiteral("tree/empty folder"))));
    const TRun create =
        Run(QStringList{QStringLiteral("create"), QStringLiteral("-C"), QStringLiteral("tree")}
            << options << QStringLiteral("out.cmb"));
    QCOMPARE(create.Code, 0);
    QVERIFY2(create.Err.isEmpty(), create.Err.constData());
    QVERIFY(create.Out.isEmpty());

    const TRun verify = Run({QStringLiteral("verify"), QStringLiteral("out.cmb")});
    QCOMPARE(verify.Code, 0);
    // Only the ending is fixed, because the entry count before it differs from row to row.
    QVERIFY2(verify.Out.endsWith(" entries, no problems\n"), verify.Out.constData());
    QVERIFY2(verify.Err.isEmpty(), verify.Err.constData());

    QVERIFY(QDir().mkpath(Path(QStringLiteral("back"))));
    const TRun extract = Run({QStringLiteral("extract"), QStringLiteral("-C"),
                              QStringLiteral("back"), QStringLiteral("out.cmb")});
    QCOMPARE(extract.Code, 0);
    // Compares the whole extracted tree with the input map, so both missing files and extra files
    // fail the test.
    QCOMPARE(FileContents(Path(QStringLiteral("back"))), files);
    // The empty folder is no entry.
    QVERIFY(!QFileInfo::exists(Path(QStringLiteral("back/empty folder"))));
}

void TstCmbToolCreate::ExactIndex()
{
    MakeTree({{QStringLiteral("表/ソ.txt"), "so"}, {QStringLiteral("a.txt"), "a"}});
    // Without -C the current folder is packed; INDEX lies elsewhere.
    QProcess process;
    process.setWorkingDirectory(Path(QStringLiteral("tree")));
    process.start(QStringLiteral(CMBTOOL_PATH),
                  {QStringLiteral("create"), QStringLiteral("../x.cmb")});
    QVERIFY(process.waitForFinished(60000));
    QCOMPARE(process.exitCode(), 0);
    // The exact index: a header, the data-file name made from the index name (x.cmb gives x.bin)
    // and a blank line, then for each entry its bracketed name, offset, size and a blank line.
    // "a.txt" is at 0 with size 1, and the second entry is at 1 with size 2. The non-ASCII path is
    // stored as encoded bytes with "\\" between components.
    QCOMPARE(ReadFile(Path(QStringLiteral("x.cmb"))),
             QByteArray("[BinaryCombineData]\r\nx.bin\r\n\r\n"
                        "[a.txt]\r\n0\r\n1\r\n\r\n"
                        "[\x95\x5c\\\x83\x5c.txt]\r\n1\r\n2\r\n\r\n"));
    // The data file holds the entries back to back in index order: "a" and then "so".
    QCOMPARE(ReadFile(Path(QStringLiteral("x.bin"))), QByteArray("aso"));
}

void TstCmbToolCreate::PathsInNameOrder_data()
{
    QTest::addColumn<QStringList>("paths");
    QTest::addColumn<QByteArray>("listed");
    QTest::newRow("two files given backwards")
        << QStringList{QStringLiteral("b"), QStringLiteral("a")} << QByteArray("a\nb\n");
    QTest::newRow("a folder among files")
        << QStringList{QStringLiteral("sub"), QStringLiteral("b"), QStringLiteral("a")}
        << QByteArray("a\nb\nsub\\y\nsub\\z\n");
    // Component by component: the folder "a" before "a.txt", though "\"
    // comes after "." as a character.
    QTest::newRow("a folder before a longer name")
        << QStringList{QStringLiteral("a.txt"), QStringLiteral("a")} << QByteArray("a\\x\na.txt\n");
}

// The entries are in name order whatever the order of the PATHs given, so
// that the same files always make the same archive.
void TstCmbToolCreate::PathsInNameOrder()
{
    QFETCH(QStringList, paths);
    QFETCH(QByteArray, listed);
    // The third row needs a folder "a" next to "a.txt", while the other rows share one tree.
    if (paths.contains(QLatin1String("a.txt")))
        MakeTree({{QStringLiteral("a.txt"), "1"}, {QStringLiteral("a/x"), "2"}});
    else
        MakeTree({{QStringLiteral("b"), "b"},
                  {QStringLiteral("a"), "a"},
                  {QStringLiteral("sub/z"), "z"},
                  {QStringLiteral("sub/y"), "y"}});
    const TRun create = Run(QStringList{QStringLiteral("create"), QStringLiteral("-C"),
                                        QStringLiteral("tree"), QStringLiteral("x.cmb")}
                            << paths);
    QCOMPARE(create.Code, 0);
    const TRun list = Run({QStringLiteral("list"), QStringLiteral("x.cmb")});
    QCOMPARE(list.Out, listed);
}

void TstCmbToolCreate::Refusals_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QString>("file");    // a file put into the tree
    QTest::addColumn<QString>("message"); // the first line of stderr starts with it
    const QString create = QStringLiteral("create");
    const QString tree = QStringLiteral("tree");
    // Packs "tree" into a.cmb, where an archive with old contents already lies.
    const QStringList packTree{create, QStringLiteral("-C"), tree, QStringLiteral("a.cmb")};
    QTest::newRow("not in cp932")
        << packTree << QStringLiteral("café.txt")
        << QStringLiteral("cmbtool: café.txt: the name has a character (\"é\", U+00E9) that "
                          "CP932 cannot represent (try --encoding=utf-8)");
    // The index's header name in another letter case, so the match must ignore case.
    QTest::newRow("header name") << packTree << QStringLiteral("BINARYcombineDATA")
                                 << QStringLiteral("cmbtool: BINARYcombineDATA: the name is the "
                                                   "index's header name");
    QTest::newRow("control character")
        << packTree << QStringLiteral("a\x1b[2Jb")
        << QStringLiteral("cmbtool: a\\033[2Jb: the name contains a control character");
    QTest::newRow("leading space") << packTree << QStringLiteral(" a")
                                   << QStringLiteral("cmbtool:  a: the name begins or ends");
    QTest::newRow("backslash") << packTree << QStringLiteral("a\\b")
                               << QStringLiteral("cmbtool: a\\b: a file or folder name contains");
    // There is no -C here, so the current folder is packed, and the index path lies inside it.
    QTest::newRow("index inside the tree")
        << QStringList{create, QStringLiteral("tree/sub/a.cmb")} << QStringLiteral("sub/x")
        << QStringLiteral(
               "cmbtool: tree/sub/a.cmb: lies inside the folder being packed (tree/sub)");
    // Passing a.bin as a path would make a.cmb's own data file one of the inputs.
    QTest::newRow("data file given")
        << QStringList{create, QStringLiteral("a.cmb"), QStringLiteral("a.bin")} << QString()
        << QStringLiteral("cmbtool: a.cmb: is one of the files being packed");
    QTest::newRow("missing path") << (QStringList(packTree) << QStringLiteral("nothere"))
                                  << QString()
                                  << QStringLiteral("cmbtool: nothere: No such file or directory");
    QTest::newRow("bad data name")
        << QStringList{create, QStringLiteral("-C"), tree, QStringLiteral("--data=sub/a.bin"),
                       QStringLiteral("a.cmb")}
        << QString()
        << QStringLiteral("cmbtool: sub/a.bin: the data file must be a bare file name");
    QTest::newRow("bad encoding") << QStringList{create, QStringLiteral("--encoding=latin1"),
                                                 QStringLiteral("a.cmb")}
                                  << QString()
                                  << QStringLiteral("cmbtool: unknown encoding 'latin1'");
    QTest::newRow("auto encoding, which only reading knows")
        << QStringList{create, QStringLiteral("--encoding=auto"), QStringLiteral("a.cmb")}
        << QString() << QStringLiteral("cmbtool: unknown encoding 'auto'");
    QTest::newRow("no index") << QStringList{create} << QString()
                              << QStringLiteral("cmbtool: missing INDEX");
    QTest::newRow("missing like") << QStringList{create, QStringLiteral("-C"), tree,
                                                 QStringLiteral("--like=none.cmb"),
                                                 QStringLiteral("a.cmb")}
                                  << QString() << QStringLiteral("cmbtool: none.cmb: ");
}

void TstCmbToolCreate::Refusals()
{
    QFETCH(QStringList, arguments);
    QFETCH(QString, file);
    QFETCH(QString, message);
    MakeTree({{QStringLiteral("ok.txt"), "ok"}});
    // Rows with a file add that one troublesome name to an otherwise valid tree.
    if (!file.isEmpty())
        MakeTree({{file, "x"}});
    // An archive of the same name is already there and stays as it was.
    QVERIFY(WriteFile(Path(QStringLiteral("a.cmb")), "old index"));
    QVERIFY(WriteFile(Path(QStringLiteral("a.bin")), "old data"));
    // Puts an old file at tree/sub/a.cmb, so the "index inside the tree" row would overwrite
    // something that can be checked.
    MakeTree({{QStringLiteral("sub/a.cmb"), "old"}});
    // A snapshot of every path, so any leftover temporary or new file makes the later comparison
    // fail.
    const QStringList before = Tree(FDir->path());
    const TRun run = Run(arguments);
    QCOMPARE(run.Code, 2);
    QVERIFY(run.Out.isEmpty());
    // Compared as UTF-8 text because the expected messages contain non-ASCII names.
    QVERIFY2(QString::fromUtf8(run.Err).startsWith(message), run.Err.constData());
    QCOMPARE(Tree(FDir->path()), before);
    QCOMPARE(ReadFile(Path(QStringLiteral("a.cmb"))), QByteArray("old index"));
    QCOMPARE(ReadFile(Path(QStringLiteral("a.bin"))), QByteArray("old data"));
}

void TstCmbToolCreate::SkippedInputs()
{
    MakeTree({{QStringLiteral("a.txt"), "a"}});
    QVERIFY(QFile::link(QStringLiteral("a.txt"), Path(QStringLiteral("tree/link.txt"))));
    const TRun run = Run({QStringLiteral("create"), QStringLiteral("-q"), QStringLiteral("-C"),
                          QStringLiteral("tree"), QStringLiteral("a.cmb")});
    // Exit code 1: the archive is written but incomplete. Even -q still prints both warnings.
    QCOMPARE(run.Code, 1);
    QCOMPARE(run.Err, QByteArray("cmbtool: link.txt: is a symbolic link; not followed, skipped\n"
                                 "cmbtool: a.cmb: written without the file skipped above\n"));
    // The skipped link is absent from the listing, and only the real file remains.
    QCOMPARE(Run({QStringLiteral("list"), QStringLiteral("a.cmb")}).Out, QByteArray("a.txt\n"));
}

TCmbToolRun TstCmbToolCreate::RunPrepared(const QStringList &Arguments,
                                          const std::function<void()> &Prepare)
{
    QProcess process;
    process.setWorkingDirectory(FDir->path());
    // The hook runs in the forked child before exec and changes only the tool's process.
    process.setChildProcessModifier(Prepare);
    process.start(QStringLiteral(CMBTOOL_PATH), Arguments);
    TRun run;
    // Allows 120 s, twice the time Run in the other file allows, for the slow deep-tree runs.
    if (!process.waitForFinished(120000) || process.exitStatus() != QProcess::NormalExit)
        return run;
    run.Code = process.exitCode();
    run.Out = process.readAllStandardOutput();
    run.Err = process.readAllStandardError();
    return run;
}

// A file that cannot be read is skipped, said so, and the archive is
// written without it, as the last line says.
void TstCmbToolCreate::UnreadableInputSkipped()
{
    MakeTree({{QStringLiteral("a.txt"), "a"}, {QStringLiteral("b.txt"), "secret"}});
    QVERIFY(QFile::setPermissions(Path(QStringLiteral("tree/b.txt")), QFileDevice::Permissions()));
    const TRun run = RunPrepared({QStringLiteral("create"), QStringLiteral("-C"),
                                  QStringLiteral("tree"), QStringLiteral("a.cmb")},
                                 &CmbNoAccess::DropAccessOverrideForChild);
    QCOMPARE(run.Code, 1);
    QCOMPARE(QString::fromUtf8(run.Err),
             QStringLiteral("cmbtool: b.txt: %1; skipped\n"
                            "cmbtool: a.cmb: written without the file skipped above\n")
                 .arg(QString::fromLocal8Bit(strerror(EACCES))));
    QCOMPARE(Run({QStringLiteral("list"), QStringLiteral("a.cmb")}).Out, QByteArray("a.txt\n"));
}

// Far more folder levels than the process may open files (ulimit -n 32):
// packed whole, and extracted back under the same limit.
void TstCmbToolCreate::DeepTreeUnderALowFileLimit()
{
    QString deep;
    // 120 levels named d0 to d9 in turn, so the path is 120 × 3 = 360 characters before
    // "deep.txt", far deeper than 32 open descriptors could cover one per level.
    for (int i = 0; i < 120; ++i)
        deep += QStringLiteral("d%1/").arg(i % 10);
    MakeTree({{deep + QStringLiteral("deep.txt"), "deep"}, {QStringLiteral("top.txt"), "top"}});
    // Runs in the child, so only the tool's soft limit drops to 32. The hard limit stays as it
    // was.
    const auto lowLimit = [] {
        rlimit limit{};
        ::getrlimit(RLIMIT_NOFILE, &limit);
        limit.rlim_cur = 32;
        ::setrlimit(RLIMIT_NOFILE, &limit);
    };
    const TRun create = RunPrepared({QStringLiteral("create"), QStringLiteral("-C"),
                                     QStringLiteral("tree"), QStringLiteral("a.cmb")},
                                    lowLimit);
    // On failure, shows the last 300 bytes of stderr, where the final error is.
    QVERIFY2(create.Code == 0, create.Err.right(300).constData());
    QCOMPARE(create.Err, QByteArray());
    QString name = deep + QStringLiteral("deep.txt");
    // Entry names in the listing use backslashes, so the expected path is rewritten to match.
    name.replace(QLatin1Char('/'), QLatin1Char('\\'));
    QCOMPARE(QString::fromUtf8(Run({QStringLiteral("list"), QStringLiteral("a.cmb")}).Out),
             name + QStringLiteral("\ntop.txt\n"));

    QVERIFY(QDir(FDir->path()).mkdir(QStringLiteral("back")));
    // Extraction has to rebuild all 120 levels under the same 32-descriptor limit.
    const TRun extract = RunPrepared({QStringLiteral("extract"), QStringLiteral("-C"),
                                      QStringLiteral("back"), QStringLiteral("a.cmb")},
                                     lowLimit);
    QCOMPARE(extract.Code, 0);
    QCOMPARE(ReadFile(Path(QStringLiteral("back/") + deep + QStringLiteral("deep.txt"))),
             QByteArray("deep"));
}

void TstCmbToolCreate::Like()
{
    // Repacking: the original's order and spelling, new files after them.
    QVERIFY(WriteFile(Path(QStringLiteral("orig.cmb")), "[BinaryCombineData]\r\norig.bin\r\n\r\n"
                                                        "[Z.TXT]\r\n0\r\n1\r\n\r\n"
                                                        "[\x83\x5c\\Gone.txt]\r\n1\r\n1\r\n\r\n"
                                                        "[Img\\A.png]\r\n2\r\n1\r\n\r\n"));
    MakeTree({{QStringLiteral("img/a.png"), "new picture"},
              {QStringLiteral("z.txt"), "z"},
              {QStringLiteral("added.txt"), "added"}});
    const TRun run = Run({QStringLiteral("create"), QStringLiteral("-C"), QStringLiteral("tree"),
                          QStringLiteral("--like=orig.cmb"), QStringLiteral("new.cmb")});
    // A name in the old index that has no file is reported, but it still allows exit code 0.
    QCOMPARE(run.Code, 0);
    QCOMPARE(
        QString::fromUtf8(run.Err),
        QStringLiteral("cmbtool: ソ\\Gone.txt: named in orig.cmb but no such file; left out\n"));
    // The matched entries keep the old order and spelling, Z.TXT before Img\\A.png, and the new
    // added.txt comes after them.
    QCOMPARE(Run({QStringLiteral("list"), QStringLiteral("new.cmb")}).Out,
             QByteArray("Z.TXT\nImg\\A.png\nadded.txt\n"));
    QCOMPARE(
        Run({QStringLiteral("cat"), QStringLiteral("new.cmb"), QStringLiteral("Img\\A.png")}).Out,
        QByteArray("new picture"));
}

void TstCmbToolCreate::Interrupted_data()
{
    QTest::addColumn<int>("signal");
    QTest::addColumn<int>("code");
    // The expected code is 128 plus the signal number: SIGINT 2 gives 130, SIGTERM 15 gives 143
    // and SIGHUP 1 gives 129.
    QTest::newRow("SIGINT") << int(SIGINT) << 130;
    QTest::newRow("SIGTERM") << int(SIGTERM) << 143;
    QTest::newRow("SIGHUP") << int(SIGHUP) << 129;
}

void TstCmbToolCreate::Interrupted()
{
    QFETCH(int, signal);
    QFETCH(int, code);
    // A large input, sparse so that it costs no disk; the data file takes
    // long enough to write for the signal to arrive meanwhile.
    MakeTree({{QStringLiteral("small.txt"), "s"}});
    QVERIFY(WriteFile(Path(QStringLiteral("tree/large.bin")), QByteArray()));
    // 2000 << 20 bytes is 2000 MiB. resize extends the empty file without writing data, so it
    // stays sparse.
    QVERIFY(QFile::resize(Path(QStringLiteral("tree/large.bin")), qint64(2000) << 20));
    QVERIFY(WriteFile(Path(QStringLiteral("a.cmb")), "old index"));
    QVERIFY(WriteFile(Path(QStringLiteral("a.bin")), "old data"));
    const QStringList before = Tree(FDir->path());

    QProcess process;
    process.setWorkingDirectory(FDir->path());
    process.start(QStringLiteral(CMBTOOL_PATH), {QStringLiteral("create"), QStringLiteral("-C"),
                                                 QStringLiteral("tree"), QStringLiteral("a.cmb")});
    QVERIFY(process.waitForStarted());
    // Once the data file is being written.
    QTRY_VERIFY_WITH_TIMEOUT(HasTemporaryFileOpen(process.processId()) ||
                                 process.state() == QProcess::NotRunning,
                             20000);
    // Requires that the tool is still running, so the signal arrives while it is writing and not
    // after it has finished.
    QCOMPARE(process.state(), QProcess::Running);
    QCOMPARE(::kill(pid_t(process.processId()), signal), 0);
    QVERIFY(process.waitForFinished(60000));
    // The tool catches the signal and exits normally with the shell-style code instead of dying
    // from the signal.
    QCOMPARE(process.exitStatus(), QProcess::NormalExit);
    QCOMPARE(process.exitCode(), code);
    QVERIFY2(
        process.readAllStandardError().endsWith("cmbtool: a.cmb: interrupted; nothing written\n"),
        "no message");
    // The folder matches the snapshot, so the temporary files are gone, and the old index and data
    // are still intact.
    QCOMPARE(Tree(FDir->path()), before);
    QCOMPARE(ReadFile(Path(QStringLiteral("a.cmb"))), QByteArray("old index"));
    QCOMPARE(ReadFile(Path(QStringLiteral("a.bin"))), QByteArray("old data"));
}

QTEST_GUILESS_MAIN(TstCmbToolCreate)
#include "tst_cmbtoolcreate.moc"
