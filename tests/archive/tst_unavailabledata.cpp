#include "cmbfixture.h"
#include "cmbtestfiles.h"
#include "twzcmb.h"
#include "twzentryreader.h"
#include "twzextraction.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

using CmbFixture::WriteFile;
using CmbTestFiles::ReadFile;
using CmbTestFiles::Tree;

// Every way of reading an entry agrees on whether its data file can be
// used: the archive's own extraction, the bounded reader of the preview,
// the extraction job (write-out, cmbtool extract) and its copy to a
// descriptor (cmbtool cat). A data file line that leads out of the index's
// folder counts as no data file; one the data file must open for every
// entry, an empty one too.
class TstUnavailableData : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void AllReadersAgree_data();
    void AllReadersAgree();
    void FailedEntriesLeaveNothing_data();
    void FailedEntriesLeaveNothing();

private:
    std::unique_ptr<QTemporaryDir> FDir;
};

void TstUnavailableData::init()
{
    FDir = std::make_unique<QTemporaryDir>();
    QVERIFY(FDir->isValid());
    // The index lies in "in". Readable files wherever a line could lead.
    QVERIFY(QDir(FDir->path()).mkpath(QStringLiteral("in/sub")));
    QVERIFY(QDir(FDir->path()).mkpath(QStringLiteral("elsewhere")));
    WriteFile(*FDir, QStringLiteral("secret.bin"), "SECRET");
    WriteFile(*FDir, QStringLiteral("in/d.bin"), "data");
    WriteFile(*FDir, QStringLiteral("in/sub/d.bin"), "data");
    WriteFile(*FDir, QStringLiteral("elsewhere/real.bin"), "data");
    // The user's own link to a data file kept elsewhere.
    QVERIFY(QFile::link(FDir->filePath(QStringLiteral("elsewhere/real.bin")),
                        FDir->filePath(QStringLiteral("in/link.bin"))));
    QCOMPARE(::mkfifo(QFile::encodeName(FDir->filePath(QStringLiteral("in/fifo.bin"))), 0600), 0);
}

void TstUnavailableData::AllReadersAgree_data()
{
    QTest::addColumn<QByteArray>("line");
    QTest::addColumn<int>("size");       // of the entry at offset 0
    QTest::addColumn<QString>("reason"); // empty: readable
    const QString out = QStringLiteral("leads out of the index's folder");
    QTest::newRow("beside") << QByteArray("d.bin") << 4 << QString();
    QTest::newRow("in a sub-folder") << QByteArray("sub\\d.bin") << 4 << QString();
    QTest::newRow("in a sub-folder, slash") << QByteArray("sub/d.bin") << 4 << QString();
    QTest::newRow("down and back") << QByteArray("sub\\..\\d.bin") << 4 << QString();
    QTest::newRow("the user's link") << QByteArray("link.bin") << 4 << QString();
    QTest::newRow("empty entry") << QByteArray("d.bin") << 0 << QString();
    QTest::newRow("parent") << QByteArray("..\\secret.bin") << 4 << out;
    QTest::newRow("parent, slash") << QByteArray("../secret.bin") << 4 << out;
    QTest::newRow("down and further back") << QByteArray("sub\\..\\..\\secret.bin") << 4 << out;
    QTest::newRow("far up") << QByteArray("..\\..\\..\\..\\..\\..\\..\\etc\\passwd") << 4 << out;
    QTest::newRow("from the root") << QByteArray("/etc/passwd") << 4 << out;
    QTest::newRow("from a drive") << QByteArray("C:\\secret.bin") << 4 << out;
    QTest::newRow("empty entry, line leads out") << QByteArray("..\\secret.bin") << 0 << out;
    QTest::newRow("missing") << QByteArray("none.bin") << 4
                             << QString::fromLocal8Bit(strerror(ENOENT));
    QTest::newRow("empty entry, data file missing")
        << QByteArray("none.bin") << 0 << QString::fromLocal8Bit(strerror(ENOENT));
    QTest::newRow("FIFO") << QByteArray("fifo.bin") << 4 << QStringLiteral("not a regular file");
    QTest::newRow("empty entry, FIFO")
        << QByteArray("fifo.bin") << 0 << QStringLiteral("not a regular file");
}

