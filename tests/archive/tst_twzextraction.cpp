/*
 * Tests TwzExtraction against small archives built on the spot. WriteArchive writes an index.cmb
 * and data.bin pair into a fresh temporary folder, TwzCMB loads the index, and a TwzExtraction job
 * set up by Configure writes the entries into that folder's "out" subfolder. Each test function
 * runs once for each row of initTestCase_data: two threads with anonymous files, then one thread
 * with named temporaries. Run calls RunSummary, which builds and loads the archive and calls
 * RunArchive, which checks that results come back in request order. TLimit lowers resource limits
 * for one scope, and Leftovers looks for temporary names left behind.
 */
#include "cmbhandles.h"
#include "cmbtestfiles.h"
#include "twzcmb.h"
#include "twzextraction.h"

#include <QBuffer>
#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <memory>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

using namespace Qt::StringLiterals;
using TwzStatus = TwzExtraction::TwzStatus;
using CmbTestFiles::ReadFile;
using CmbTestFiles::Tree;
using CmbTestFiles::WriteFile;

namespace {

// One entry for WriteArchive. Name uses the archive's own separators, such as "a\\b", and Bytes is
// the content. An unreadable entry is listed in the index but none of its bytes go into the data
// file.
struct TEntry
{
    QByteArray Name;
    QByteArray Bytes;
    bool Readable = true; // false: the range runs past the end of the data file
};

// Writes index.cmb and data.bin into Folder.
QString WriteArchive(const QString &Folder, const QList<TEntry> &Entries)
{
    // The index opens with a section header, then the data file's name and a blank line. Each
    // entry follows as "[name]", then offset, then size, each line ending in CRLF, with a blank
    // line after each entry. For example {"a","xy"} adds "[a]\r\n0\r\n2\r\n\r\n".
    QByteArray index = "[BinaryCombineData]\r\ndata.bin\r\n\r\n";
    QByteArray data;
    for (const TEntry &entry : Entries) {
        // Readable entries start where the data so far ends, so they sit back to back. An
        // unreadable one points 16 bytes past that end. For example, after "fine" (4 bytes) an
        // unreadable 3 MiB entry gets offset 20, but the data file stays 4 bytes long.
        const qint64 offset = entry.Readable ? data.size() : data.size() + 16;
        index += '[' + entry.Name + "]\r\n" + QByteArray::number(offset) + "\r\n" +
                 QByteArray::number(entry.Bytes.size()) + "\r\n\r\n";
        // Only readable bytes are appended, so an unreadable entry does not move the offsets of
        // the entries after it.
        if (entry.Readable)
            data += entry.Bytes;
    }
    // qFatal ends the whole run, since no test can go on without its fixture files.
    if (!WriteFile(Folder + QStringLiteral("/data.bin"), data) ||
        !WriteFile(Folder + QStringLiteral("/index.cmb"), index))
        qFatal("cannot write the fixture archive");
    // The index path is what TwzCMB::LoadIndex takes.
    return Folder + QStringLiteral("/index.cmb");
}

// Makes repeatable content: letters cycle from a to z, and the start is shifted by Index*7, so two
// entries of the same size still differ. For example, Index 1 and Size 3 give "hij". Size 0 gives
// an empty array.
QByteArray Content(int Index, int Size)
{
    // Leaving the bytes uninitialized is fine, because the loop below sets every byte.
    QByteArray bytes(Size, Qt::Uninitialized);
    for (int i = 0; i < Size; ++i)
        bytes[i] = char('a' + (Index * 7 + i) % 26);
    return bytes;
}

// Temporary names left in Folder's tree.
QStringList Leftovers(const QString &Folder)
{
    QStringList left;
    // Tree gives paths relative to Folder, so only the last segment is checked. This finds ".cmb"
    // temporaries at any depth.
    for (const QString &name : Tree(Folder)) {
        if (name.section(QLatin1Char('/'), -1).startsWith(QLatin1String(".cmb")))
            left << name;
    }
    return left;
}

using CmbHandles::OpenHandles;

// Lowers the soft limit of a resource for one scope.
class TLimit
{
public:
    // Saves the current soft and hard limits, then lowers only the soft one; the hard limit is
    // kept as it was. FSet records whether setrlimit worked, and each test checks it with QVERIFY
    // before relying on the limit.
    TLimit(int Resource, rlim_t Soft) : FResource(Resource)
    {
        ::getrlimit(Resource, &FOld);
        rlimit lowered = FOld;
        lowered.rlim_cur = Soft;
        FSet = ::setrlimit(Resource, &lowered) == 0;
    }
    // Puts the saved limits back when the scope ends. Tests wrap TLimit in braces so that later
    // checks, such as OpenHandles or ReadFile, run under the old limits.
    ~TLimit() { ::setrlimit(FResource, &FOld); }
    bool Set() const { return FSet; }

private:
    int FResource;
    // Zeroed first; getrlimit then fills it in the constructor.
    rlimit FOld{};
    bool FSet = false;
};

} // namespace

// Each private slot is one test function. A slot ending in _data supplies the rows of the slot of
// the same name, and every function also runs once for each global row.
class TstTwzExtraction : public QObject
{
    Q_OBJECT

private slots:
    // Global rows: Configure reads them with QFETCH_GLOBAL. Tests that need all work on the
    // caller's thread skip the two-thread row.
    void initTestCase_data()
    {
        QTest::addColumn<int>("threads");
        QTest::addColumn<bool>("anonymous");
        QTest::newRow("two threads, anonymous") << 2 << true;
        QTest::newRow("one thread, named temporary") << 1 << false;
    }
    // Runs before every test function and every data row. Replacing the unique_ptr destroys the
    // previous QTemporaryDir, which removes its folder, so no test sees files left by another.
    void init()
    {
        FDir = std::make_unique<QTemporaryDir>();
        QVERIFY(FDir->isValid());
        QVERIFY(QDir(FDir->path()).mkdir(QStringLiteral("out")));
    }

