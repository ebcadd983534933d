/*
 * Runs the cmbtool binary as a child process against inputs that are wrong in shape: files that
 * are no index, an index path that cannot be opened as a readable regular file, and an index whose
 * data file is missing, unusable or lies outside the index's folder. init gives every row a fresh
 * temporary folder with fixture files and an empty "out" folder. Run starts the tool in that
 * folder and returns its exit code and both output streams. The checks expect exit code 2 when the
 * index itself is refused and 1 when an entry's data cannot be read, together with the stderr
 * text, empty stdout on failure and an "out" folder that stays empty.
 */
#include "cmbnoaccess.h"
#include "cmbtestfiles.h"
#include "cmbtoolrun.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <memory>
#include <sys/stat.h>

using CmbTestFiles::Tree;
using CmbTestFiles::WriteFile;

// cmbtool on files that are not what they should be: no index at all, an
// index or data file that cannot be opened, a data file line leading out of
// the index's folder. Each is said with its reason, and nothing is written.
class TstCmbToolArchiveState : public QObject
{
    Q_OBJECT

private slots:
    // QtTest calls this before every data row, so each row starts from new fixtures and earlier
    // rows leave no files behind.
    void init();
    void NotAnIndex_data();
    void NotAnIndex();
    void IndexCannotBeOpened_data();
    void IndexCannotBeOpened();
    void DataFileCannotBeUsed_data();
    void DataFileCannotBeUsed();

private:
    // Runs cmbtool without root's right to read every file.
    TCmbToolRun Run(const QStringList &Arguments);
    QString Path(const QString &Name) const { return FDir->filePath(Name); }

    // Replacing the pointer in init destroys the previous QTemporaryDir, which removes its folder
    // by default.
    std::unique_ptr<QTemporaryDir> FDir;
};

TCmbToolRun TstCmbToolArchiveState::Run(const QStringList &Arguments)
{
    QProcess process;
    process.setWorkingDirectory(FDir->path());
    // The modifier runs in the forked child before exec, so the tool cannot read mode-000 files
    // even when the tests run as root and the permission rows really fail.
    process.setChildProcessModifier(&CmbNoAccess::DropAccessOverrideForChild);
    process.start(QStringLiteral(CMBTOOL_PATH), Arguments);
    TCmbToolRun run;
    // If the tool does not finish within 60 s or does not exit normally, the run is returned
    // without any field taken from the process, so the comparisons that follow fail.
    if (!process.waitForFinished(60000) || process.exitStatus() != QProcess::NormalExit)
        return run;
    run.Code = process.exitCode();
    run.Out = process.readAllStandardOutput();
    run.Err = process.readAllStandardError();
    return run;
}

void TstCmbToolArchiveState::init()
{
    FDir = std::make_unique<QTemporaryDir>();
    QVERIFY(FDir->isValid());
    // A zero-byte file is the smallest input that has no header.
    QVERIFY(WriteFile(Path(QStringLiteral("empty.cmb")), QByteArray()));
    // The explicit length of 10 keeps the two trailing NUL bytes, which the plain C-string
    // constructor would cut off, so the file holds binary bytes and no header text.
    QVERIFY(
        WriteFile(Path(QStringLiteral("picture.cmb")), QByteArray("\x89PNG\r\n\x1a\n\0\0", 10)));
    // Bracketed lines and text with no header line in front, so a reader that simply searches for
    // brackets is not enough to accept it.
    QVERIFY(WriteFile(Path(QStringLiteral("data.bin")), "a]b\n[\nbytes of entries\n"));
    // A header and data-file line with CRLF endings but no entries: a valid index with nothing to
    // list.
    QVERIFY(WriteFile(Path(QStringLiteral("header.cmb")), "[BinaryCombineData]\r\ndata.bin\r\n"));
    // The extract rows unpack here, and every row ends by requiring the folder to be empty.
    QVERIFY(QDir(FDir->path()).mkdir(QStringLiteral("out")));
}

