// Names and paths in this test are plain ASCII or UTF-8 literals.
#undef QT_NO_CAST_FROM_ASCII

#include "cmbtestfiles.h"
#include "cmbtoolrun.h"

#include <QElapsedTimer>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>

#include <csignal>
#include <fcntl.h>
#include <memory>
#include <sys/file.h>
#include <sys/resource.h>
#include <unistd.h>

namespace {

using CmbTestFiles::ReadFile;
using CmbTestFiles::Tree;
using CmbTestFiles::WriteFile;
using TFileMap = QMap<QString, QByteArray>;

// Fills Size bytes with (i * 131 + Seed) mod 251, so equal Size and Seed always give equal bytes
// and a different seed gives different contents; for example, Seed 3 gives 3 at i = 0 and 134 at i
// = 1.
QByteArray Bytes(qsizetype Size, int Seed)
{
    QByteArray bytes(Size, Qt::Uninitialized);
    for (qsizetype i = 0; i < Size; ++i)
        bytes[i] = char((i * 131 + Seed) % 251);
    return bytes;
}

// Name -> bytes of an archive written in the canonical layout, read here
// without the core, so that a reader fault cannot hide a writer fault.
// Empty when the index names a data file that is missing or too short.
TFileMap ReadArchive(const QString &Folder, QString *DataName = nullptr)
{
    const QList<QByteArray> lines = ReadFile(Folder + "/game.cmb").split('\n');
    // A map with a single marker key makes any comparison against an expected map fail, and the
    // failure shows why.
    if (lines.size() < 2)
        return {{"<no index>", ""}};
    const QByteArray dataName = lines[1].chopped(1);
    if (DataName)
        *DataName = QString::fromUtf8(dataName);
    const QByteArray data = ReadFile(Folder + "/" + QString::fromUtf8(dataName));
    TFileMap entries;
    for (qsizetype i = 3; i + 2 < lines.size(); i += 4) {
        // chopped(1) drops the '\r', mid(1) drops the '[' and the second chopped(1) drops the ']'.
        const QByteArray name = lines[i].chopped(1).mid(1).chopped(1);
        const qint64 offset = lines[i + 1].chopped(1).toLongLong();
        const qint64 size = lines[i + 2].chopped(1).toLongLong();
        // An entry that reaches past the end of the data file gives a marker map rather than a
        // shortened entry, so the comparison fails.
        if (offset + size > data.size())
            return {{"<short data file>", ""}};
        entries.insert(QString::fromUtf8(name), data.mid(offset, size));
    }
    return entries;
}

} // namespace

// Each slot runs the cmbtool binary as a separate process inside a temporary folder that is
// created for that test alone. Results are judged by exit code, stdout, stderr and the bytes left
// on disk.
class TstCmbToolEdit : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void Help();
    void RoundTrip();
    void Refusals_data();
    void Refusals();
    void PartlyDone();
    void UnreadableNeedsConsent();
    void FullDisk();
    void KilledAnywhere_data();
    void KilledAnywhere();
    void ConcurrentCreates();
    void WaitsForAnotherWriter();

private:
    // The temporary folder is the working directory, so relative names such as game.cmb and tree
    // resolve inside it.
    TCmbToolRun Run(const QStringList &Arguments) { return RunCmbTool(Arguments, FDir->path()); }
    QString Path(const QString &Name) const { return FDir->filePath(Name); }
    // Creates each file's parent folders first. The tests also use it over an existing tree to
    // give files new contents before an update.
    void MakeTree(const QString &Folder, const TFileMap &Files);
    // tree/ with a few files packed into game.cmb.
    void MakeArchive();

    // Replaced in init and dropped in cleanup, so every test function and every data row starts in
    // an empty folder.
    std::unique_ptr<QTemporaryDir> FDir;
    // Keys use '/', while the archive reports the same entries with '\\' separators.
    TFileMap FFiles;
};

void TstCmbToolEdit::init()
{
    FDir = std::make_unique<QTemporaryDir>();
    QVERIFY(FDir->isValid());
    // The files are reset for each test because RoundTrip reads back the bytes of sub/c.bin from
    // here.
    FFiles = {{"a.txt", "alpha"}, {"sub/b.txt", "beta"}, {"sub/c.bin", Bytes(200000, 3)}};
}

