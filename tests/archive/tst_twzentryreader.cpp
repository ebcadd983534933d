/*
 * Tests TwzEntryReader, which reads the bytes of one archive entry out of a data file. The static
 * Read looks an entry up in a loaded TwzCMB index and fills a byte array. An instance opened on a
 * path, offset and size reads the entry's head step by step with ReadHead, and Close ends its hold
 * on the file. The tests cover how much is read under a limit, the reason given for each refusal,
 * the flock the reader holds against an exclusive writer, reading on from bytes already held,
 * stopping between chunks and a data file that shrinks after Open.
 */
#include "cmbfixture.h"
#include "twzcmb.h"
#include "twzentryreader.h"

#include <QTemporaryDir>
#include <QTest>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

using CmbFixture::WriteFile;
using CmbFixture::WriteIndex;
using TwzStatus = TwzEntryReader::TwzStatus;

namespace {

// Whether another descriptor could take an exclusive lock on the file now.
bool WriterCouldLock(const QString &FileName)
{
    // A fresh descriptor is needed because flock locks belong to the open file, so this one
    // competes with any lock the reader holds; closing it drops whatever lock it got.
    const int fd = ::open(QFile::encodeName(FileName).constData(), O_RDONLY | O_CLOEXEC);
    const bool locked = fd >= 0 && ::flock(fd, LOCK_EX | LOCK_NB) == 0;
    if (fd >= 0)
        ::close(fd);
    return locked;
}

} // namespace

class TstTwzEntryReader : public QObject
{
    Q_OBJECT

private slots:
    void init();

    void ReadsTheHead_data();
    void ReadsTheHead();
    void FailsWithAReason_data();
    void FailsWithAReason();
    void RefusedWhileAWriterHoldsTheFile();
    void HoldsASharedLockWhileOpen();
    void ReadsOnFromAHeadAlreadyRead();
    void StopsBetweenChunks();
    void DataFileShrinkingIsAnError();

private:
    std::unique_ptr<QTemporaryDir> FDir;
    QString FData;
};

// Runs before every test function, so each test starts with a new folder whose data.bin holds
// exactly the ten bytes 0 to 9.
void TstTwzEntryReader::init()
{
    FDir = std::make_unique<QTemporaryDir>();
    QVERIFY(FDir->isValid());
    FData = WriteFile(*FDir, QStringLiteral("data.bin"), "0123456789");
}

void TstTwzEntryReader::ReadsTheHead_data()
{
    QTest::addColumn<qint64>("offset");
    QTest::addColumn<qint64>("size");
    QTest::addColumn<qint64>("limit");
    QTest::addColumn<QByteArray>("expected");

    // The expected bytes are the first min(size, limit) bytes of the entry; for example, offset 2,
    // size 5 and limit 2 give "23".
    QTest::newRow("whole entry") << 2LL << 3LL << 100LL << QByteArray("234");
    QTest::newRow("cut at the limit") << 2LL << 5LL << 2LL << QByteArray("23");
    QTest::newRow("limit equal to the size") << 2LL << 5LL << 5LL << QByteArray("23456");
    QTest::newRow("zero limit") << 2LL << 3LL << 0LL << QByteArray();
    // A negative limit reads nothing, the same as a zero limit.
    QTest::newRow("negative limit") << 2LL << 3LL << -4LL << QByteArray();
    QTest::newRow("up to the file's end") << 7LL << 3LL << 10LL << QByteArray("789");
    // An empty entry starting exactly at the file's end (offset 10) is accepted, unlike offset 11
    // in the failure table.
    QTest::newRow("empty entry at the end") << 10LL << 0LL << 10LL << QByteArray();
    QTest::newRow("the whole file") << 0LL << 10LL << 64LL << QByteArray("0123456789");
}

