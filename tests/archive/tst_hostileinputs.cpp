// Archives made by someone else: indexes and data files that are huge,
// garbage, special files or that change under the reader. Each must give a
// clear result, never a hang, a crash or a lost file.
#include "cmbfixture.h"

#include "twzcmb.h"
#include "twzextraction.h"

#include <QBuffer>
#include <QDir>
#include <QTemporaryDir>
#include <QTest>

#include <cstring>
#include <functional>
#include <random>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

using namespace CmbFixture;

namespace {

// Calls Hook once, when the first chunk arrives, then keeps what it is given.
class THookedDevice : public QIODevice
{
public:
    // The device opens itself write-only at once, so the reader can write to it without the test
    // opening it; the hook is moved in and kept until the first write.
    explicit THookedDevice(std::function<void()> Hook) : FHook(std::move(Hook))
    {
        open(QIODevice::WriteOnly);
    }
    QByteArray Bytes;

protected:
    // Reading is refused with -1, because the device is only a sink for what the reader copies
    // out.
    qint64 readData(char *, qint64) override { return -1; }
    // The hook runs before the first chunk is stored, so whatever it changes happens after the
    // reader has started and before any later chunk is read. Clearing FHook makes it fire only
    // once. Returning Length counts every chunk as fully written.
    qint64 writeData(const char *Data, qint64 Length) override
    {
        if (FHook) {
            FHook();
            FHook = nullptr;
        }
        Bytes.append(Data, Length);
        return Length;
    }

private:
    // Empty after the first write, which is how writeData knows the hook has already run.
    std::function<void()> FHook;
};

// The fixed seed 7 gives the same bytes on every run, so a failing row repeats exactly; the cast
// keeps only the low eight bits of each 32-bit draw.
QByteArray Garbage(qsizetype Size)
{
    std::mt19937 random(7);
    QByteArray bytes(Size, Qt::Uninitialized);
    for (char &c : bytes)
        c = static_cast<char>(random());
    return bytes;
}

} // namespace

class TstHostileInputs : public QObject
{
    Q_OBJECT

private slots:
    void HostileIndex_data();
    void HostileIndex();
    void SpecialDataFile_data();
    void SpecialDataFile();
    void DataFileChangesWhileRead_data();
    void DataFileChangesWhileRead();
    void ReadOnlyFileAtFinalNameIsReplaced();
    void ReadAheadServesAnyOrder_data();
    void ReadAheadServesAnyOrder();
};

// The entries column holds the count expected after a successful load. The value -1 requires
// LoadIndex to raise TwzConvertError, and -2 accepts either outcome and checks only that a raise
// leaves nothing loaded. Sizes written as N << 20 are N MiB, so 50 << 20 is 52428800 bytes.
void TstHostileInputs::HostileIndex_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<int>("entries"); // -1: the load raises a conversion error

    QTest::newRow("empty") << QByteArray() << 0;
    QTest::newRow("50 MB in one line") << QByteArray(50 << 20, 'a') << 0;
    QTest::newRow("50 MB of brackets") << QByteArray(50 << 20, '[') << 0;
    // Twenty MiB of spaces sit in front of a single well-formed section, [a] at offset 1 with size
    // 2, which must still be found as exactly one entry.
    QTest::newRow("blanks before one section") << QByteArray(20 << 20, ' ') + "[a]\n1\n2\n" << 1;
    // A hundred thousand section headers with no offset or size lines after them must raise a
    // conversion error rather than load empty entries.
    QTest::newRow("sections with no numbers") << QByteArray("[a]\n").repeated(100000) << -1;
    QTest::newRow("only line breaks") << QByteArray("\r\n\n\r").repeated(1 << 20) << 0;
    QTest::newRow("binary garbage") << Garbage(4 << 20) << -2; // -2: either outcome
    // The explicit length 10 keeps the leading NUL, which the plain C-string constructor would
    // stop at; zero entries means nothing after the NUL is taken as an entry.
    QTest::newRow("NUL first, entries after") << QByteArray("\0[a]\n1\n2\n", 10) << 0;
}

// The load sits inside try so that a TwzConvertError is recorded rather than ending the row; a
// load that returns false without raising fails at the QVERIFY.
void TstHostileInputs::HostileIndex()
{
    QFETCH(QByteArray, bytes);
    QFETCH(int, entries);
    QTemporaryDir dir;
    const QString index = WriteFile(dir, QStringLiteral("x.cmb"), bytes);

    TwzCMB archive;
    bool raised = false;
    try {
        QVERIFY(archive.LoadIndex(index));
    } catch (const TwzConvertError &) {
        raised = true;
    }
    // Rows marked -2 skip both checks and are held only to the all-or-nothing rule below.
    if (entries == -1)
        QVERIFY(raised);
    else if (entries >= 0)
        QCOMPARE(archive.Items().size(), qsizetype(entries));
    // The archive was fresh before the load, so after a raise it must still have no entries.
    if (raised)
        QVERIFY(archive.Items().isEmpty()); // nothing half-loaded
}