    // The folder of entry i is i / inARow % folders. For example, in "many, folder after folder"
    // entries 0–39 go into d0 and 40–79 into d1, up to d14. With 250 in a row over 3 folders,
    // entries 0–249 go to d0, 250–499 to d1 and 500–699 to d2.
    void WritesEntriesInRequestOrder_data()
    {
        QTest::addColumn<int>("count");
        QTest::addColumn<int>("folders");
        QTest::addColumn<int>("inARow"); // entries of one folder one after another
        QTest::addColumn<int>("large");  // every entry this size; 0: mixed sizes
        QTest::newRow("a few, no folders") << 5 << 0 << 1 << 0;
        QTest::newRow("many over many folders") << 600 << 37 << 1 << 0;
        QTest::newRow("many, folder after folder") << 600 << 15 << 40 << 0;
        QTest::newRow("more in a row than a task holds") << 700 << 3 << 250 << 0;
        QTest::newRow("eight large entries") << 8 << 2 << 1 << (3 << 20);
    }
    void WritesEntriesInRequestOrder()
    {
        QFETCH(int, count);
        QFETCH(int, folders);
        QFETCH(int, inARow);
        QFETCH(int, large);
        QList<TEntry> entries;
        for (int i = 0; i < count; ++i) {
            // With folders at 0, names have no folder part at all, such as "f3.bin".
            const QByteArray folder =
                folders ? "d" + QByteArray::number(i / inARow % folders) + "\\" : "";
            // Sizes from empty to past the small-entry window, a large one now and then.
            const int size = large ? large + i : i % 50 == 49 ? (3 << 20) + i : (i * 131) % 9000;
            entries.append({folder + "f" + QByteArray::number(i) + ".bin", Content(i, size)});
        }
        // Run gives the path for each entry, or the reason when it failed, so a failure shows its
        // reason in the QCOMPARE below.
        const QStringList written = Run(entries);
        QCOMPARE(written.size(), count);
        for (int i = 0; i < count; ++i) {
            // The expected path is under Out(), with the archive's backslashes turned into '/'.
            const QString path =
                Out() + QLatin1Char('/') +
                QString::fromUtf8(entries[i].Name).replace(QLatin1Char('\\'), QLatin1Char('/'));
            QCOMPARE(written[i], path);
            QCOMPARE(ReadFile(path), entries[i].Bytes);
        }
        // After a complete run no ".cmb" temporary remains at any depth.
        QVERIFY(Leftovers(Out()).isEmpty());
    }

    // Empty entries are empty files, wherever they come in the index.
    void EmptyEntries_data()
    {
        QTest::addColumn<QList<QByteArray>>("names");
        QTest::addColumn<QList<int>>("sizes");
        // "b\\c" also checks that an empty entry inside a folder gets its folder made.
        QTest::newRow("only empty") << QList<QByteArray>{"a", "b\\c"} << QList<int>{0, 0};
        QTest::newRow("empty first") << QList<QByteArray>{"a", "b"} << QList<int>{0, 5};
        QTest::newRow("empty last") << QList<QByteArray>{"a", "b"} << QList<int>{5, 0};
    }
    void EmptyEntries()
    {
        QFETCH(QList<QByteArray>, names);
        QFETCH(QList<int>, sizes);
        QList<TEntry> entries;
        for (qsizetype i = 0; i < names.size(); ++i)
            entries.append({names[i], Content(int(i), sizes[i])});
        // The entries are read back from Out() below, so an empty entry must exist as a
        // zero-length file, not be missing.
        const TwzExtraction::TwzSummary summary = RunSummary(entries);
        QCOMPARE(summary.Failed, 0);
        for (const TEntry &entry : entries)
            QCOMPARE(
                ReadFile(
                    Out() + QLatin1Char('/') +
                    QString::fromUtf8(entry.Name).replace(QLatin1Char('\\'), QLatin1Char('/'))),
                entry.Bytes);
    }

    // A name ending in a separator is a folder: empty, it is made; with
    // bytes, it fails; either way what lies in it is written.
    void NamesOfFolders_data()
    {
        QTest::addColumn<QByteArray>("name");
        QTest::addColumn<int>("size");
        QTest::addColumn<int>("status");
        QTest::newRow("img\\, empty") << QByteArray("img\\") << 0 << int(TwzStatus::Written);
        QTest::newRow("img/, empty") << QByteArray("img/") << 0 << int(TwzStatus::Written);
        QTest::newRow("img\\., empty") << QByteArray("img\\.") << 0 << int(TwzStatus::Written);
        QTest::newRow("img\\, with bytes")
            << QByteArray("img\\") << 3 << int(TwzStatus::FileNotCreatable);
    }
    void NamesOfFolders()
    {
        QFETCH(QByteArray, name);
        QFETCH(int, size);
        QFETCH(int, status);
        QList<TwzExtraction::TwzResult> results;
        // The first entry is the folder name under test, and the second is a file inside "img".
        // The file must succeed however the folder entry went.
        RunSummary({{name, Content(0, size)}, {"img\\a.txt", "A"}}, &results);
        QCOMPARE(results.size(), 2);
        QCOMPARE(int(results[0].Status), status);
        QVERIFY(results[0].IsFolder);
        // The reason is checked only on failure: it must mention "folder".
        if (status != int(TwzStatus::Written))
            QVERIFY(results[0].Reason.contains(QLatin1String("folder")));
        QVERIFY(results[1].Ok());
        // "img\\." ends up as the plain folder img, with no extra name in the tree.
        QCOMPARE(Tree(Out()), QStringList({QStringLiteral("img"), QStringLiteral("img/a.txt")}));
        QCOMPARE(ReadFile(Out() + QStringLiteral("/img/a.txt")), QByteArray("A"));
    }

    // A file size limit fails the entry with the system's reason, leaves
    // nothing of it, and the next entries are written.
    void FileSizeLimit()
    {
        // With SIGXFSZ ignored, a write past RLIMIT_FSIZE fails with EFBIG instead of killing the
        // process. The old handler is restored once the job is done.
        const auto old = std::signal(SIGXFSZ, SIG_IGN);
        QList<TwzExtraction::TwzResult> results;
        {
            TwzCMB archive;
            // The archive is written before the limit is lowered: data.bin holds more than 3 MiB,
            // which the 1 MiB limit would refuse.
            QVERIFY(archive.LoadIndex(WriteArchive(FDir->path(), {{"small1", "x"},
                                                                  {"big", Content(1, 3 << 20)},
                                                                  {"mid", Content(2, 40000)},
                                                                  {"small2", "y"}})));
            // A 1 MiB soft limit: "big" (3 MiB) goes past it, while "mid" (40000 bytes) and the
            // one-byte entries fit.
            const TLimit limit(RLIMIT_FSIZE, 1 << 20);
            QVERIFY(limit.Set());
            RunArchive(archive, &results);
        }
        std::signal(SIGXFSZ, old);
        QCOMPARE(results.size(), 4);
        QCOMPARE(int(results[1].Status), int(TwzStatus::WriteError));
        QCOMPARE(results[1].Reason, QString::fromLocal8Bit(strerror(EFBIG)));
        QVERIFY(results[0].Ok() && results[2].Ok() && results[3].Ok());
        // "big" is absent, so the failed entry left neither a partial file nor a temporary.
        QCOMPARE(Tree(Out()), QStringList({QStringLiteral("mid"), QStringLiteral("small1"),
                                           QStringLiteral("small2")}));
    }