void TstTwzEntryReader::ReadsTheHead()
{
    QFETCH(qint64, offset);
    QFETCH(qint64, size);
    QFETCH(qint64, limit);
    QFETCH(QByteArray, expected);

    TwzCMB archive;
    // Entry 1 is the second one, so these rows also check that Read picks the entry by its
    // position and does not just read the first.
    QVERIFY(archive.LoadIndex(WriteIndex(*FDir, {{"x", 0, 1}, {"e", offset, size}})));
    // Starting from non-empty bytes shows that Read replaces the array's contents rather than
    // appending to them.
    QByteArray bytes("left over");
    const TwzEntryReader::TwzResult read = TwzEntryReader::Read(archive, 1, limit, bytes);
    QVERIFY2(read.Ok(), qPrintable(read.Text()));
    QCOMPARE(bytes, expected);
}

void TstTwzEntryReader::FailsWithAReason_data()
{
    QTest::addColumn<QByteArray>("index");
    QTest::addColumn<int>("entry");
    QTest::addColumn<QString>("reason");

    // Builds an index text with a header naming the data file, then one entry "e" with its offset
    // and size lines.
    auto index = [](qint64 Offset, qint64 Size, const QByteArray &DataName = "data.bin") {
        return CmbFixture::JoinLines({"[BinaryCombineData]", DataName, "", "[e]",
                                      QByteArray::number(Offset), QByteArray::number(Size)});
    };
    const QString beyond = QStringLiteral("the entry lies beyond the end of the data file");
    const QString negative = QStringLiteral("negative offset or size");
    // 8 + 3 = 11 runs one byte past the ten-byte file; offset 11 fails even with size 0.
    QTest::newRow("runs past the end") << index(8, 3) << 0 << beyond;
    QTest::newRow("starts past the end") << index(11, 0) << 0 << beyond;
    // 2147483647 is the largest 32-bit signed value; each row tests one of the two fields at that
    // extreme.
    QTest::newRow("largest offset") << index(2147483647, 1) << 0 << beyond;
    QTest::newRow("largest size") << index(0, 2147483647) << 0 << beyond;
    QTest::newRow("negative offset") << index(-1, 3) << 0 << negative;
    QTest::newRow("negative size") << index(2, -1) << 0 << negative;
    // Only the file name and separator are matched, because the rest of the reason can vary.
    QTest::newRow("missing data file")
        << index(0, 1, "gone.bin") << 0 << QStringLiteral("gone.bin: ");
    QTest::newRow("data file is a folder") << index(0, 1, ".") << 0 << QStringLiteral(": ");
    QTest::newRow("no header names a data file") << CmbFixture::JoinLines({"[e]", "0", "1"}) << 0
                                                 << QStringLiteral("the index names no data file");
    QTest::newRow("no such entry") << index(0, 1) << 1 << QStringLiteral("no entry 1");
    // A negative entry number gets the same "no entry" reason as one past the end.
    QTest::newRow("negative entry") << index(0, 1) << -1 << QStringLiteral("no entry -1");
}

void TstTwzEntryReader::FailsWithAReason()
{
    QFETCH(QByteArray, index);
    QFETCH(int, entry);
    QFETCH(QString, reason);

    TwzCMB archive;
    QVERIFY(archive.LoadIndex(WriteFile(*FDir, QStringLiteral("t.cmb"), index)));
    QByteArray bytes("left over");
    const TwzEntryReader::TwzResult read = TwzEntryReader::Read(archive, entry, 100, bytes);
    QCOMPARE(read.Status, TwzStatus::Failed);
    QVERIFY2(read.Text().contains(reason), qPrintable(read.Text()));
    // A failed read must also empty the array and not leave the old "left over" contents.
    QVERIFY(bytes.isEmpty());
}

void TstTwzEntryReader::RefusedWhileAWriterHoldsTheFile()
{
    TwzCMB archive;
    QVERIFY(archive.LoadIndex(WriteIndex(*FDir, {{"e", 2, 3}})));
    // Stands in for a writer by holding an exclusive lock on a separate descriptor while Read
    // runs.
    const int writer = ::open(QFile::encodeName(FData).constData(), O_RDONLY | O_CLOEXEC);
    QVERIFY(writer >= 0 && ::flock(writer, LOCK_EX | LOCK_NB) == 0);
    QByteArray bytes;
    const TwzEntryReader::TwzResult read = TwzEntryReader::Read(archive, 0, 100, bytes);
    ::close(writer);
    QVERIFY(!read.Ok());
    // The failure names the data file, not the index.
    QCOMPARE(read.Path, FData);
    QVERIFY2(read.Reason.contains(QStringLiteral("locked")), qPrintable(read.Reason));
    // Once the exclusive lock is released, the same read succeeds, so the refusal lasted only
    // while the lock was held.
    QVERIFY(TwzEntryReader::Read(archive, 0, 100, bytes).Ok());
    QCOMPARE(bytes, QByteArray("234"));
}