void TstHostileInputs::SpecialDataFile_data()
{
    QTest::addColumn<QString>("kind");
    QTest::newRow("/dev/zero") << QStringLiteral("/dev/zero");
    QTest::newRow("/dev/null") << QStringLiteral("/dev/null");
    QTest::newRow("socket") << QStringLiteral("socket");
    QTest::newRow("dangling link") << QStringLiteral("dangling");
}

// The data file is replaced by a link to a device, a bound Unix socket, or a link to a name that
// does not exist. The index itself loads, but copying the entry must report EntryUnreadable with a
// reason and write nothing.
void TstHostileInputs::SpecialDataFile()
{
    QFETCH(QString, kind);
    QTemporaryDir dir;
    // Only the index is written, so the data.bin path is free for the special file each row puts
    // there.
    const QString index = WriteIndex(dir, {{"a.txt", 0, 16}});
    const QString data = dir.filePath(QStringLiteral("data.bin"));
    int listener = -1;
    if (kind == QLatin1String("socket")) {
        // Binding a Unix stream socket to the data path creates a socket file under that name.
        listener = ::socket(AF_UNIX, SOCK_STREAM, 0);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        const QByteArray path = QFile::encodeName(data);
        // sun_path has a fixed size, and the name must leave room for the terminating NUL that
        // address{} already zeroed, hence >= rather than >.
        if (path.size() >= qsizetype(sizeof address.sun_path))
            QSKIP("temporary path too long for a socket");
        std::memcpy(address.sun_path, path.constData(), path.size());
        QCOMPARE(::bind(listener, reinterpret_cast<sockaddr *>(&address), sizeof address), 0);
    } else if (kind == QLatin1String("dangling")) {
        // The link points at "gone", which is never created, so the data name resolves to nothing.
        QVERIFY(QFile::link(dir.filePath(QStringLiteral("gone")), data));
    } else {
        // In the remaining rows kind is itself a device path, such as /dev/zero, linked in as the
        // data file.
        QVERIFY(QFile::link(kind, data));
    }

    TwzCMB archive;
    QVERIFY(archive.LoadIndex(index));
    QBuffer out;
    out.open(QIODevice::WriteOnly);
    const TwzEntryResult copied = archive.CopyItem(out, QStringLiteral("a.txt"));
    QCOMPARE(copied.Status, TwzEntryStatus::EntryUnreadable);
    QVERIFY(!copied.Reason.isEmpty());
    QVERIFY(out.data().isEmpty());

    // Written out, the entry fails the same way and leaves nothing.
    QTemporaryDir folder;
    // The same entry is then sent through TwzExtraction into a fresh folder: AddAllEntries queues
    // the single entry and Run calls the callback once per result.
    TwzExtraction job(archive);
    job.Open(folder.path());
    job.AddAllEntries();
    QList<TwzExtraction::TwzResult> results;
    job.Run([&](const TwzExtraction::TwzResult &Result) { results << Result; });
    QCOMPARE(results.size(), 1);
    QCOMPARE(results[0].Status, TwzEntryStatus::EntryUnreadable);
    QVERIFY(!results[0].Reason.isEmpty());
    // The flags count hidden and system entries too, so no partial or temporary file may be left
    // in the folder.
    QVERIFY(QDir(folder.path())
                .isEmpty(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot));
    // The listening descriptor is closed here; the socket file goes away with the temporary
    // folder.
    if (listener >= 0)
        ::close(listener);
}

// The data file is cut or grown to newSize from inside the first write. A file that grows keeps
// the entry's 3 MiB intact, so only that row may succeed.
void TstHostileInputs::DataFileChangesWhileRead_data()
{
    QTest::addColumn<qint64>("newSize"); // the data file's size after the first chunk
    QTest::addColumn<bool>("readable");
    const qint64 size = 3 << 20;
    QTest::newRow("truncated to nothing") << qint64(0) << false;
    QTest::newRow("cut inside the entry") << size / 2 << false;
    QTest::newRow("grows") << size * 2 << true;
}