void TstCmbToolEdit::cleanup()
{
    FDir.reset();
}

void TstCmbToolEdit::MakeTree(const QString &Folder, const TFileMap &Files)
{
    for (auto it = Files.cbegin(); it != Files.cend(); ++it) {
        const QString path = Path(Folder + "/" + it.key());
        QVERIFY(QDir().mkpath(QFileInfo(path).path()));
        QVERIFY(WriteFile(path, it.value()));
    }
}

void TstCmbToolEdit::MakeArchive()
{
    MakeTree("tree", FFiles);
    // With -C, names are stored relative to tree. The later tests expect the data next to the
    // index as game.bin.
    QCOMPARE(Run({"create", "-C", "tree", "game.cmb"}).Code, 0);
}

void TstCmbToolEdit::Help()
{
    // Every edit command's help must begin with its usage line and mention --drop-unreadable. All
    // of them except compact must offer --compact, and the general help must list each command
    // after two spaces, padded to eight columns.
    const QList<QPair<QString, QByteArray>> commands{
        {"update", "Usage: cmbtool update [options] INDEX PATH..."},
        {"delete", "Usage: cmbtool delete [options] INDEX NAME..."},
        {"rename", "Usage: cmbtool rename [options] INDEX OLD NEW"},
        {"compact", "Usage: cmbtool compact [options] INDEX"}};
    const TCmbToolRun general = Run({"--help"});
    for (const auto &[command, usage] : commands) {
        const TCmbToolRun run = Run({command, "--help"});
        QCOMPARE(run.Code, 0);
        QVERIFY2(run.Out.startsWith(usage), run.Out.constData());
        QVERIFY(run.Out.contains("--drop-unreadable"));
        // Compares two bools: --compact must appear exactly when the command is not compact
        // itself.
        QCOMPARE(run.Out.contains("\n  --compact "), command != "compact");
        QVERIFY(general.Out.contains("  " + command.toUtf8().leftJustified(8, ' ')));
    }
}

void TstCmbToolEdit::RoundTrip()
{
    MakeArchive();
    // Kept to check that an update appends rather than rewriting the data file.
    const QByteArray firstData = ReadFile(Path("game.bin"));
    MakeTree("tree", {{"a.txt", "ALPHA, longer"}, {"sub/new.txt", "new"}, {"d.txt", "dee"}});

    // d.txt is in the tree but not named, so it must not be packed; the expected map below leaves
    // it out.
    TCmbToolRun run = Run({"update", "-v", "-C", "tree", "game.cmb", "a.txt", "sub/new.txt"});
    QCOMPARE(run.Code, 0);
    // With -v, an existing name is reported as replaced and a new one as added, both in backslash
    // form.
    QCOMPARE(run.Out, QByteArray("replaced a.txt\nadded sub\\new.txt\n"));
    QVERIFY2(run.Err.isEmpty(), run.Err.constData());
    // Appended: the old bytes stay where they were.
    QVERIFY(ReadFile(Path("game.bin")).startsWith(firstData));
    TFileMap expected{{"a.txt", "ALPHA, longer"},
                      {"sub\\b.txt", "beta"},
                      {"sub\\c.bin", FFiles["sub/c.bin"]},
                      {"sub\\new.txt", "new"}};
    QCOMPARE(ReadArchive(FDir->path()), expected);

    // The name is matched regardless of case and accepts '/' as a separator; -q silences all
    // output on success.
    run = Run({"delete", "-q", "game.cmb", "SUB/B.TXT"});
    QCOMPARE(run.Code, 0);
    QVERIFY(run.Out.isEmpty() && run.Err.isEmpty());
    expected.remove("sub\\b.txt");
    QCOMPARE(ReadArchive(FDir->path()), expected);

    // Renaming the folder name sub moves every entry under it, and each move is reported.
    run = Run({"rename", "-v", "game.cmb", "sub", "folder"});
    QCOMPARE(run.Code, 0);
    QCOMPARE(run.Out,
             QByteArray(
                 "renamed sub\\c.bin -> folder\\c.bin\nrenamed sub\\new.txt -> folder\\new.txt\n"));
    expected = {{"a.txt", "ALPHA, longer"},
                {"folder\\c.bin", FFiles["sub/c.bin"]},
                {"folder\\new.txt", "new"}};
    QCOMPARE(ReadArchive(FDir->path()), expected);

    run = Run({"compact", "game.cmb"});
    QCOMPARE(run.Code, 0);
    QCOMPARE(ReadArchive(FDir->path()), expected);
    // After compaction the data file holds only the live bytes: 13 for the new a.txt, 200000 for
    // c.bin and 3 for new.txt. The replaced a.txt and the deleted b.txt are gone.
    QCOMPARE(QFileInfo(Path("game.bin")).size(), 13 + 200000 + 3);
    // The pattern keeps only paths without '/', that is the folder's top level. Only these three
    // names may be there, so no temporary file is left behind.
    QCOMPARE(Tree(FDir->path()).filter(QRegularExpression("^[^/]*$")),
             QStringList({"game.bin", "game.cmb", "tree"}));
    // The other tools read it as well.
    run = Run({"verify", "game.cmb"});
    QCOMPARE(run.Code, 0);
    // cat accepts '/' in a name whose stored form uses '\\'.
    QCOMPARE(Run({"cat", "game.cmb", "folder/new.txt"}).Out, QByteArray("new"));
}