    // With few handles allowed, every entry is still written: the folder
    // cache is sized from the limit and gives way when handles run out.
    void FewHandles_data()
    {
        QTest::addColumn<int>("limit");
        QTest::addColumn<int>("depth");
        // Both rows allow 48 handles. Depth 1 adds no deep entry, while 1100 puts a path 1100
        // folders deep ahead of the rest.
        QTest::newRow("many folders") << 48 << 1;
        QTest::newRow("deep path first") << 48 << 1100;
    }
    void FewHandles()
    {
        QFETCH(int, limit);
        QFETCH(int, depth);
        QList<TEntry> entries;
        QByteArray deep;
        for (int i = 0; i < depth; ++i)
            deep += "d\\";
        if (depth > 1)
            entries.append({deep + "deep.txt", "deep"});
        for (int i = 0; i < 1500; ++i)
            entries.append({"f" + QByteArray::number(i % 300) + "\\" + QByteArray::number(i), "z"});
        QList<TwzExtraction::TwzResult> results;
        {
            // The archive is loaded before the limit is lowered, as the
            // index reader needs handles of its own.
            TwzCMB archive;
            QVERIFY(archive.LoadIndex(WriteArchive(FDir->path(), entries)));
            // Counted after the index is loaded and before the limit is lowered, so the comparison
            // below sees only handles the job opened.
            const int before = OpenHandles();
            {
                const TLimit lowered(RLIMIT_NOFILE, rlim_t(limit));
                QVERIFY(lowered.Set());
                RunArchive(archive, &results);
            }
            // Every folder handle the walks handed out was given back.
            QCOMPARE(OpenHandles(), before);
        }
        QCOMPARE(results.size(), entries.size());
        for (const TwzExtraction::TwzResult &result : std::as_const(results))
            QVERIFY2(result.Ok(), qPrintable(result.Name + QLatin1String(": ") + result.Reason +
                                             QString::number(int(result.Status))));
    }

    // Handles that run out just as a file is made are won back from the
    // folder cache, and the file is made after all.
    void HandlesRunOutAsAFileIsMade()
    {
        // The two-thread row is skipped.
        QFETCH_GLOBAL(int, threads);
        if (threads != 1)
            QSKIP("the moment is chosen between entries, on the caller's thread");
        // Folders to fill the cache, then files in the output folder itself,
        // which need no folder handle of their own.
        QList<TEntry> entries;
        // Twenty entries, each in its own folder f0 to f19, fill the folder cache. Then come three
        // entries r0 to r2 in the output folder itself.
        for (int i = 0; i < 20; ++i)
            entries.append({"f" + QByteArray::number(i) + "\\x", "x"});
        for (int i = 0; i < 3; ++i)
            entries.append({"r" + QByteArray::number(i), "r"});
        TwzCMB archive;
        QVERIFY(archive.LoadIndex(WriteArchive(FDir->path(), entries)));
        std::vector<int> taken;
        bool exhausted = false;
        QList<TwzExtraction::TwzResult> results;
        {
            // 96 handles are enough for the job at first; the progress callback below then uses up
            // the rest.
            const TLimit lowered(RLIMIT_NOFILE, 96);
            QVERIFY(lowered.Set());
            TwzExtraction job(archive);
            Configure(job);
            job.AddAllEntries();
            job.Run([&](const TwzExtraction::TwzResult &Result) { results.append(Result); },
                    [&](qint64 Entries, qint64) {
                        // Once 20 entries are done, and only once (taken.empty()), this opens
                        // /dev/null until open fails, taking every free handle. exhausted is true
                        // only if the failure was EMFILE, the per-process limit.
                        if (Entries == 20 && taken.empty()) {
                            for (int fd; (fd = ::open("/dev/null", O_RDONLY | O_CLOEXEC)) >= 0;)
                                taken.push_back(fd);
                            exhausted = errno == EMFILE;
                        }
                        // Returning true lets the job go on; the r entries then need a handle won
                        // back from the cache.
                        return true;
                    });
            // The taken handles are closed after Run, still inside the lowered limit's scope.
            for (const int fd : taken)
                ::close(fd);
        }
        // Without this check the test could pass with handles never actually running out.
        QVERIFY(exhausted);
        QCOMPARE(results.size(), entries.size());
        for (const TwzExtraction::TwzResult &result : std::as_const(results))
            QVERIFY2(result.Ok(), qPrintable(result.Name + QLatin1String(": ") + result.Reason));
    }

    // A stop drops the entry in progress whole; what was reported is complete.
    void StopDropsTheEntryInProgress_data()
    {
        QTest::addColumn<qint64>("afterEntries");
        QTest::addColumn<qint64>("afterBytes");
        // A value of -1 turns that criterion off. The first row stops once 3 entries are done; the
        // second stops as soon as any bytes are reported, which falls inside an entry.
        QTest::newRow("between entries") << qint64(3) << qint64(-1);
        QTest::newRow("within an entry") << qint64(-1) << qint64(1);
    }
    void StopDropsTheEntryInProgress()
    {
        QFETCH(qint64, afterEntries);
        QFETCH(qint64, afterBytes);
        QList<TEntry> entries;
        for (int i = 0; i < 40; ++i)
            entries.append({"e" + QByteArray::number(i), Content(i, i % 4 == 0 ? 3 << 20 : 100)});
        TwzCMB archive;
        QVERIFY(archive.LoadIndex(WriteArchive(FDir->path(), entries)));
        const int before = OpenHandles();
        QStringList reported;
        TwzExtraction::TwzSummary summary;
        {
            TwzExtraction job(archive);
            Configure(job);
            job.AddAllEntries();
            summary = job.Run(
                [&](const TwzExtraction::TwzResult &Result) {
                    QVERIFY(Result.Ok());
                    reported << Result.Path;
                },
                [&](qint64 Entries, qint64 Bytes) {
                    // Returning false asks the job to stop.
                    return !((afterEntries >= 0 && Entries >= afterEntries) ||
                             (afterBytes >= 0 && Bytes >= afterBytes));
                });
        }
        // Nothing the stopped entries held stays open.
        QCOMPARE(OpenHandles(), before);
        QVERIFY(summary.Cancelled);
        // The stop came before every entry was reported.
        QVERIFY(reported.size() < entries.size());
        QVERIFY(Leftovers(Out()).isEmpty());
        // Every file there is complete (a finished one may not have been
        // reported yet when the stop came).
        const QStringList files = Tree(Out());
        // Files may outnumber reports, since a finished entry may not be reported yet.
        QVERIFY(files.size() >= reported.size());
        for (const QString &file : files)
            QCOMPARE(ReadFile(Out() + QLatin1Char('/') + file), entries[file.mid(1).toInt()].Bytes);
    }