void TstTwzEntryReader::HoldsASharedLockWhileOpen()
{
    TwzEntryReader reader;
    QVERIFY(reader.Open({FData, 2, 3, {}}).Ok());
    // While the reader is open, no other descriptor can take an exclusive lock.
    QVERIFY(!WriterCouldLock(FData));
    reader.Close();
    QVERIFY(WriterCouldLock(FData));
    {
        TwzEntryReader failed;
        // Bytes 8 to 11 run past the ten-byte file, so Open refuses this range.
        QVERIFY(!failed.Open({FData, 8, 3, {}}).Ok());
    }
    QVERIFY(WriterCouldLock(FData)); // a refused range leaves no lock behind
}

void TstTwzEntryReader::ReadsOnFromAHeadAlreadyRead()
{
    TwzEntryReader reader;
    // The entry covers bytes 1 to 8 of the file, which is "12345678".
    QVERIFY(reader.Open({FData, 1, 8, {}}).Ok());
    QCOMPARE(reader.EntrySize(), 8);
    QByteArray bytes;
    QCOMPARE(reader.ReadHead(3, bytes).Status, TwzStatus::Done);
    QCOMPARE(bytes, QByteArray("123"));
    // After the change, the second ReadHead must keep 'X' rather than reading "1" again, and its
    // limit of 100 is capped at the entry's 8 bytes.
    bytes[0] = 'X'; // kept: what is held is not read again
    QCOMPARE(reader.ReadHead(100, bytes).Status, TwzStatus::Done);
    QCOMPARE(bytes, QByteArray("X2345678"));
    // A smaller limit shortens the held bytes to "X2".
    QCOMPARE(reader.ReadHead(2, bytes).Status, TwzStatus::Done);
    QCOMPARE(bytes, QByteArray("X2"));
}

void TstTwzEntryReader::StopsBetweenChunks()
{
    // Three chunks long, so a stop is possible after the first chunk and again after the second.
    const qint64 size = 3 * TwzEntryReader::ChunkSize;
    const QByteArray content = CmbFixture::Pattern(size);
    const QString big = WriteFile(*FDir, QStringLiteral("big.bin"), content);
    TwzEntryReader reader;
    QVERIFY(reader.Open({big, 0, size, {}}).Ok());
    QByteArray bytes;
    int asked = 0;
    // The callback answers false on its first call and true on every later call, and the result is
    // exactly one chunk.
    const auto read = reader.ReadHead(size, bytes, [&asked] { return ++asked > 1; });
    QCOMPARE(read.Status, TwzStatus::Stopped);
    QCOMPARE(bytes, content.left(TwzEntryReader::ChunkSize));
    // Reading on from the one chunk already held completes the entry with the same bytes as the
    // file.
    QCOMPARE(reader.ReadHead(size, bytes, [] { return false; }).Status, TwzStatus::Done);
    QCOMPARE(bytes, content);
}

void TstTwzEntryReader::DataFileShrinkingIsAnError()
{
    TwzEntryReader reader;
    // The range 2 to 8 is valid when Open checks it; the file is then cut to 4 bytes, so the read
    // runs out at byte 4.
    QVERIFY(reader.Open({FData, 2, 6, {}}).Ok());
    QVERIFY(QFile::resize(FData, 4));
    QByteArray bytes;
    const TwzEntryReader::TwzResult read = reader.ReadHead(6, bytes);
    QCOMPARE(read.Status, TwzStatus::Failed);
    QVERIFY2(read.Reason.contains(QStringLiteral("ended")), qPrintable(read.Reason));
    // The bytes that could still be read before the end are not kept.
    QVERIFY(bytes.isEmpty());
}

QTEST_GUILESS_MAIN(TstTwzEntryReader)
#include "tst_twzentryreader.moc"