void TstCmbToolEdit::Refusals_data()
{
    QTest::addColumn<QStringList>("arguments");
    // Empty means nothing extra is written into tree before the run.
    QTest::addColumn<QString>("file"); // put into the tree first
    QTest::addColumn<QString>("message");
    QTest::newRow("name not in cp932")
        << QStringList{"update", "-C", "tree", "game.cmb", "한.txt"} << "한.txt"
        << "cmbtool: 한.txt: the name has a character (\"한\", U+D55C) that CP932 cannot "
           "represent (this index is CP932; `cmbtool create --encoding=utf-8` makes an archive "
           "that holds any name)";
    QTest::newRow("control character")
        << QStringList{"update", "-C", "tree", "game.cmb", "a\x1b[2Jb"} << "a\x1b[2Jb"
        << "cmbtool: a\\033[2Jb: the name contains a control character";
    QTest::newRow("missing path") << QStringList{"update", "-C", "tree", "game.cmb", "nothere"}
                                  << QString() << "cmbtool: nothere: No such file or directory";
    QTest::newRow("the archive itself")
        << QStringList{"update", "game.cmb", "game.bin"} << QString()
        << "cmbtool: game.cmb: is one of the files being packed";
    QTest::newRow("missing index") << QStringList{"update", "-C", "tree", "no.cmb", "a.txt"}
                                   << QString() << "cmbtool: no.cmb: No such file or directory";
    // Not written over with an index.
    QTest::newRow("not an index") << QStringList{"update", "-C", "tree", "tree/a.txt", "sub"}
                                  << QString() << "cmbtool: tree/a.txt: not a cmb index";
    QTest::newRow("nothing to delete") << QStringList{"delete", "game.cmb", "x*"} << QString()
                                       << "cmbtool: x*: no such entry in game.cmb";
    QTest::newRow("rename to a taken name")
        << QStringList{"rename", "game.cmb", "a.txt", "SUB\\b.txt"} << QString()
        << "cmbtool: SUB\\b.txt: game.cmb has an entry of that name already";
    // Only the start of the message is given; Refusals matches it as a prefix.
    QTest::newRow("rename to a bad name") << QStringList{"rename", "game.cmb", "a.txt", "..\\a.txt"}
                                          << QString() << "cmbtool: ..\\a.txt: the name";
    QTest::newRow("rename a missing entry") << QStringList{"rename", "game.cmb", "zz", "a"}
                                            << QString() << "cmbtool: zz: no such entry";
    QTest::newRow("missing argument")
        << QStringList{"rename", "game.cmb", "a.txt"} << QString() << "cmbtool: missing NEW";
}