    // Alone, the job reports each entry before it touches the next: a stop
    // asked for on a failure leaves the later entries unwritten.
    void OneThreadStopsAtAFailure()
    {
        TwzCMB archive;
        // "..\\b" is refused as an unsafe name (see RefusesUnsafeNames), so the second entry fails
        // and its callback asks for a stop.
        QVERIFY(archive.LoadIndex(
            WriteArchive(FDir->path(), {{"a", "A"}, {"..\\b", "B"}, {"c", "C"}, {"d", "D"}})));
        TwzExtraction job(archive);
        Configure(job);
        // Set after Configure, so it overrides the global thread count. The test therefore runs on
        // one thread in both rows.
        job.SetThreads(1);
        job.AddAllEntries();
        // Only "a" is written: with one thread, c and d are never started after the stop.
        const TwzExtraction::TwzSummary summary =
            job.Run([&](const TwzExtraction::TwzResult &Result) {
                if (!Result.Ok())
                    job.RequestStop();
            });
        QVERIFY(summary.Cancelled);
        QCOMPARE(Tree(Out()), QStringList{u"a"_s});
    }

    // Held from the result callback, as a question to the user is asked:
    // while held no thread starts an entry (the one being written may
    // finish); let go, the job goes on and writes everything.
    void HoldKeepsEntriesFromStarting()
    {
        QList<TEntry> entries;
        // 600 entries of 2000 bytes each, enough that other threads would be writing entries
        // during each 20 ms hold.
        for (int i = 0; i < 600; ++i)
            entries.append({"e" + QByteArray::number(i), Content(i, 2000)});
        TwzCMB archive;
        QVERIFY(archive.LoadIndex(WriteArchive(FDir->path(), entries)));
        TwzExtraction job(archive);
        Configure(job);
        job.AddAllEntries();
        // Counts regular files directly in Out(); all entries here are top-level files.
        const auto files = [this] { return QDir(Out()).entryList(QDir::Files).size(); };
        qsizetype mostWhileHeld = 0;
        int held = 0;
        // The callback holds the job for the first five results only. Each time it sleeps 20 ms
        // and records how many files appeared meanwhile.
        const TwzExtraction::TwzSummary summary = job.Run([&](const TwzExtraction::TwzResult &) {
            if (held >= 5)
                return;
            ++held;
            job.Hold(true);
            const qsizetype before = files();
            QThread::msleep(20);
            mostWhileHeld = qMax(mostWhileHeld, files() - before);
            job.Hold(false);
        });
        QCOMPARE(held, 5);
        // At most one new file is allowed while held: the entry already being written.
        QVERIFY2(mostWhileHeld <= 1, qPrintable(QString::number(mostWhileHeld)));
        QVERIFY(!summary.Cancelled);
        QCOMPARE(summary.Entries, qint64(entries.size()));
        QCOMPARE(files(), entries.size());
    }

    // An entry that runs past the end of the data file writes nothing.
    void EntryPastTheEnd()
    {
        // "past" gets offset 4 + 16 = 20 and size 3 MiB, while data.bin holds only the 4 bytes of
        // "ok".
        const QString index =
            WriteArchive(FDir->path(), {{"ok", "fine"}, {"past", Content(1, 3 << 20), false}});
        TwzCMB archive;
        QVERIFY(archive.LoadIndex(index));
        QBuffer buffer;
        QVERIFY(buffer.open(QIODevice::ReadWrite));
        // CopyItem is called straight into a QBuffer: it must fail as EntryUnreadable and put no
        // byte into the buffer.
        const TwzEntryResult copied = archive.CopyItem(buffer, QStringLiteral("past"));
        QCOMPARE(int(copied.Status), int(TwzStatus::EntryUnreadable));
        QVERIFY(!copied.Reason.isEmpty());
        QCOMPARE(buffer.size(), 0);

        QList<TwzExtraction::TwzResult> results;
        // Through a full job, the same entry fails and only "ok" appears in Out().
        RunArchive(archive, &results);
        QCOMPARE(int(results[1].Status), int(TwzStatus::EntryUnreadable));
        QCOMPARE(Tree(Out()), QStringList{u"ok"_s});
    }

    // Written to a handle: a full device gives the system's reason, an
    // empty entry writes nothing and succeeds.
    void CopyToAHandle_data()
    {
        QTest::addColumn<int>("size");
        QTest::addColumn<QString>("device");
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("reason");
        // /dev/full refuses writes with ENOSPC, so the expected reason is that error's system
        // text. /dev/null accepts anything.
        const QString full = QString::fromLocal8Bit(strerror(ENOSPC));
        QTest::newRow("small, full") << 100 << u"/dev/full"_s << int(TwzStatus::WriteError) << full;
        QTest::newRow("large, full")
            << (3 << 20) << u"/dev/full"_s << int(TwzStatus::WriteError) << full;
        // An empty entry writes nothing, so even /dev/full succeeds.
        QTest::newRow("empty, full") << 0 << u"/dev/full"_s << int(TwzStatus::Written) << QString();
        QTest::newRow("large, null")
            << (3 << 20) << u"/dev/null"_s << int(TwzStatus::Written) << QString();
    }
    void CopyToAHandle()
    {
        QFETCH(int, size);
        QFETCH(QString, device);
        QFETCH(int, status);
        QFETCH(QString, reason);
        TwzCMB archive;
        QVERIFY(archive.LoadIndex(WriteArchive(FDir->path(), {{"x", Content(0, size)}})));
        const int handle = ::open(device.toLocal8Bit().constData(), O_WRONLY | O_CLOEXEC);
        QVERIFY(handle >= 0);
        TwzExtraction job(archive);
        // "X" differs from the entry name "x" only in case. ByName shows the lookup matching a
        // name whose case differs.
        const TwzExtraction::TwzResult result = job.CopyTo(handle, QStringLiteral("X"));
        ::close(handle);
        QCOMPARE(int(result.Status), status);
        QCOMPARE(result.Reason, reason);
    }

    // Options for a tar-like front end: skip what exists, strip components.
    void Options_data()
    {
        QTest::addColumn<bool>("keep");
        QTest::addColumn<bool>("skip");
        QTest::addColumn<int>("strip");
        QTest::addColumn<QStringList>("tree");
        QTest::addColumn<int>("failed");
        QTest::addColumn<QByteArray>("old");
        // replace: a/b/x becomes "X". keep: a/b/x stays "old" and counts as one failure. skip: it
        // stays "old" without a failure. strip one: "a\\b\\x" goes to b/x and "y", which has no
        // folder part, is not written and not counted as failed.
        QTest::newRow("replace") << false << false << 0
                                 << QStringList{u"a"_s, u"a/b"_s, u"a/b/x"_s, u"y"_s} << 0
                                 << QByteArray("X");
        QTest::newRow("keep existing")
            << true << false << 0 << QStringList{u"a"_s, u"a/b"_s, u"a/b/x"_s, u"y"_s} << 1
            << QByteArray("old");
        QTest::newRow("skip existing")
            << false << true << 0 << QStringList{u"a"_s, u"a/b"_s, u"a/b/x"_s, u"y"_s} << 0
            << QByteArray("old");
        QTest::newRow("strip one")
            << false << false << 1 << QStringList{u"a"_s, u"a/b"_s, u"a/b/x"_s, u"b"_s, u"b/x"_s}
            << 0 << QByteArray("old");
    }
    void Options()
    {
        QFETCH(bool, keep);
        QFETCH(bool, skip);
        QFETCH(int, strip);
        QFETCH(QStringList, tree);
        QFETCH(int, failed);
        QFETCH(QByteArray, old);
        // a/b/x exists with "old" before the run, for the keep and skip rows to find.
        QVERIFY(QDir(Out()).mkpath(QStringLiteral("a/b")));
        QVERIFY(WriteFile(Out() + QStringLiteral("/a/b/x"), "old"));
        TwzCMB archive;
        QVERIFY(archive.LoadIndex(WriteArchive(FDir->path(), {{"a\\b\\x", "X"}, {"y", "Y"}})));
        TwzExtraction job(archive);
        Configure(job);
        job.SetKeepExisting(keep);
        job.SetSkipExisting(skip);
        job.SetStripComponents(strip);
        job.AddAllEntries();
        // An empty callback: only the summary and the tree are checked.
        const TwzExtraction::TwzSummary summary = job.Run({});
        QCOMPARE(summary.Failed, failed);
        QCOMPARE(Tree(Out()), tree);
        QCOMPARE(ReadFile(Out() + QStringLiteral("/a/b/x")), old);
    }