void TstCmbToolArchiveState::NotAnIndex_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<int>("code");
    QTest::addColumn<QByteArray>("err");
    // Each of the three non-index files is run through all four commands, so every command gives
    // the same exit code 2 and the same one-line message naming the file.
    for (const char *file : {"empty.cmb", "picture.cmb", "data.bin"}) {
        const QString name = QString::fromLatin1(file);
        const QByteArray message = "cmbtool: " + QByteArray(file) + ": not a cmb index\n";
        QTest::addRow("list %s", file) << QStringList{QStringLiteral("list"), name} << 2 << message;
        QTest::addRow("extract %s", file)
            << QStringList{QStringLiteral("extract"), QStringLiteral("-C"), QStringLiteral("out"),
                           name}
            << 2 << message;
        QTest::addRow("cat %s", file)
            << QStringList{QStringLiteral("cat"), name, QStringLiteral("x")} << 2 << message;
        QTest::addRow("verify %s", file)
            << QStringList{QStringLiteral("verify"), name} << 2 << message;
    }
    // A header without entries is an index all the same.
    QTest::newRow("list header only")
        << QStringList{QStringLiteral("list"), QStringLiteral("header.cmb")} << 0 << QByteArray();
    QTest::newRow("extract header only")
        << QStringList{QStringLiteral("extract"), QStringLiteral("-C"), QStringLiteral("out"),
                       QStringLiteral("header.cmb")}
        << 0 << QByteArray();
    QTest::newRow("verify header only")
        << QStringList{QStringLiteral("verify"), QStringLiteral("header.cmb")} << 0 << QByteArray();
}

void TstCmbToolArchiveState::NotAnIndex()
{
    QFETCH(QStringList, arguments);
    QFETCH(int, code);
    QFETCH(QByteArray, err);
    const TCmbToolRun run = Run(arguments);
    QCOMPARE(run.Code, code);
    QCOMPARE(run.Err, err);
    // stdout is only required to be empty for failing rows. Successful rows leave it unchecked.
    if (code != 0)
        QCOMPARE(run.Out, QByteArray());
    // Even the successful header-only extract has no entries, so "out" stays empty in every row.
    QCOMPARE(Tree(Path(QStringLiteral("out"))), QStringList());
}

void TstCmbToolArchiveState::IndexCannotBeOpened_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QByteArray>("reason");
    QTest::newRow("FIFO") << QStringLiteral("fifo") << QByteArray("(not a regular file: a FIFO)");
    QTest::newRow("folder") << QStringLiteral("folder")
                            << QByteArray("(not a regular file: a folder)");
    QTest::newRow("device") << QStringLiteral("device")
                            << QByteArray("(not a regular file: a device)");
    // The text comes from strerror so that it matches the C library's own wording for EACCES.
    QTest::newRow("no permission")
        << QStringLiteral("mode 000") << "(" + QByteArray(strerror(EACCES)) + ")";
}

void TstCmbToolArchiveState::IndexCannotBeOpened()
{
    QFETCH(QString, kind);
    QFETCH(QByteArray, reason);
    const QString index = Path(QStringLiteral("x.cmb"));
    // Every kind puts something at x.cmb that exists but cannot be read as an index. The device is
    // a symlink to /dev/zero, so the tool has to follow the link before it finds a character
    // device. The mode-000 file first gets valid index content, so the missing permission is its
    // only fault.
    if (kind == QLatin1String("fifo"))
        QCOMPARE(::mkfifo(QFile::encodeName(index).constData(), 0600), 0);
    else if (kind == QLatin1String("folder"))
        QVERIFY(QDir(FDir->path()).mkdir(QStringLiteral("x.cmb")));
    else if (kind == QLatin1String("device"))
        QVERIFY(QFile::link(QStringLiteral("/dev/zero"), index));
    else if (WriteFile(index, "[BinaryCombineData]\r\ndata.bin\r\n"))
        QVERIFY(QFile::setPermissions(index, QFileDevice::Permissions()));
    // list and verify must both refuse the index before they touch any entry.
    for (const QString &command : {QStringLiteral("list"), QStringLiteral("verify")}) {
        const TCmbToolRun run = Run({command, QStringLiteral("x.cmb")});
        QCOMPARE(run.Code, 2);
        // Only the frame is fixed: the prefix, the index name somewhere, and the reason in
        // parentheses at the end. The text in between is free.
        QVERIFY2(run.Err.startsWith("cmbtool: ") && run.Err.contains("x.cmb") &&
                     run.Err.endsWith(reason + "\n"),
                 run.Err.constData());
    }
}