// Every row must end with exit code 2, and both game.cmb and game.bin must be byte for byte what
// they were before the run. The message is checked only as a prefix of stderr.
void TstCmbToolEdit::Refusals()
{
    QFETCH(QStringList, arguments);
    QFETCH(QString, file);
    QFETCH(QString, message);
    MakeArchive();
    // The extra file is written into tree with the content "x" before the run, as each row's file
    // column asks.
    if (!file.isEmpty())
        MakeTree("tree", {{file, "x"}});
    const QByteArray index = ReadFile(Path("game.cmb"));
    const QByteArray data = ReadFile(Path("game.bin"));

    const TCmbToolRun run = Run(arguments);
    QCOMPARE(run.Code, 2);
    QVERIFY2(run.Err.startsWith(message.toUtf8()), run.Err.constData());
    QCOMPARE(ReadFile(Path("game.cmb")), index);
    QCOMPARE(ReadFile(Path("game.bin")), data);
}

void TstCmbToolEdit::PartlyDone()
{
    MakeArchive();
    // One name that matches nothing does not stop the deletion of the others. Exit code 1 marks a
    // partly done run, unlike code 2 where nothing changes.
    const TCmbToolRun run = Run({"delete", "game.cmb", "nothere", "a.txt"});
    QCOMPARE(run.Code, 1);
    QCOMPARE(run.Err, QByteArray("cmbtool: nothere: no such entry in game.cmb\n"));
    // a.txt is gone and the other two entries are untouched.
    QCOMPARE(ReadArchive(FDir->path()).keys(), QStringList({"sub\\b.txt", "sub\\c.bin"}));
}

void TstCmbToolEdit::UnreadableNeedsConsent()
{
    MakeArchive();
    // The data file lost its end: sub\c.bin reaches past it.
    QVERIFY(::truncate(QFile::encodeName(Path("game.bin")).constData(), 100) == 0);
    MakeTree("tree", {{"n.txt", "n"}});
    TCmbToolRun run = Run({"update", "-C", "tree", "game.cmb", "n.txt"});
    QCOMPARE(run.Code, 2);
    QVERIFY2(run.Err.startsWith("cmbtool: sub\\c.bin: cannot be read (offset 9, size 200000, "
                                "the data file has 100 bytes)"),
             run.Err.constData());
    QVERIFY(run.Err.contains("--drop-unreadable leaves such entries out"));
    // The refused update leaves even the data file's size untouched.
    QCOMPARE(QFileInfo(Path("game.bin")).size(), 100);

    // With consent the unreadable entry is dropped with a warning. The readable entries are kept
    // and n.txt is added.
    run = Run({"update", "--drop-unreadable", "-C", "tree", "game.cmb", "n.txt"});
    QCOMPARE(run.Code, 0);
    QVERIFY(run.Err.contains("sub\\c.bin: could not be read; left out"));
    QCOMPARE(ReadArchive(FDir->path()),
             TFileMap({{"a.txt", "alpha"}, {"sub\\b.txt", "beta"}, {"n.txt", "n"}}));
}

void TstCmbToolEdit::FullDisk()
{
    MakeArchive();
    // 3 MiB is well past the 1 MiB limit set for the child below.
    MakeTree("tree", {{"big.bin", Bytes(3 << 20, 5)}});
    const QByteArray index = ReadFile(Path("game.cmb"));
    const QByteArray data = ReadFile(Path("game.bin"));
    // Both the appending update and the rewriting --compact update must fail without changing the
    // index, the data file or the folder's top level.
    for (const bool compact : {false, true}) {
        QProcess process;
        process.setWorkingDirectory(FDir->path());
        // Writes past 1 MiB fail as on a full disk.
        process.setChildProcessModifier([] {
            rlimit limit{1 << 20, 1 << 20};
            ::setrlimit(RLIMIT_FSIZE, &limit);
        });
        QStringList arguments{"update", "-C", "tree", "game.cmb", "big.bin"};
        if (compact)
            arguments.insert(1, "--compact");
        process.start(CMBTOOL_PATH, arguments);
        QVERIFY(process.waitForFinished(60000));
        QCOMPARE(process.exitCode(), 2);
        const QByteArray err = process.readAllStandardError();
        QVERIFY2(err.contains("File too large") && err.contains("game.cmb: not changed"),
                 err.constData());
        QCOMPARE(ReadFile(Path("game.cmb")), index);
        QCOMPARE(ReadFile(Path("game.bin")), data);
        QCOMPARE(Tree(FDir->path()).filter(QRegularExpression("^[^/]*$")),
                 QStringList({"game.bin", "game.cmb", "tree"}));
    }
}