    // A file that appears at the name while the entry is written is kept
    // (or the entry skipped) all the same: the check beforehand saw nothing.
    void FileAppearingMeanwhile_data()
    {
        QTest::addColumn<bool>("skip");
        QTest::newRow("keep existing") << false;
        QTest::newRow("skip existing") << true;
    }
    // The progress callback makes the file at the final name after the copy has begun, so the
    // check done before the copy saw no file there.
    void FileAppearingMeanwhile()
    {
        QFETCH(bool, skip);
        QFETCH_GLOBAL(int, threads);
        if (threads != 1)
            QSKIP("the file is made during a copy on the caller's thread");
        TwzCMB archive;
        QVERIFY(archive.LoadIndex(WriteArchive(FDir->path(), {{"big", Content(1, 3 << 20)}})));
        TwzExtraction job(archive);
        Configure(job);
        // Exactly one of keep and skip is set in each row.
        job.SetKeepExisting(!skip);
        job.SetSkipExisting(skip);
        job.AddAllEntries();
        const QString path = Out() + QStringLiteral("/big");
        TwzExtraction::TwzResult result;
        job.Run([&](const TwzExtraction::TwzResult &Written) { result = Written; },
                [&](qint64, qint64 Bytes) {
                    // The file is made only once; later calls find it there.
                    if (Bytes > 0 && !QFileInfo::exists(path))
                        WriteFile(path, "mine");
                    return true;
                });
        // With keep the result is Exists, with skip it is Skipped. Either way the copied bytes are
        // dropped and "mine" stays.
        QCOMPARE(int(result.Status), int(skip ? TwzStatus::Skipped : TwzStatus::Exists));
        QCOMPARE(Tree(Out()), QStringList{u"big"_s});
        QCOMPARE(ReadFile(path), QByteArray("mine"));
    }

    // By name: the first readable entry, under the name given for output.
    void ByName()
    {
        TwzCMB archive;
        // The first entry matches the name requested below regardless of case but is unreadable,
        // so the second, readable one is used.
        QVERIFY(archive.LoadIndex(WriteArchive(
            FDir->path(), {{"dir\\Pic.png", "gone", false}, {"DIR\\pic.PNG", "second"}})));
        TwzExtraction job(archive);
        Configure(job);
        // The second argument is the output name, so the file lands at Out()/pic.png and not under
        // dir.
        job.AddName(QStringLiteral("dir\\pic.png"), QStringLiteral("pic.png"));
        // No entry has this name; it must still produce a result, with NotFound.
        job.AddName(QStringLiteral("none"));
        QList<TwzExtraction::TwzResult> results;
        job.Run([&](const TwzExtraction::TwzResult &Result) { results << Result; });
        QCOMPARE(results.size(), 2);
        QVERIFY2(results[0].Ok(),
                 qPrintable(results[0].Reason + QString::number(int(results[0].Status))));
        QCOMPARE(results[0].Path, Out() + QStringLiteral("/pic.png"));
        QCOMPARE(ReadFile(results[0].Path), QByteArray("second"));
        QCOMPARE(int(results[1].Status), int(TwzStatus::NotFound));
    }

    // Files are made 0666 less the umask, never executable, and replace a
    // file of the same name.
    void CreatesAndReplacesFiles()
    {
        // With umask 022 the expected mode is 0666 & ~022 = 0644. The old mask is restored right
        // after the run.
        const mode_t oldMask = ::umask(022);
        QVERIFY(QDir(Out()).mkpath(QStringLiteral("a/b")));
        QVERIFY(WriteFile(Out() + QStringLiteral("/a/b/x"), "old and longer"));
        QList<TwzExtraction::TwzResult> results;
        // The replaced file was longer than "new", so reading back exactly "new" shows no old tail
        // remains. "a\\e" is a new folder, and "top" is empty.
        RunSummary({{"a\\b\\x", "new"}, {"a\\e\\f.txt", "f"}, {"top", ""}}, &results);
        ::umask(oldMask);
        QCOMPARE(results.size(), 3);
        // Folder is the folder holding the file; for a top-level entry it is Out() itself.
        QCOMPARE(results[0].Folder, Out() + QStringLiteral("/a/b"));
        QCOMPARE(results[2].Folder, Out());
        QCOMPARE(ReadFile(Out() + QStringLiteral("/a/b/x")), QByteArray("new"));
        QCOMPARE(Tree(Out()),
                 QStringList({u"a"_s, u"a/b"_s, u"a/b/x"_s, u"a/e"_s, u"a/e/f.txt"_s, u"top"_s}));
        for (const TwzExtraction::TwzResult &result : std::as_const(results)) {
            struct stat st;
            QCOMPARE(::stat(QFile::encodeName(result.Path).constData(), &st), 0);
            // Masking with 07777 drops the file-type bits but keeps setuid, setgid and sticky, so
            // 0644 also proves those are clear.
            QCOMPARE(st.st_mode & 07777, mode_t(0644));
        }
    }

    // Until an entry is complete its final name shows nothing new: a fresh
    // name does not exist, an existing file keeps its bytes.
    void FinalNameUntouchedUntilComplete_data()
    {
        QTest::addColumn<bool>("existing");
        QTest::newRow("fresh name") << false;
        QTest::newRow("existing file") << true;
    }
    void FinalNameUntouchedUntilComplete()
    {
        QFETCH(bool, existing);
        const QString path = Out() + QStringLiteral("/x.bin");
        if (existing)
            QVERIFY(WriteFile(path, "old"));
        const QByteArray bytes = Content(0, 3 << 20);
        TwzCMB archive;
        QVERIFY(archive.LoadIndex(WriteArchive(FDir->path(), {{"x.bin", bytes}})));
        TwzExtraction job(archive);
        Configure(job);
        job.AddAllEntries();
        int looked = 0;
        int touched = 0;
        // Entries == 0 with bytes reported means the single 3 MiB entry is mid-copy; the final
        // name is checked at each such report.
        job.Run({}, [&](qint64 Entries, qint64 Bytes) {
            if (Entries == 0 && Bytes > 0) {
                ++looked;
                if (existing ? ReadFile(path) != "old" : QFileInfo::exists(path))
                    ++touched;
            }
            return true;
        });
        // The check must have run at least once during the copy.
        QVERIFY(looked > 0);
        QCOMPARE(touched, 0);
        QCOMPARE(ReadFile(path), bytes);
        QCOMPARE(Tree(Out()), QStringList{u"x.bin"_s});
    }

