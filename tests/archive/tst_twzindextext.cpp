// Reading an index file: only up to its first NUL, with a clear error (file
// name, system reason) when it cannot be read, and a clear error rather than
// an abort when its text does not fit in memory.
#include "cmbfixture.h"
#include "twzcmb.h"
#include "twzindextext.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

class TstTwzIndexText : public QObject
{
    Q_OBJECT

private slots:
    void StopsAtFirstNul_data();
    void StopsAtFirstNul();
    void CannotOpen_data();
    void CannotOpen();
    void OutOfMemoryIsAnError();
    void LongLinePastAPartsEnd();
};

void TstTwzIndexText::StopsAtFirstNul_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<qint64>("fileSize"); // the rest is zeros, as a hole
    QTest::addColumn<qint64>("mostHeld"); // bytes the reader may hold

    const QByteArray small = "[BinaryCombineData]\r\nd.bin\r\n\r\n[a]\r\n1\r\n2\r\n";
    QTest::newRow("2 GiB sparse after 50 bytes") << small << (qint64(2) << 30) << qint64(1 << 20);
    QTest::newRow("NUL first") << QByteArray() << qint64(1 << 20) << qint64(1 << 20);
    QTest::newRow("no NUL") << small << qint64(small.size()) << qint64(1 << 20);
    const QByteArray big = QByteArray("[x]\n1\n2\n").repeated(3 << 17); // 3 MiB
    QTest::newRow("3 MiB, then 1 GiB of zeros") << big << (qint64(1) << 30) << qint64(8 << 20);
}

void TstTwzIndexText::StopsAtFirstNul()
{
    QFETCH(QByteArray, text);
    QFETCH(qint64, fileSize);
    QFETCH(qint64, mostHeld);
    QTemporaryDir dir;
    QFile file(dir.filePath(QStringLiteral("x.cmb")));
    QVERIFY(file.open(QIODevice::WriteOnly));
    QCOMPARE(file.write(text), text.size());
    QVERIFY(file.resize(fileSize));
    file.close();

    TwzIndexText read;
    QVERIFY(read.Open(file.fileName()));
    QByteArray seen;
    for (;;) {
        QCOMPARE(read.WindowStart(), qint64(seen.size()));
        seen += read.Window().toByteArray();
        if (read.AtEnd())
            break;
        read.Advance(read.Window().size());
    }
    QCOMPARE(seen.size(), text.size());
    QVERIFY(seen == text);
    QVERIFY2(read.Capacity() <= mostHeld, qPrintable(QString::number(read.Capacity())));
}

void TstTwzIndexText::CannotOpen_data()
{
    QTest::addColumn<QString>("name"); // below a fresh folder
    QTest::addColumn<bool>("exists");
    QTest::addColumn<QString>("reason"); // empty: not an error
    QTest::newRow("missing") << QStringLiteral("none.cmb") << false << QString();
    QTest::newRow("missing folder") << QStringLiteral("none/x.cmb") << false << QString();
    QTest::newRow("through a file") << QStringLiteral("file.cmb/x.cmb") << false << QString();
    QTest::newRow("folder") << QStringLiteral("folder.cmb") << true
                            << QStringLiteral("通常のファイルではありません: フォルダです");
    QTest::newRow("FIFO") << QStringLiteral("fifo.cmb") << true
                          << QStringLiteral("通常のファイルではありません: 名前付きパイプです");
    QTest::newRow("device") << QStringLiteral("device.cmb") << true
                            << QStringLiteral("通常のファイルではありません: デバイスです");
}

void TstTwzIndexText::CannotOpen()
{
    QFETCH(QString, name);
    QFETCH(bool, exists);
    QFETCH(QString, reason);
    QTemporaryDir dir;
    QFile file(dir.filePath(QStringLiteral("file.cmb")));
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.close();
    QVERIFY(QDir(dir.path()).mkdir(QStringLiteral("folder.cmb")));
    QCOMPARE(::mkfifo(QFile::encodeName(dir.filePath(QStringLiteral("fifo.cmb"))), 0600), 0);
    QVERIFY(QFile::link(QStringLiteral("/dev/null"), dir.filePath(QStringLiteral("device.cmb"))));

    const QString path = dir.filePath(name);
    TwzCMB archive;
    if (!exists) {
        QVERIFY(!archive.LoadIndex(path));
        return;
    }
    try {
        archive.LoadIndex(path);
        QFAIL("no error");
    } catch (const TwzFileOpenError &e) {
        QCOMPARE(e.Message(), QStringLiteral("ファイル %1 は開けません").arg(path));
        QCOMPARE(e.FileName(), path);
        QCOMPARE(e.Reason(), reason);
    }
}

// In a child process whose address space is capped just above what it
// uses, loading an index of 64 MiB must end in TwzOutOfMemoryError naming
// the file, not in an abort.
void TstTwzIndexText::OutOfMemoryIsAnError()
{
#if defined(__SANITIZE_ADDRESS__)
    QSKIP("the address sanitizer reserves more address space than any cap");
#endif
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("big.cmb"));
    {
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        const QByteArray block = QByteArray("[entry.txt]\n1\n2\n").repeated(1 << 16);
        for (int i = 0; i < 64; ++i)
            QCOMPARE(file.write(block), block.size());
    }
    QFile status(QStringLiteral("/proc/self/status"));
    QVERIFY(status.open(QIODevice::ReadOnly));
    qint64 used = 0;
    for (const QByteArray &line : status.readAll().split('\n')) {
        if (line.startsWith("VmSize:"))
            used = line.mid(7).trimmed().split(' ').first().toLongLong() * 1024;
    }
    QVERIFY(used > 0);

    const pid_t child = ::fork();
    QVERIFY(child >= 0);
    if (child == 0) {
        const rlimit cap{rlim_t(used + (24 << 20)), rlim_t(used + (24 << 20))};
        ::setrlimit(RLIMIT_AS, &cap);
        int code = 3;
        try {
            TwzCMB archive;
            archive.LoadIndex(path);
            code = 1; // it fitted after all: the cap is too loose
        } catch (const TwzOutOfMemoryError &e) {
            code =
                e.Message() == QStringLiteral("メモリが足りません") && e.FileName() == path ? 0 : 2;
        } catch (...) {
            code = 4;
        }
        ::_exit(code);
    }
    int wstatus = 0;
    QCOMPARE(::waitpid(child, &wstatus, 0), child);
    QVERIFY2(WIFEXITED(wstatus), "the child was killed by a signal");
    QCOMPARE(WEXITSTATUS(wstatus), 0);
}

// A reader of a part reads a few lines past the part's end, and a line
// longer than that in steps that grow as the window does: asked for more
// while the line is not whole, it holds it after a few dozen asks, not one
// ask per 4 KiB (which made a walk rescan the line every time).
void TstTwzIndexText::LongLinePastAPartsEnd()
{
    const QByteArray head = "[a.txt]\n";
    const QByteArray text = head + QByteArray(8 << 20, ' ') + "1\n2\n";
    TwzIndexText whole(text, 1 << 16);
    const std::unique_ptr<TwzIndexText> part = whole.ReaderAt(0, head.size());
    QVERIFY(part->Window().size() < (1 << 16)); // only a few lines past the end
    int asks = 0;
    while (!part->AtEnd() && !part->Window().contains("1\n")) {
        part->Advance(0);
        ++asks;
    }
    QVERIFY2(asks <= 64, qPrintable(QString::number(asks)));
    QVERIFY(part->Window().startsWith(head));
}

QTEST_GUILESS_MAIN(TstTwzIndexText)
#include "tst_twzindextext.moc"
