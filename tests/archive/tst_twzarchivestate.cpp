/*
 * Checks TwzArchiveState::Of, which looks at a loaded TwzCMB as a whole and reports one TwzProblem
 * together with two texts: Message for the window, and ToolMessage, which is prefixed with the
 * path at fault. Each Problems row writes an index to in/x.cmb and places a chosen thing at
 * in/d.bin inside a temporary folder. The row then loads the index and compares the problem,
 * IsFine, Message and the path-substituted ToolMessage. The fixture's startup function picks the
 * system language when the application is built, and initTestCase runs later, so Japanese is in
 * force for every slot. UnreadableDataFile covers a data file that exists but may not be read.
 */
#include "cmbfixture.h"
#include "cmbnoaccess.h"
#include "twzarchivestate.h"
#include "twzcmb.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <sys/stat.h>

using namespace CmbFixture;
using TwzProblem = TwzArchiveState::TwzProblem;

namespace {

// Header names d.bin relative to the index's own folder. OneEntry is e.txt at offset 0 with size
// 4, exactly the length of the "data" file the rows write.
const QByteArray Header = "[BinaryCombineData]\r\nd.bin\r\n";
const QByteArray OneEntry = "[e.txt]\r\n0\r\n4\r\n";

} // namespace

// What the archive as a whole says once it is loaded, for the window's
// notice and cmbtool's verify.
class TstTwzArchiveState : public QObject
{
    Q_OBJECT

private slots:
    // The window's notices in Japanese; the system's reasons stay those of
    // the C locale, as the rows spell them.
    void initTestCase() { TwzTranslations::Use(QStringLiteral("ja"), {}); }

    void Problems_data();
    void Problems();
    void UnreadableDataFile();
};

void TstTwzArchiveState::Problems_data()
{
    QTest::addColumn<QByteArray>("index");
    // What stands at in/d.bin: "file", "-" (nothing), "fifo", "folder",
    // "device" (a link to /dev/null), "short" (3 bytes).
    QTest::addColumn<QString>("data");
    QTest::addColumn<TwzProblem>("problem");
    QTest::addColumn<QString>("message");
    QTest::addColumn<QString>("tool"); // "INDEX" and "DATA" stand for the paths

    const QString file = QStringLiteral("file");
    QTest::newRow("fine") << Header + OneEntry << file << TwzProblem::None << QString()
                          << QString();
    // An index with no entries needs no data file, so its absence is not a problem.
    QTest::newRow("header alone, no data file")
        << Header << QStringLiteral("-") << TwzProblem::None << QString() << QString();
    QTest::newRow("empty file") << QByteArray() << file << TwzProblem::NotAnIndex
                                << QStringLiteral("x.cmb は cmb インデックスではありません")
                                << QStringLiteral("INDEX: cmb インデックスではありません");
    // The explicit length 10 keeps the two trailing NUL bytes of this binary header.
    QTest::newRow("binary") << QByteArray("\x89PNG\r\n\x1a\n\0\0", 10) << file
                            << TwzProblem::NotAnIndex
                            << QStringLiteral("x.cmb は cmb インデックスではありません")
                            << QStringLiteral("INDEX: cmb インデックスではありません");
    // Entries with no [BinaryCombineData] section leave the archive without a data file name.
    QTest::newRow("no header") << OneEntry << file << TwzProblem::NoDataFile
                               << QStringLiteral("データファイルの指定がありません")
                               << QStringLiteral("INDEX: データファイルの指定がありません");
    QTest::newRow("data file missing")
        << Header + OneEntry << QStringLiteral("-") << TwzProblem::DataFileMissing
        << QStringLiteral("データファイル d.bin がありません")
        << QStringLiteral("DATA: No such file or directory");
    // The backslash in the data line shows as '/' in the window text. The tool text is built from
    // INDEX/.., which Problems rewrites to the in folder, giving dir/in/sub/d.bin; in/sub exists
    // but holds no d.bin.
    QTest::newRow("data file missing in a sub-folder")
        << "[BinaryCombineData]\r\nsub\\d.bin\r\n" + OneEntry << file << TwzProblem::DataFileMissing
        << QStringLiteral("データファイル sub/d.bin がありません")
        << QStringLiteral("INDEX/../sub/d.bin: No such file or directory");
    QTest::newRow("data file a FIFO")
        << Header + OneEntry << QStringLiteral("fifo") << TwzProblem::DataFileUnusable
        << QStringLiteral("データファイル d.bin は開けません (通常のファイルではありません: "
                          "名前付きパイプです)")
        << QStringLiteral("DATA: 通常のファイルではありません: 名前付きパイプです");
    QTest::newRow("data file a folder")
        << Header + OneEntry << QStringLiteral("folder") << TwzProblem::DataFileUnusable
        << QStringLiteral(
               "データファイル d.bin は開けません (通常のファイルではありません: フォルダです)")
        << QStringLiteral("DATA: 通常のファイルではありません: フォルダです");
    QTest::newRow("data file a device")
        << Header + OneEntry << QStringLiteral("device") << TwzProblem::DataFileUnusable
        << QStringLiteral(
               "データファイル d.bin は開けません (通常のファイルではありません: デバイスです)")
        << QStringLiteral("DATA: 通常のファイルではありません: デバイスです");
    // The path ..\d.bin would reach the d.bin that Problems writes beside the in folder; it still
    // counts as unusable because it leaves the index's folder.
    QTest::newRow("data file line leads out")
        << "[BinaryCombineData]\r\n..\\d.bin\r\n" + OneEntry << file << TwzProblem::DataFileUnusable
        << QStringLiteral(
               "データファイル ..\\d.bin は開けません (インデックスのフォルダの外を指しています)")
        << QStringLiteral(
               "INDEX: データファイルの行 '..\\d.bin' はインデックスのフォルダの外を指しています");
    // The data file here is "dat", 3 bytes long. e.txt (0 + 4) and g.txt (offset -1) fall outside
    // it, while f.txt (1 + 2 = 3) and the empty h.txt fit, which gives the count of 2.
    QTest::newRow("entries outside")
        << Header + OneEntry + "[f.txt]\r\n1\r\n2\r\n[g.txt]\r\n-1\r\n1\r\n[h.txt]\r\n0\r\n0\r\n"
        << QStringLiteral("short") << TwzProblem::EntriesOutside
        << QStringLiteral("2 件のエントリがデータファイルの外を指しています")
        << QStringLiteral("INDEX: 2 件のエントリがデータファイルの外を指しています");
}