    // A failure after part of the bytes leaves nothing of the entry, and an
    // existing file of its name as it was.
    void FailureLeavesNothing_data()
    {
        QTest::addColumn<bool>("existing");
        QTest::addColumn<bool>("shrinks"); // else: a file size limit
        QTest::addColumn<int>("size");
        QTest::addColumn<int>("status");
        const int unreadable = int(TwzStatus::EntryUnreadable);
        const int writeError = int(TwzStatus::WriteError);
        // Shrink rows cut data.bin to 1 MiB mid-copy and expect EntryUnreadable. Size-limit rows
        // set RLIMIT_FSIZE to half the entry size: 1.5 MiB for the 3 MiB entry, 16 KiB for the 32
        // KiB one, and expect WriteError.
        QTest::newRow("data file shrinks, new") << false << true << (3 << 20) << unreadable;
        QTest::newRow("data file shrinks, existing") << true << true << (3 << 20) << unreadable;
        QTest::newRow("size limit, new") << false << false << (3 << 20) << writeError;
        QTest::newRow("size limit, existing") << true << false << (3 << 20) << writeError;
        QTest::newRow("size limit, small entry") << true << false << (32 << 10) << writeError;
    }
    void FailureLeavesNothing()
    {
        QFETCH(bool, existing);
        QFETCH(bool, shrinks);
        QFETCH(int, size);
        QFETCH(int, status);
        const QString path = Out() + QStringLiteral("/sub/x.bin");
        if (existing) {
            QVERIFY(QDir(Out()).mkdir(QStringLiteral("sub")));
            QVERIFY(WriteFile(path, "keep me"));
        }
        TwzCMB archive;
        QVERIFY(archive.LoadIndex(WriteArchive(FDir->path(), {{"sub\\x.bin", Content(0, size)}})));
        const QString data = FDir->filePath(QStringLiteral("data.bin"));
        // Ignored so that passing the size limit gives an error instead of killing the process.
        const auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
        TwzExtraction::TwzResult result;
        {
            // Shrink rows lift the file size limit, so only the shrinking can fail the entry.
            const TLimit limit(RLIMIT_FSIZE, shrinks ? RLIM_INFINITY : rlim_t(size / 2));
            TwzExtraction job(archive);
            Configure(job);
            job.AddAllEntries();
            job.Run([&](const TwzExtraction::TwzResult &Written) { result = Written; },
                    [&](qint64, qint64 Bytes) {
                        // Resized at every progress report; after the first call the file is
                        // already 1 MiB.
                        if (shrinks && Bytes > 0)
                            QFile::resize(data, 1 << 20);
                        return true;
                    });
        }
        std::signal(SIGXFSZ, oldHandler);
        QCOMPARE(int(result.Status), status);
        QVERIFY(!result.Reason.isEmpty());
        QCOMPARE(result.Path, path);
        if (existing) {
            QCOMPARE(ReadFile(path), QByteArray("keep me"));
            // The existing file keeps its content, and no temporary sits beside it.
            QCOMPARE(Tree(Out()), QStringList({u"sub"_s, u"sub/x.bin"_s}));
        } else {
            // "sub" was made for the entry and stays, but holds nothing.
            QCOMPARE(Tree(Out()), QStringList{u"sub"_s});
        }
    }

    // A data file cut short between entries: the small entries past its new
    // end fail as unreadable and leave nothing.
    void DataFileCutShortBetweenEntries()
    {
        TwzCMB archive;
        // The offsets are a at 0, pad at 100, b at 100 + 3 MiB, and c 100 bytes after b.
        // Truncating to 100 bytes keeps only a.
        QVERIFY(archive.LoadIndex(WriteArchive(FDir->path(), {{"a", Content(0, 100)},
                                                              {"pad", Content(1, 3 << 20)},
                                                              {"b", Content(2, 100)},
                                                              {"c", Content(3, 5000)}})));
        const QByteArray data = QFile::encodeName(FDir->filePath(QStringLiteral("data.bin")));
        TwzExtraction job(archive);
        Configure(job);
        // pad is never requested, so b and c become requests 1 and 2, matching the result indexes
        // checked below.
        for (const qsizetype index : {0, 2, 3})
            job.AddEntry(index);
        QList<TwzExtraction::TwzResult> results;
        job.Run([&](const TwzExtraction::TwzResult &Result) { results << Result; },
                [&](qint64 Entries, qint64) {
                    // The data file is truncated once the first entry is done, before b and c are
                    // read.
                    if (Entries == 1)
                        ::truncate(data.constData(), 100);
                    return true;
                });
        QCOMPARE(results.size(), 3);
        QVERIFY(results[0].Ok());
        for (const int i : {1, 2}) {
            QCOMPARE(int(results[i].Status), int(TwzStatus::EntryUnreadable));
            // The reason is the exact text TwzEntryReader gives for a data file that got shorter.
            QCOMPARE(results[i].Reason, TwzEntryReader::ShrankReason());
        }
        QCOMPARE(Tree(Out()), QStringList{u"a"_s});
    }

    // An exception from a callback passes out of the job, with the threads
    // ended and nothing half written.
    void CallbackThrows()
    {
        QList<TEntry> entries;
        for (int i = 0; i < 200; ++i)
            entries.append({"d\\e" + QByteArray::number(i), Content(i, i % 10 ? 900 : 300000)});
        TwzCMB archive;
        QVERIFY(archive.LoadIndex(WriteArchive(FDir->path(), entries)));
        TwzExtraction job(archive);
        Configure(job);
        job.AddAllEntries();
        QVERIFY_THROWS_EXCEPTION(std::runtime_error,
                                 job.Run([](const TwzExtraction::TwzResult &Result) {
                                     // The exception is thrown on the result of request 5;
                                     // QVERIFY_THROWS_EXCEPTION requires it to leave Run.
                                     if (Result.Request == 5)
                                         throw std::runtime_error("the front end gave up");
                                 }));
        QVERIFY(Leftovers(Out()).isEmpty());
        // Whatever was written must be complete. file.mid(3) drops "d/e", so "d/e17" is checked
        // against entries[17].
        for (const QString &file : Tree(Out())) {
            if (file != QLatin1String("d"))
                QCOMPARE(ReadFile(Out() + QLatin1Char('/') + file),
                         entries[file.mid(3).toInt()].Bytes);
        }
    }