void TstCmbToolEdit::KilledAnywhere_data()
{
    QTest::addColumn<bool>("compact");
    QTest::newRow("append") << false;
    QTest::newRow("compact") << true;
}

// First an uninterrupted run measures the duration and checks the result. Then, for point 0 to 40,
// the original archive is restored, a run is started, and it is killed with SIGKILL after 2 *
// whole * point / 40 nanoseconds.
void TstCmbToolEdit::KilledAnywhere()
{
    QFETCH(bool, compact);
    MakeArchive();
    const TFileMap before = ReadArchive(FDir->path());
    // 32 MiB of new content makes each run write long enough for the kills to land at different
    // stages of it.
    MakeTree("tree", {{"a.txt", Bytes(24 << 20, 7)}, {"new.bin", Bytes(8 << 20, 9)}});
    TFileMap after = before;
    // The after map is the before map with a.txt replaced and new.bin added.
    after["a.txt"] = Bytes(24 << 20, 7);
    after["new.bin"] = Bytes(8 << 20, 9);
    const QByteArray index = ReadFile(Path("game.cmb"));
    const QByteArray data = ReadFile(Path("game.bin"));
    QStringList arguments{"update", "-C", "tree", "game.cmb", "a.txt", "new.bin"};
    if (compact)
        arguments.insert(1, "--compact");

    // How long a whole run takes, then kills spread over that time.
    QElapsedTimer clock;
    clock.start();
    QCOMPARE(Run(arguments).Code, 0);
    const qint64 whole = clock.nsecsElapsed();
    QCOMPARE(ReadArchive(FDir->path()), after);
    const int points = 40;
    int oldSeen = 0, newSeen = 0, extraSeen = 0;
    // The loop includes both ends: point 0 kills at once and point 40 waits twice the measured
    // time.
    for (int point = 0; point <= points; ++point) {
        // Each kill starts from the same saved bytes of the original index and data file.
        QVERIFY(QFile::remove(Path("game.cmb")) && QFile::remove(Path("game.bin")));
        QVERIFY(WriteFile(Path("game.cmb"), index) && WriteFile(Path("game.bin"), data));
        QProcess process;
        process.setWorkingDirectory(FDir->path());
        process.start(CMBTOOL_PATH, arguments);
        QVERIFY(process.waitForStarted());
        // Up to twice as long: a run takes longer at times.
        QThread::usleep(static_cast<unsigned long>(2 * whole * point / points / 1000));
        ::kill(static_cast<pid_t>(process.processId()), SIGKILL);
        QVERIFY(process.waitForFinished());

        QString dataName;
        const TFileMap found = ReadArchive(FDir->path(), &dataName);
        // A kill at any moment must leave either the whole old archive or the whole new one, never
        // a mix. The failing point number is printed.
        QVERIFY2(found == before || found == after, qPrintable(QString::number(point)));
        (found == before ? oldSeen : newSeen)++;
        QStringList files = Tree(FDir->path()).filter(QRegularExpression("^[^/]*$"));
        // A compaction gives its fresh data file an interim name for a
        // moment, and may be killed while it has that name: the index may
        // name it then.
        QVERIFY2(dataName == "game.bin" || (compact && dataName == ".game.bin.compacting"),
                 qPrintable(dataName));
        // An interim data file may be left only by a compacting run. If game.bin is missing, it is
        // counted as present, so a folder with either data file name passes the check below.
        if (files.removeOne(".game.bin.compacting")) {
            QVERIFY(compact);
            extraSeen++;
            if (!files.contains("game.bin"))
                files.append("game.bin");
            files.sort();
        }
        QCOMPARE(files.join(' '), QString("game.bin game.cmb tree"));
        // The next writer finishes what the killed one left.
        QCOMPARE(Run({"compact", "game.cmb"}).Code, 0);
        QCOMPARE(ReadArchive(FDir->path(), &dataName), found);
        QCOMPARE(dataName, QString("game.bin"));
        QCOMPARE(Tree(FDir->path()).filter(QRegularExpression("^[^/]*$")).join(' '),
                 QString("game.bin game.cmb tree"));
    }
    // The counts are reported, not checked, because timing decides how the kills split.
    qInfo("%d kills left the old archive, %d the new one, %d an interim data file name", oldSeen,
          newSeen, extraSeen);
}