void TstTwzArchiveState::Problems()
{
    QFETCH(QByteArray, index);
    QFETCH(QString, data);
    QFETCH(TwzProblem, problem);
    QFETCH(QString, message);
    QFETCH(QString, tool);

    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    // mkpath makes both in and in/sub; sub stays empty for the sub-folder row.
    QVERIFY(QDir(dir.path()).mkpath(QStringLiteral("in/sub")));
    // A file where a line leading out would find one.
    WriteFile(dir, QStringLiteral("d.bin"), "outside");
    const QString dataPath = dir.filePath(QStringLiteral("in/d.bin"));
    const QByteArray dataBytes = QFile::encodeName(dataPath);
    // A data value of "-" matches no branch, so nothing is created at in/d.bin.
    if (data == QLatin1String("file"))
        WriteFile(dir, QStringLiteral("in/d.bin"), "data");
    else if (data == QLatin1String("short"))
        WriteFile(dir, QStringLiteral("in/d.bin"), "dat");
    else if (data == QLatin1String("fifo"))
        QCOMPARE(::mkfifo(dataBytes.constData(), 0600), 0);
    else if (data == QLatin1String("folder"))
        QVERIFY(QDir(dir.path()).mkdir(QStringLiteral("in/d.bin")));
    else if (data == QLatin1String("device"))
        QVERIFY(QFile::link(QStringLiteral("/dev/null"), dataPath));
    const QString indexPath = WriteFile(dir, QStringLiteral("in/x.cmb"), index);

    TwzCMB archive;
    QVERIFY(archive.LoadIndex(indexPath));
    const TwzArchiveState state = TwzArchiveState::Of(archive);
    QCOMPARE(state.Problem(), problem);
    QCOMPARE(state.IsFine(), problem == TwzProblem::None);
    QCOMPARE(state.Message(), message);
    // INDEX and DATA become the real paths, then "index path/.." is collapsed to the in folder.
    // The order matters: INDEX must be replaced before its "/.." form can be matched.
    tool.replace(QLatin1String("INDEX"), indexPath);
    tool.replace(QLatin1String("DATA"), dataPath);
    tool.replace(indexPath + QLatin1String("/.."), dir.filePath(QStringLiteral("in")));
    QCOMPARE(state.ToolMessage(), tool);
}

// A data file that is there but cannot be read is not "missing".
void TstTwzArchiveState::UnreadableDataFile()
{
    // The data file is set to mode 000 after it is written. The index is loaded before the
    // override object exists, so only Of runs without the right to read every file, and the row is
    // skipped when that right cannot be dropped.
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString data = WriteFile(dir, QStringLiteral("d.bin"), "data");
    QVERIFY(QFile::setPermissions(data, QFileDevice::Permissions()));
    TwzCMB archive;
    QVERIFY(archive.LoadIndex(WriteFile(dir, QStringLiteral("x.cmb"), Header + OneEntry)));
    const CmbNoAccess::TWithoutAccessOverride noAccess;
    if (!noAccess.Active())
        QSKIP("cannot give up the right to read every file");
    const TwzArchiveState state = TwzArchiveState::Of(archive);
    QCOMPARE(state.Problem(), TwzProblem::DataFileUnusable);
    // Reason is the bare system text for EACCES, and Message wraps that same text in the window's
    // notice.
    QCOMPARE(state.Reason(), QString::fromLocal8Bit(strerror(EACCES)));
    QCOMPARE(state.Message(), QStringLiteral("データファイル d.bin は開けません (%1)")
                                  .arg(QString::fromLocal8Bit(strerror(EACCES))));
}

QTEST_GUILESS_MAIN(TstTwzArchiveState)
#include "tst_twzarchivestate.moc"