void TstUnavailableData::AllReadersAgree()
{
    QFETCH(QByteArray, line);
    QFETCH(int, size);
    QFETCH(QString, reason);
    const bool readable = reason.isEmpty();
    const QByteArray expected = QByteArray("data").first(size);
    const QString index = WriteFile(*FDir, QStringLiteral("in/x.cmb"),
                                    "[BinaryCombineData]\r\n" + line + "\r\n[e.txt]\r\n0\r\n" +
                                        QByteArray::number(size) + "\r\n");
    TwzCMB archive;
    QVERIFY(archive.LoadIndex(index));
    const auto hasReason = [&](const QString &Got) {
        if (!Got.contains(reason))
            qWarning("reason: %s", qPrintable(Got));
        return Got.contains(reason);
    };

    // The archive itself (the window's open-with copy).
    QBuffer buffer;
    QVERIFY(buffer.open(QIODevice::ReadWrite));
    const TwzEntryResult item = archive.CopyItem(buffer, QStringLiteral("e.txt"));
    QCOMPARE(item.Ok(), readable);
    QCOMPARE(buffer.data(), readable ? expected : QByteArray());
    QVERIFY(readable || hasReason(item.Reason));
    QString why;

    // The bounded reader (the preview).
    QByteArray head;
    const TwzEntryReader::TwzResult read = TwzEntryReader::Read(archive, 0, 100, head);
    QCOMPARE(read.Ok(), readable);
    QCOMPARE(head, readable ? expected : QByteArray());
    QVERIFY(readable || hasReason(read.Text()));

    // The extraction job (write-out, cmbtool extract).
    QVERIFY(QDir(FDir->path()).mkdir(QStringLiteral("out")));
    TwzExtraction job(archive);
    job.Open(FDir->filePath(QStringLiteral("out")));
    job.AddAllEntries();
    QList<TwzExtraction::TwzResult> results;
    job.Run([&](const TwzExtraction::TwzResult &Result) { results.append(Result); });
    QCOMPARE(results.size(), 1);
    QCOMPARE(results[0].Ok(), readable);
    QVERIFY(readable || hasReason(results[0].Reason));
    QCOMPARE(Tree(FDir->filePath(QStringLiteral("out"))),
             readable ? QStringList{QStringLiteral("e.txt")} : QStringList());
    if (readable)
        QCOMPARE(ReadFile(FDir->filePath(QStringLiteral("out/e.txt"))), expected);

    // Its copy to a descriptor (cmbtool cat), by name.
    const QString copy = FDir->filePath(QStringLiteral("copy"));
    const int fd = ::open(QFile::encodeName(copy).constData(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    QVERIFY(fd >= 0);
    TwzExtraction cat(archive);
    const TwzExtraction::TwzResult copied = cat.CopyTo(fd, QStringLiteral("e.txt"));
    ::close(fd);
    QCOMPARE(copied.Status, readable ? TwzExtraction::TwzStatus::Written
                                     : TwzExtraction::TwzStatus::EntryUnreadable);
    QVERIFY(readable || hasReason(copied.Reason));
    QCOMPARE(ReadFile(copy), readable ? expected : QByteArray());
}

// An entry that fails leaves no folder of its own behind: what can be known
// to fail is refused before its folders are made.
void TstUnavailableData::FailedEntriesLeaveNothing_data()
{
    QTest::addColumn<QByteArray>("line");
    QTest::addColumn<QByteArray>("name");
    QTest::addColumn<int>("offset");
    QTest::addColumn<int>("size");
    QTest::addColumn<QStringList>("tree"); // left in the destination
    QTest::newRow("folder name holding bytes")
        << QByteArray("d.bin") << QByteArray("dir\\sub\\") << 0 << 3 << QStringList();
    QTest::newRow("folder name holding bytes, slash")
        << QByteArray("d.bin") << QByteArray("dir/") << 0 << 3 << QStringList();
    QTest::newRow("beyond the end")
        << QByteArray("d.bin") << QByteArray("a\\b\\far.txt") << 3 << 9 << QStringList();
    QTest::newRow("negative size")
        << QByteArray("d.bin") << QByteArray("a\\b\\neg.txt") << 0 << -1 << QStringList();
    QTest::newRow("data file missing")
        << QByteArray("none.bin") << QByteArray("a\\b\\c.txt") << 0 << 0 << QStringList();
    QTest::newRow("folder entry, data file missing")
        << QByteArray("none.bin") << QByteArray("a\\b\\") << 0 << 0 << QStringList();
    // What is fine makes its folders, of course.
    QTest::newRow("empty folder entry") << QByteArray("d.bin") << QByteArray("a\\b\\") << 0 << 0
                                        << QStringList{QStringLiteral("a"), QStringLiteral("a/b")};
}

void TstUnavailableData::FailedEntriesLeaveNothing()
{
    QFETCH(QByteArray, line);
    QFETCH(QByteArray, name);
    QFETCH(int, offset);
    QFETCH(int, size);
    QFETCH(QStringList, tree);
    const QString index =
        WriteFile(*FDir, QStringLiteral("in/x.cmb"),
                  "[BinaryCombineData]\r\n" + line + "\r\n[" + name + "]\r\n" +
                      QByteArray::number(offset) + "\r\n" + QByteArray::number(size) + "\r\n");
    TwzCMB archive;
    QVERIFY(archive.LoadIndex(index));
    QVERIFY(QDir(FDir->path()).mkdir(QStringLiteral("out")));
    TwzExtraction job(archive);
    job.Open(FDir->filePath(QStringLiteral("out")));
    job.AddAllEntries();
    QList<TwzExtraction::TwzResult> results;
    job.Run([&](const TwzExtraction::TwzResult &Result) { results.append(Result); });
    QCOMPARE(results.size(), 1);
    QCOMPARE(results[0].Ok(), !tree.isEmpty());
    QCOMPARE(Tree(FDir->filePath(QStringLiteral("out"))), tree);
}

QTEST_GUILESS_MAIN(TstUnavailableData)
#include "tst_unavailabledata.moc"