    // Asked for names of failures only, written entries come without
    // names, and failures still name the entry, the file and the folder.
    void NamesOfFailuresOnly()
    {
        // A regular file named "blocked" sits where the second entry needs a folder.
        QVERIFY(WriteFile(Out() + QStringLiteral("/blocked"), "a file"));
        TwzCMB archive;
        QVERIFY(archive.LoadIndex(
            WriteArchive(FDir->path(), {{"ok.txt", "A"}, {"blocked\\x.txt", "B"}})));
        TwzExtraction job(archive);
        Configure(job);
        job.SetNamesOfFailuresOnly(true);
        job.AddAllEntries();
        QList<TwzExtraction::TwzResult> results;
        job.Run([&](const TwzExtraction::TwzResult &Result) { results.append(Result); });
        QCOMPARE(results.size(), 2);
        QVERIFY(results[0].Ok());
        // Even without a name, the written entry still reports its byte count.
        QCOMPARE(results[0].Bytes, 1);
        QVERIFY(results[0].Name.isEmpty() && results[0].Path.isEmpty());
        QCOMPARE(int(results[1].Status), int(TwzStatus::FolderNotCreatable));
        QCOMPARE(results[1].Name, QStringLiteral("blocked\\x.txt"));
        QCOMPARE(results[1].Path, Out() + QStringLiteral("/blocked/x.txt"));
        QCOMPARE(results[1].Folder, Out() + QStringLiteral("/blocked"));
        QCOMPARE(ReadFile(Out() + QStringLiteral("/ok.txt")), QByteArray("A"));
    }

    // Rows cover a parent step, a parent step after a folder, an absolute path, a drive letter, a
    // UNC path and a control character.
    void RefusesUnsafeNames_data()
    {
        QTest::addColumn<QByteArray>("name");
        QTest::newRow("parent") << QByteArray("..\\outside\\x.txt");
        QTest::newRow("parent inside") << QByteArray("a/../../outside/x.txt");
        QTest::newRow("absolute") << QByteArray("/tmp/cmb-extraction-test-x.txt");
        QTest::newRow("drive") << QByteArray("C:\\x.txt");
        QTest::newRow("unc") << QByteArray("\\\\srv\\share\\x.txt");
        QTest::newRow("control") << QByteArray("a\x01.txt");
    }
    void RefusesUnsafeNames()
    {
        QFETCH(QByteArray, name);
        // "outside" sits beside "out", where "..\\outside\\x.txt" and "a/../../outside/x.txt"
        // would land if followed.
        QVERIFY(QDir(FDir->path()).mkdir(QStringLiteral("outside")));
        QList<TwzExtraction::TwzResult> results;
        RunSummary({{name, "x"}}, &results);
        QCOMPARE(results.size(), 1);
        QCOMPARE(int(results[0].Status), int(TwzStatus::UnsafeName));
        QVERIFY(!results[0].Reason.isEmpty());
        QVERIFY(results[0].Path.isEmpty());
        QVERIFY(Tree(Out()).isEmpty());
        QVERIFY(Tree(FDir->filePath(QStringLiteral("outside"))).isEmpty());
        QVERIFY(!QFileInfo::exists(QStringLiteral("/tmp/cmb-extraction-test-x.txt")));
    }

    // A link at the final name is replaced, never followed.
    void ReplacesSymlinkAtFinalName()
    {
        // x.txt in Out() is a link to a file outside it. After the run, x.txt must be a regular
        // file with "new", and the target must be unchanged.
        const QString target = FDir->filePath(QStringLiteral("target.txt"));
        QVERIFY(WriteFile(target, "target"));
        const QString link = Out() + QStringLiteral("/x.txt");
        QVERIFY(QFile::link(target, link));
        QList<TwzExtraction::TwzResult> results;
        RunSummary({{"x.txt", "new"}}, &results);
        QVERIFY(results.value(0).Ok());
        QVERIFY(!QFileInfo(link).isSymLink());
        QCOMPARE(ReadFile(link), QByteArray("new"));
        QCOMPARE(ReadFile(target), QByteArray("target"));
    }

    // A link or a file where a folder belongs fails the entry; nothing is
    // made through the link.
    void BlockedSubFolderFails_data()
    {
        QTest::addColumn<bool>("symlink");
        QTest::addColumn<QByteArray>("name");
        QTest::addColumn<QString>("folder");
        QTest::newRow("link as folder") << true << QByteArray("sub\\x.txt") << u"sub"_s;
        QTest::newRow("link deeper") << true << QByteArray("sub\\deeper\\x.txt") << u"sub/deeper"_s;
        QTest::newRow("file as folder") << false << QByteArray("sub\\x.txt") << u"sub"_s;
    }
    void BlockedSubFolderFails()
    {
        QFETCH(bool, symlink);
        QFETCH(QByteArray, name);
        QFETCH(QString, folder);
        // "sub" is made either as a link to "outside" or as a regular file.
        const QString outside = FDir->filePath(QStringLiteral("outside"));
        QVERIFY(QDir(FDir->path()).mkdir(QStringLiteral("outside")));
        const QString sub = Out() + QStringLiteral("/sub");
        if (symlink)
            QVERIFY(QFile::link(outside, sub));
        else
            QVERIFY(WriteFile(sub, "a file"));
        QList<TwzExtraction::TwzResult> results;
        RunSummary({{name, "x"}, {"after.txt", "a"}}, &results);
        QCOMPARE(results.size(), 2);
        QCOMPARE(int(results[0].Status), int(TwzStatus::FolderNotCreatable));
        QCOMPARE(results[0].Folder, Out() + QLatin1Char('/') + folder);
        // Even when the failing folder is sub/deeper, the reason names "sub", the part that was
        // blocked.
        QVERIFY2(results[0].Reason.startsWith(QStringLiteral("sub: ")),
                 qPrintable(results[0].Reason));
        QVERIFY(results[1].Ok());
        QVERIFY(Tree(outside).isEmpty());
        // Only the blocking "sub" and the later entry exist; nothing was made through the link.
        QCOMPARE(Tree(Out()), QStringList({u"after.txt"_s, u"sub"_s}));
    }

    void FolderAtFinalNameFails()
    {
        // x.txt is a folder with content, so a file entry of that name cannot replace it.
        QVERIFY(QDir(Out()).mkpath(QStringLiteral("x.txt/inner")));
        QList<TwzExtraction::TwzResult> results;
        RunSummary({{"x.txt", "x"}}, &results);
        QCOMPARE(int(results.value(0).Status), int(TwzStatus::FileNotCreatable));
        QVERIFY(!results[0].Reason.isEmpty());
        QCOMPARE(Tree(Out()), QStringList({u"x.txt"_s, u"x.txt/inner"_s}));
    }