void TstCmbToolEdit::ConcurrentCreates()
{
    // Two trees whose entries have the same names and other sizes: an
    // index paired with the other run's data file reads wrong bytes.
    TFileMap one, two;
    // Sizes run from 1000 up to 2073 in one tree and from 3000 down to 1463 in two, so no entry
    // has the same size in both.
    for (int i = 0; i < 30; ++i) {
        one.insert(QString("f%1").arg(i), Bytes(1000 + i * 37, i));
        two.insert(QString("f%1").arg(i), Bytes(3000 - i * 53, i + 100));
    }
    MakeTree("one", one);
    MakeTree("two", two);
    // The names f0 to f29 have no folder part, so the archive names are the same as the file
    // names.
    TFileMap oneEntries, twoEntries;
    for (auto it = one.cbegin(); it != one.cend(); ++it)
        oneEntries.insert(it.key(), it.value());
    for (auto it = two.cbegin(); it != two.cend(); ++it)
        twoEntries.insert(it.key(), it.value());
    // In each of 30 rounds, two creates of the same game.cmb run at once.
    for (int round = 0; round < 30; ++round) {
        QProcess first, second;
        for (QProcess *process : {&first, &second})
            process->setWorkingDirectory(FDir->path());
        first.start(CMBTOOL_PATH, {"create", "-q", "-C", "one", "game.cmb"});
        second.start(CMBTOOL_PATH, {"create", "-q", "-C", "two", "game.cmb"});
        // Both creates must succeed, and the archive left behind must be entirely one tree's or
        // entirely the other's.
        QVERIFY(first.waitForFinished() && second.waitForFinished());
        QCOMPARE(first.exitCode(), 0);
        QCOMPARE(second.exitCode(), 0);
        const TFileMap found = ReadArchive(FDir->path());
        QVERIFY2(found == oneEntries || found == twoEntries, qPrintable(QString::number(round)));
    }
}

// The test holds an exclusive flock on the archive's folder. Each command must announce that it is
// waiting and stay running, and it must finish with exit code 0 once the lock is released.
void TstCmbToolEdit::WaitsForAnotherWriter()
{
    MakeArchive();
    MakeTree("tree", {{"n.txt", "n"}});
    // Another writer holds the archive's folder.
    const int folder = ::open(QFile::encodeName(FDir->path()).constData(), O_RDONLY | O_DIRECTORY);
    QVERIFY(folder >= 0);
    QCOMPARE(::flock(folder, LOCK_EX), 0);
    for (const QStringList &arguments : {QStringList{"update", "-C", "tree", "game.cmb", "n.txt"},
                                         QStringList{"create", "-C", "tree", "game.cmb"}}) {
        QProcess process;
        process.setWorkingDirectory(FDir->path());
        process.start(CMBTOOL_PATH, arguments);
        QByteArray err;
        QElapsedTimer clock;
        clock.start();
        // Polls stderr in 100 ms steps until a whole line has arrived or 30 seconds have passed.
        while (!err.contains("\n") && clock.elapsed() < 30000) {
            process.waitForReadyRead(100);
            err += process.readAllStandardError();
        }
        QCOMPARE(err, QByteArray("cmbtool: another cmbtool is writing game.cmb\n"));
        // Still running means the command waits for the lock rather than giving up.
        QVERIFY(process.state() == QProcess::Running);
        QCOMPARE(::flock(folder, LOCK_UN), 0);
        QVERIFY(process.waitForFinished());
        QCOMPARE(process.exitCode(), 0);
        QCOMPARE(ReadArchive(FDir->path()).value("n.txt"), QByteArray("n"));
        // Locks again so that the next command in the loop must wait as well.
        QCOMPARE(::flock(folder, LOCK_EX), 0);
    }
    ::close(folder);
}

QTEST_GUILESS_MAIN(TstCmbToolEdit)
#include "tst_cmbtooledit.moc"