void TstCmbToolArchiveState::DataFileCannotBeUsed_data()
{
    QTest::addColumn<QByteArray>("line");
    QTest::addColumn<QString>("kind"); // what stands at d.bin
    QTest::addColumn<int>("size");     // of the entry
    QTest::addColumn<QByteArray>("reason");
    // "-" means nothing is placed at in/d.bin. The size-0 rows show that an entry which needs no
    // bytes still fails when its data file cannot be used.
    QTest::newRow("missing") << QByteArray("d.bin") << QStringLiteral("-") << 3
                             << QByteArray(strerror(ENOENT));
    QTest::newRow("missing, empty entry")
        << QByteArray("d.bin") << QStringLiteral("-") << 0 << QByteArray(strerror(ENOENT));
    QTest::newRow("FIFO") << QByteArray("d.bin") << QStringLiteral("fifo") << 3
                          << QByteArray("not a regular file: a FIFO");
    QTest::newRow("folder") << QByteArray("d.bin") << QStringLiteral("folder") << 3
                            << QByteArray("not a regular file: a folder");
    QTest::newRow("device") << QByteArray("d.bin") << QStringLiteral("device") << 3
                            << QByteArray("not a regular file: a device");
    QTest::newRow("no permission")
        << QByteArray("d.bin") << QStringLiteral("mode 000") << 3 << QByteArray(strerror(EACCES));
    // The data-file line uses a backslash, the index's separator, to step up from "in" to the
    // readable d.bin.
    QTest::newRow("leads out") << QByteArray("..\\d.bin") << QStringLiteral("-") << 3
                               << QByteArray("leads out of the index's folder");
    QTest::newRow("leads out, empty entry") << QByteArray("..\\d.bin") << QStringLiteral("-") << 0
                                            << QByteArray("leads out of the index's folder");
}

void TstCmbToolArchiveState::DataFileCannotBeUsed()
{
    QFETCH(QByteArray, line);
    QFETCH(QString, kind);
    QFETCH(int, size);
    QFETCH(QByteArray, reason);
    // The index lies in "in"; a readable d.bin one folder up, for a line
    // that leads out to find.
    QVERIFY(QDir(FDir->path()).mkdir(QStringLiteral("in")));
    // This readable 3-byte "out" sits one folder above the index. For the "leads out" row with
    // size 3, following "..\\d.bin" would find the file and read all 3 bytes, so the refusal can
    // only come from the path check.
    QVERIFY(WriteFile(Path(QStringLiteral("d.bin")), "out"));
    const QString data = Path(QStringLiteral("in/d.bin"));
    // The mode-000 file holds "abc", three bytes, so the entry's size 3 would fit if the file
    // could be opened.
    if (kind == QLatin1String("fifo"))
        QCOMPARE(::mkfifo(QFile::encodeName(data).constData(), 0600), 0);
    else if (kind == QLatin1String("folder"))
        QVERIFY(QDir(FDir->path()).mkdir(QStringLiteral("in/d.bin")));
    else if (kind == QLatin1String("device"))
        QVERIFY(QFile::link(QStringLiteral("/dev/zero"), data));
    else if (kind == QLatin1String("mode 000") && WriteFile(data, "abc"))
        QVERIFY(QFile::setPermissions(data, QFileDevice::Permissions()));
    // The index has a header, the data-file line and a blank line, then one entry e.txt at offset
    // 0 with the row's size, all in CRLF lines.
    QVERIFY(WriteFile(Path(QStringLiteral("in/x.cmb")), "[BinaryCombineData]\r\n" + line +
                                                            "\r\n\r\n[e.txt]\r\n0\r\n" +
                                                            QByteArray::number(size) + "\r\n"));

    const TCmbToolRun cat =
        Run({QStringLiteral("cat"), QStringLiteral("in/x.cmb"), QStringLiteral("e.txt")});
    // Exit code 1, not 2: the index itself is accepted, and only reading the entry's bytes fails.
    QCOMPARE(cat.Code, 1);
    QCOMPARE(cat.Out, QByteArray());
    QVERIFY2(cat.Err.startsWith("cmbtool: e.txt: Cannot read it from the data file (") &&
                 cat.Err.endsWith(reason + ")\n"),
             cat.Err.constData());

    const TCmbToolRun extract = Run({QStringLiteral("extract"), QStringLiteral("-C"),
                                     QStringLiteral("out"), QStringLiteral("in/x.cmb")});
    QCOMPARE(extract.Code, 1);
    // The reason has to reach the end of extract's message too, and no partial e.txt may be left
    // in "out".
    QVERIFY2(extract.Err.endsWith(reason + ")\n"), extract.Err.constData());
    QCOMPARE(Tree(Path(QStringLiteral("out"))), QStringList());

    // verify says it once, for the archive, not for each entry.
    const TCmbToolRun verify = Run({QStringLiteral("verify"), QStringLiteral("in/x.cmb")});
    QCOMPARE(verify.Code, 1);
    // Exactly one stderr line, although the entry also fails, so verify reports the data file
    // once.
    QCOMPARE(verify.Err.count('\n'), 1);
    QVERIFY2(verify.Err.contains(reason), verify.Err.constData());
}

QTEST_GUILESS_MAIN(TstCmbToolArchiveState)
#include "tst_cmbtoolarchivestate.moc"