void TstHostileInputs::DataFileChangesWhileRead()
{
    QFETCH(qint64, newSize);
    QFETCH(bool, readable);
    QTemporaryDir dir;
    // The value must match the one in the _data function, so that half and double in the rows are
    // relative to the real entry size.
    const qint64 size = 3 << 20; // several chunks
    const QByteArray bytes = Pattern(size);
    WriteFile(dir, QStringLiteral("data.bin"), bytes);
    const QString index = WriteIndex(dir, {{"big.bin", 0, size}});
    TwzCMB archive;
    QVERIFY(archive.LoadIndex(index));

    const QString data = dir.filePath(QStringLiteral("data.bin"));
    // The hook calls truncate(2) on data.bin when the first chunk arrives, which is while CopyItem
    // is still between reads of the same entry.
    THookedDevice out(
        [&] { QCOMPARE(::truncate(QFile::encodeName(data).constData(), newSize), 0); });
    const TwzEntryResult result = archive.CopyItem(out, QStringLiteral("big.bin"));
    // After a cut to 0 or to 1.5 MiB the reader meets the end of file early and must fail with a
    // reason. After growth, the original bytes must come through whole.
    QCOMPARE(result.Ok(), readable);
    if (readable)
        QCOMPARE(out.Bytes, bytes);
    else
        QVERIFY2(!result.Reason.isEmpty(), "a short read must say why");
}

// An older a.txt holding "old" already stands in the output folder and may only be read by its
// owner. Extraction must still succeed and leave exactly the nine new bytes in it.
void TstHostileInputs::ReadOnlyFileAtFinalNameIsReplaced()
{
    // Like tar and cp: the user asked for the entry to be written there.
    QTemporaryDir dir;
    WriteFile(dir, QStringLiteral("data.bin"), "new bytes");
    const QString index = WriteIndex(dir, {{"a.txt", 0, 9}});
    QTemporaryDir out;
    const QString target = WriteFile(out, QStringLiteral("a.txt"), "old");
    // Only the owner-read bit is set, so nobody has write permission on the existing file.
    QVERIFY(QFile::setPermissions(target, QFile::ReadOwner));

    TwzCMB archive;
    QVERIFY(archive.LoadIndex(index));
    TwzExtraction job(archive);
    job.Open(out.path());
    job.AddName(QStringLiteral("a.txt"));
    TwzExtraction::TwzResult result;
    // One entry is queued, so the callback runs once and result keeps that single outcome.
    job.Run([&](const TwzExtraction::TwzResult &Written) { result = Written; });
    QVERIFY2(result.Ok(), qPrintable(result.Reason));
    QFile file(target);
    QVERIFY(file.open(QIODevice::ReadOnly));
    QCOMPARE(file.readAll(), QByteArray("new bytes"));
}

void TstHostileInputs::ReadAheadServesAnyOrder_data()
{
    // Small entries spread over more than one read-ahead window, written in
    // index order and in orders that jump back and forth across windows.
    QTest::addColumn<QList<int>>("order");
    QTest::newRow("index order") << QList<int>{0, 1, 2, 3, 4, 5};
    QTest::newRow("backwards") << QList<int>{5, 4, 3, 2, 1, 0};
    QTest::newRow("across windows") << QList<int>{0, 5, 1, 4, 2, 3};
}

// step is 700 << 10 = 716800 bytes, and data.bin is 6 * step = 4300800 bytes. Entry i starts 3
// bytes into step i and is 60000 - i bytes long; for example, e5 starts at 3584003 and is 59995
// bytes.
void TstHostileInputs::ReadAheadServesAnyOrder()
{
    QFETCH(QList<int>, order);
    QTemporaryDir dir;
    const qint64 step = 700 << 10; // two entries per window at most
    const QByteArray bytes = Pattern(6 * step);
    WriteFile(dir, QStringLiteral("data.bin"), bytes);
    QList<Entry> entries;
    for (int i = 0; i < 6; ++i)
        entries.append({"e" + QByteArray::number(i), i * step + 3, 60000 - i});
    TwzCMB archive;
    QVERIFY(archive.LoadIndex(WriteIndex(dir, entries)));

    QTemporaryDir out;
    TwzExtraction job(archive);
    job.Open(out.path());
    // AddEntry takes a position in the index, and the order in which entries are queued is the
    // write order under test.
    for (int i : order)
        job.AddEntry(i);
    qsizetype written = 0;
    // Result.Index tells which entry a result belongs to, so its file is compared with that
    // entry's slice of the pattern whatever order the results come in.
    job.Run([&](const TwzExtraction::TwzResult &Result) {
        QVERIFY2(Result.Ok(), qPrintable(Result.Reason));
        QFile file(Result.Path);
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(file.readAll(),
                 bytes.mid(entries[Result.Index].Offset, entries[Result.Index].Size));
        ++written;
    });
    // Every queued entry must have produced exactly one successful result.
    QCOMPARE(written, order.size());
}

QTEST_GUILESS_MAIN(TstHostileInputs)
#include "tst_hostileinputs.moc"