    // Keep-existing leaves whatever has the name alone, a link included,
    // and never follows it.
    void KeepExisting_data()
    {
        QTest::addColumn<QString>("existing"); // "", "file", "link" or "dangling"
        QTest::newRow("missing") << QString();
        QTest::newRow("file") << u"file"_s;
        QTest::newRow("link") << u"link"_s;
        QTest::newRow("dangling link") << u"dangling"_s;
    }
    void KeepExisting()
    {
        QFETCH(QString, existing);
        const QString path = Out() + QStringLiteral("/x.txt");
        const QString target = FDir->filePath(QStringLiteral("target.txt"));
        if (existing == QLatin1String("file"))
            QVERIFY(WriteFile(path, "old"));
        // Both link rows point at target.txt; for "dangling" the target is never written.
        if (existing == QLatin1String("link") || existing == QLatin1String("dangling"))
            QVERIFY(QFile::link(target, path));
        if (existing == QLatin1String("link"))
            QVERIFY(WriteFile(target, "target"));
        TwzCMB archive;
        QVERIFY(archive.LoadIndex(WriteArchive(FDir->path(), {{"x.txt", "new"}})));
        TwzExtraction job(archive);
        Configure(job);
        job.SetKeepExisting(true);
        job.AddAllEntries();
        TwzExtraction::TwzResult result;
        job.Run([&](const TwzExtraction::TwzResult &Written) { result = Written; });
        // With nothing at the name, keep-existing writes the entry as usual.
        if (existing.isEmpty()) {
            QVERIFY(result.Ok());
            QCOMPARE(ReadFile(path), QByteArray("new"));
            return;
        }
        QCOMPARE(int(result.Status), int(TwzStatus::Exists));
        QCOMPARE(Tree(Out()), QStringList{u"x.txt"_s});
        if (existing == QLatin1String("file"))
            QCOMPARE(ReadFile(path), QByteArray("old"));
        else
            QVERIFY(QFileInfo(path).isSymLink());
        if (existing == QLatin1String("link"))
            QCOMPARE(ReadFile(target), QByteArray("target"));
        if (existing == QLatin1String("dangling"))
            QVERIFY(!QFileInfo::exists(target));
    }

    // Without its data file every entry fails with the file's name and the
    // reason, and nothing is written.
    void MissingDataFile()
    {
        TwzCMB archive;
        // data.bin is removed after the index is loaded. Even the empty entry "b" must then fail
        // as unreadable.
        QVERIFY(archive.LoadIndex(WriteArchive(FDir->path(), {{"a", "aa"}, {"b", ""}})));
        QVERIFY(QFile::remove(FDir->filePath(QStringLiteral("data.bin"))));
        QList<TwzExtraction::TwzResult> results;
        RunArchive(archive, &results);
        QCOMPARE(results.size(), 2);
        for (const TwzExtraction::TwzResult &result : std::as_const(results)) {
            QCOMPARE(int(result.Status), int(TwzStatus::EntryUnreadable));
            QVERIFY2(result.Reason.contains(QStringLiteral("data.bin")), qPrintable(result.Reason));
        }
        QVERIFY(Tree(Out()).isEmpty());
    }

    // Open on a missing folder throws TwzFolderOpenError carrying the folder's name and a reason.
    // The job is then run anyway, so that every entry fails as FolderNotCreatable and the missing
    // folder is not created.
    void OpenFailsOnMissingFolder()
    {
        TwzCMB archive;
        QVERIFY(archive.LoadIndex(WriteArchive(FDir->path(), {{"x", "x"}})));
        TwzExtraction job(archive);
        const QString missing = FDir->filePath(QStringLiteral("missing"));
        try {
            job.Open(missing);
            QFAIL("a missing folder opened");
        } catch (const TwzFolderOpenError &e) {
            QCOMPARE(e.FileName(), missing);
            QVERIFY(!e.Reason().isEmpty());
        }
        job.AddAllEntries();
        TwzExtraction::TwzResult result;
        job.Run([&](const TwzExtraction::TwzResult &Written) { result = Written; });
        QCOMPARE(int(result.Status), int(TwzStatus::FolderNotCreatable));
        QVERIFY(!QFileInfo::exists(FDir->filePath(QStringLiteral("missing"))));
    }

private:
    // The output folder made by init for each test.
    QString Out() const { return FDir->filePath(QStringLiteral("out")); }

    // Applies the global row's thread count and file mode, then opens the output folder. Tests
    // that change options call their setters after this, and SetThreads called later overrides the
    // count set here.
    void Configure(TwzExtraction &Job)
    {
        QFETCH_GLOBAL(int, threads);
        QFETCH_GLOBAL(bool, anonymous);
        Job.SetThreads(threads);
        Job.SetAnonymousFiles(anonymous);
        Job.Open(Out());
    }

    // Extracts every entry of Archive. Each result must arrive with Request 0, 1, 2 and so on, so
    // results are reported in request order even with two threads.
    void RunArchive(const TwzCMB &Archive, QList<TwzExtraction::TwzResult> *Results,
                    TwzExtraction::TwzSummary *Summary = nullptr)
    {
        TwzExtraction job(Archive);
        Configure(job);
        job.AddAllEntries();
        qsizetype next = 0;
        const TwzExtraction::TwzSummary summary =
            job.Run([&](const TwzExtraction::TwzResult &Result) {
                // A mismatch is recorded as a failure of the running test function.
                QCOMPARE(Result.Request, next++);
                if (Results)
                    Results->append(Result);
            });
        if (Summary)
            *Summary = summary;
    }

    // Writes and loads an archive of Entries, then runs it. If loading fails, it returns a
    // default-constructed summary without running, and Results is left untouched.
    TwzExtraction::TwzSummary RunSummary(const QList<TEntry> &Entries,
                                         QList<TwzExtraction::TwzResult> *Results = nullptr)
    {
        TwzCMB archive;
        TwzExtraction::TwzSummary summary;
        if (!archive.LoadIndex(WriteArchive(FDir->path(), Entries)))
            return summary;
        RunArchive(archive, Results, &summary);
        return summary;
    }

    // One string per result: the output path when it worked, or the reason when it failed.
    QStringList Run(const QList<TEntry> &Entries)
    {
        QList<TwzExtraction::TwzResult> results;
        RunSummary(Entries, &results);
        QStringList paths;
        for (const TwzExtraction::TwzResult &result : std::as_const(results))
            paths << (result.Ok() ? result.Path : result.Reason);
        return paths;
    }

    // Replaced in init. It holds index.cmb, data.bin, "out", and any folders or links a test adds
    // beside them.
    std::unique_ptr<QTemporaryDir> FDir;
};

// Runs the tests with a QCoreApplication and no GUI. The moc include is needed because the
// Q_OBJECT class is declared in this .cpp.
QTEST_GUILESS_MAIN(TstTwzExtraction)
#include "tst_twzextraction.moc"
