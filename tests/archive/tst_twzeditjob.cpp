// Names and paths in this test are plain ASCII or UTF-8 literals.
#undef QT_NO_CAST_FROM_ASCII

#include "cmbtestfiles.h"
#include "twzcmb.h"
#include "twzeditinputs.h"
#include "twzeditjob.h"
#include "twzentryreader.h"
#include "twzwriterlock.h"

#include <QBuffer>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

#include <csignal>
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <memory>

namespace {

using CmbTestFiles::ReadFile;
using CmbTestFiles::Tree;
using CmbTestFiles::WriteFile;
using TEntries = QList<QPair<QString, QByteArray>>;

// Names as the index holds them in CP932: "テキスト.txt", and a name with a
// pair of bytes that CP932 assigns no character, which no encoder could
// write again from its decoded form.
const QByteArray KanaName = "\x83\x65\x83\x4C\x83\x58\x83\x67.txt";
// Its bytes must reach a saved index unchanged: RoundTrip and SaveAs look for them verbatim.
const QByteArray UnmappedName = "odd\x85\x40.dat";

// Builds index text with CRLF line ends: a header, the data file line, a blank line, then for each
// entry its bracketed name, offset, size and a blank line. For example, {"a.txt", 0, 5} adds
// "[a.txt]\r\n0\r\n5\r\n\r\n".
QByteArray IndexOf(const QList<std::tuple<QByteArray, int, int>> &Entries,
                   const QByteArray &DataLine = "game.bin")
{
    QByteArray text = "[BinaryCombineData]\r\n" + DataLine + "\r\n\r\n";
    for (const auto &[name, offset, size] : Entries)
        text += "[" + name + "]\r\n" + QByteArray::number(offset) + "\r\n" +
                QByteArray::number(size) + "\r\n\r\n";
    return text;
}

// (name, bytes) of every entry as the reader sees them, in index order.
TEntries Entries(const QString &Index)
{
    TwzCMB archive;
    TEntries entries;
    // A load that fails gives an empty list, so comparing it with expected entries fails the test
    // instead of stopping it.
    if (!archive.LoadIndex(Index))
        return entries;
    for (qsizetype i = 0; i < archive.Count(); ++i) {
        QByteArray bytes;
        const TwzEntryReader::TwzResult read =
            TwzEntryReader::Read(archive, i, archive.ItemSize(i), bytes);
        // An unreadable entry is listed with a text in place of its bytes, so comparisons still
        // show which entry failed; Unreadable relies on the "<unreadable" prefix.
        if (!read.Ok())
            bytes = "<unreadable: " + read.Text().toUtf8() + ">";
        entries.append({archive.ItemName(i), bytes});
    }
    return entries;
}

// The name as the reader shows it, which is what the job's Name and Find work with.
QString Decoded(const QByteArray &Cp932)
{
    TwzLineDecoder decoder(TwzEncoding::Cp932);
    return decoder.Decode(Cp932);
}

} // namespace

// Each test function, and each data row, runs on its own temporary folder, made by init and
// removed by cleanup.
class TstTwzEditJob : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void RoundTrip_data();
    void RoundTrip();
    void RefusedNames_data();
    void RefusedNames();
    void ChangedOnDisk_data();
    void ChangedOnDisk();
    void Unreadable_data();
    void Unreadable();
    void PastTwoGiB_data();
    void PastTwoGiB();
    void FullDisk_data();
    void FullDisk();
    void StopLeavesArchive();
    void PutBack_data();
    void PutBack();
    void StoppedPutLeavesJob();
    void StoppedLoadLeavesJob();
    void WaitsForAnotherWriter();
    void SaveAs();
    void NewNamesEncoding_data();
    void NewNamesEncoding();
    void DataFileLeadingOut();
    void Find_data();
    void Find();
    void RenameMany_data();
    void RenameMany();
    void InterruptedCompaction_data();
    void InterruptedCompaction();

private:
    QString Path(const QString &Name) const { return FDir->filePath(Name); }
    // Writes a source file below src/ and returns its path.
    QString Source(const QString &Name, const QByteArray &Bytes);
    // The archive files and their bytes, to see that nothing changed.
    QByteArray Snapshot() const
    {
        // The index bytes, the data bytes and the folder's file list, joined with '|', so a
        // rewritten file or a leftover temporary file both change the result.
        return ReadFile(Path("game.cmb")) + '|' + ReadFile(Path("game.bin")) + '|' +
               Tree(FDir->path()).join(QLatin1Char(',')).toUtf8();
    }

    // Recreated for every test, so no test sees another's files.
    std::unique_ptr<QTemporaryDir> FDir;
    // The entries init wrote, as Entries reads them back.
    TEntries FStart;
    QByteArray FData;
};

void TstTwzEditJob::init()
{
    FDir = std::make_unique<QTemporaryDir>();
    QVERIFY(FDir->isValid());
    // Laid out for the four entries: AAAAA at 0-4, TEXT at 5-8, ODD at 9-11, BBBBBB at 12-17, 18
    // bytes in all.
    FData = "AAAAATEXTODDBBBBBB";
    QVERIFY(WriteFile(Path("game.bin"), FData));
    QVERIFY(WriteFile(
        Path("game.cmb"),
        IndexOf({{"a.txt", 0, 5}, {KanaName, 5, 4}, {UnmappedName, 9, 3}, {"sub\\b.bin", 12, 6}})));
    FStart = {{"a.txt", "AAAAA"},
              {Decoded(KanaName), "TEXT"},
              {Decoded(UnmappedName), "ODD"},
              {"sub\\b.bin", "BBBBBB"}};
    // Confirms that the fixture reads back before any test relies on it.
    QCOMPARE(Entries(Path("game.cmb")), FStart);
    // Source files go below src/, apart from the archive files that Snapshot and the tree checks
    // compare.
    QDir(FDir->path()).mkdir("src");
}

void TstTwzEditJob::cleanup()
{
    FDir.reset();
}

QString TstTwzEditJob::Source(const QString &Name, const QByteArray &Bytes)
{
    const QString path = Path("src/" + Name);
    // qFatal rather than QVERIFY, because QVERIFY returns from a function and this one must return
    // a QString.
    if (!WriteFile(path, Bytes))
        qFatal("cannot write %s", qPrintable(path));
    return path;
}

void TstTwzEditJob::RoundTrip_data()
{
    // Steps: "add NAME", "replace NAME", "delete NAME", "rename OLD=NEW",
    // "save" (an intermediate save by the same job).
    QTest::addColumn<QStringList>("steps");
    QTest::addColumn<bool>("compact");
    const QString kana = Decoded(KanaName);
    // Every scenario runs twice, once saving by appending and once by compacting.
    for (const bool compact : {false, true}) {
        const char *mode = compact ? " compacted" : "";
        QTest::addRow("add%s", mode) << QStringList{"add new\\c.txt"} << compact;
        QTest::addRow("add large%s", mode) << QStringList{"add big.bin"} << compact;
        QTest::addRow("replace%s", mode) << QStringList{"replace a.txt"} << compact;
        QTest::addRow("replace by empty%s", mode) << QStringList{"replace sub\\b.bin"} << compact;
        QTest::addRow("delete%s", mode) << QStringList{"delete " + kana} << compact;
        QTest::addRow("rename%s", mode) << QStringList{"rename a.txt=z\\a.txt"} << compact;
        QTest::addRow("rename into kana%s", mode)
            << QStringList{"rename sub\\b.bin=" + kana + "2"} << compact;
        QTest::addRow("all%s", mode) << QStringList{"replace " + kana, "delete a.txt",
                                                    "rename sub\\b.bin=b.bin", "add 新規.txt"}
                                     << compact;
        QTest::addRow("twice%s", mode) << QStringList{"add one.txt",  "save", "replace one.txt",
                                                      "delete a.txt", "save", "add two.txt"}
                                       << compact;
        // A save with no changes still has to complete and keep the archive whole.
        QTest::addRow("nothing%s", mode) << QStringList{} << compact;
    }
}

void TstTwzEditJob::RoundTrip()
{
    QFETCH(QStringList, steps);
    QFETCH(bool, compact);

    TwzEditJob job;
    QCOMPARE(job.Load(Path("game.cmb")), TwzEditJob::TwzStatus::Done);
    QCOMPARE(job.Count(), 4);
    // Mirrors the job: each step is applied both to the job and to this list, and the final save
    // must match it.
    TEntries expected = FStart;
    // An exact, case-sensitive search of the expected list that returns -1 when the name is
    // absent.
    const auto find = [&](const QString &Name) {
        for (qsizetype i = 0; i < expected.size(); ++i) {
            if (expected[i].first == Name)
                return i;
        }
        return qsizetype(-1);
    };
    int serial = 0;
    for (const QString &step : steps) {
        const QString verb = step.section(QLatin1Char(' '), 0, 0);
        const QString name = step.section(QLatin1Char(' '), 1);
        // big.bin gets 300000 bytes, and sub\b.bin gets none, so its replacement is empty; every
        // other step gets its own text, such as "add:new\c.txt".
        const QByteArray bytes = name == QLatin1String("big.bin") ? QByteArray(300000, 'g')
                                 : name == QLatin1String("sub\\b.bin")
                                     ? QByteArray()
                                     : (verb + ":" + name).toUtf8();
        // A source file is written for every step, delete, rename and save included, so the final
        // tree check must list all of them.
        const QString source = Source(QString::number(++serial), bytes);
        if (verb == QLatin1String("add")) {
            const TwzPackResult added = job.Add(name, source);
            QVERIFY2(added.Ok(), qPrintable(added.Reason));
            expected.append({name, bytes});
        } else if (verb == QLatin1String("replace")) {
            // Checks that Find succeeds first, so a lookup that returns -1 is not passed to
            // Replace.
            QVERIFY(job.Find(name) >= 0);
            const TwzPackResult replaced = job.Replace(job.Find(name), source);
            QVERIFY2(replaced.Ok(), qPrintable(replaced.Reason));
            expected[find(name)].second = bytes;
        } else if (verb == QLatin1String("delete")) {
            job.Delete({job.Find(name)});
            expected.removeAt(find(name));
        } else if (verb == QLatin1String("rename")) {
            const QString from = name.section(QLatin1Char('='), 0, 0);
            const QString to = name.section(QLatin1Char('='), 1);
            const TwzPackResult renamed = job.Rename(job.Find(from), to);
            QVERIFY2(renamed.Ok(), qPrintable(renamed.Reason));
            // Renaming keeps the row in its place in the expected list.
            expected[find(from)].first = to;
        } else {
            // An intermediate save uses the same mode as the final one.
            QCOMPARE(job.Save({compact}), TwzEditJob::TwzStatus::Done);
        }
    }
    // Nothing on disk changes before the save.
    if (!steps.contains(QStringLiteral("save")))
        QCOMPARE(Entries(Path("game.cmb")), FStart);
    QCOMPARE(job.Count(), expected.size());

    const TwzEditJob::TwzStatus status = job.Save({compact});
    // On failure, the message shows the path and reason of the first problem.
    QVERIFY2(status == TwzEditJob::TwzStatus::Done,
             qPrintable(job.Problems().value(0).Path + ": " + job.Problems().value(0).Reason));
    // A successful save leaves no pending changes.
    QVERIFY(!job.HasChanges());
    QCOMPARE(Entries(Path("game.cmb")), expected);
    // The folder holds only the archive's two files, src and each source file, so the save left no
    // temporary file behind. The "^" pattern prefixes every src entry with "src/".
    QCOMPARE(Tree(FDir->path()), QStringList({"game.bin", "game.cmb", "src"}) +
                                     QDir(Path("src"))
                                         .entryList(QDir::Files)
                                         .replaceInStrings(QRegularExpression("^"), "src/"));

    const QByteArray index = ReadFile(Path("game.cmb"));
    QVERIFY(index.startsWith("[BinaryCombineData]\r\ngame.bin\r\n\r\n"));
    QVERIFY(index.endsWith("\r\n\r\n"));
    // Equal counts for '\n' and "\r\n", and for '\r' and "\r\n", mean no line ends with a bare LF
    // or a bare CR.
    QCOMPARE(index.count('\n'), index.count("\r\n"));
    QCOMPARE(index.count('\r'), index.count("\r\n"));
    // Kept names keep their bytes, even those no encoder could write again.
    if (find(Decoded(UnmappedName)) >= 0)
        QVERIFY(index.contains("\r\n[" + UnmappedName + "]\r\n"));
    if (find(Decoded(KanaName)) >= 0)
        QVERIFY(index.contains("\r\n[" + KanaName + "]\r\n"));
    // When sub\b.bin is gone, find returns -1 and value(-1) yields an empty pair, so the offset
    // check below is skipped.
    if (!compact) {
        // Appending leaves every old byte where it was.
        QVERIFY(ReadFile(Path("game.bin")).startsWith(FData));
        if (expected.value(find(QStringLiteral("sub\\b.bin"))).second == "BBBBBB")
            QVERIFY(index.contains("[sub\\b.bin]\r\n12\r\n6\r\n"));
    } else {
        // After compaction, the data file holds exactly the live bytes. For example, "delete"
        // compacted leaves 5 + 3 + 6 = 14.
        qint64 total = 0;
        for (const auto &entry : expected)
            total += entry.second.size();
        QCOMPARE(QFileInfo(Path("game.bin")).size(), total);
    }
    // The job goes on from what it saved.
    QCOMPARE(job.Count(), expected.size());
    for (qsizetype i = 0; i < expected.size(); ++i)
        QCOMPARE(job.Name(i), expected[i].first);
}

void TstTwzEditJob::RefusedNames_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("notInEncoding");
    QTest::newRow("control character") << QStringLiteral("a\x01.txt") << false;
    QTest::newRow("parent folder") << QStringLiteral("..\\x.txt") << false;
    QTest::newRow("absolute") << QStringLiteral("\\etc\\x") << false;
    QTest::newRow("empty") << QString() << false;
    QTest::newRow("hangul") << QStringLiteral("한.txt") << true;
    QTest::newRow("emoji") << QStringLiteral("\U0001F600.txt") << true;
}

void TstTwzEditJob::RefusedNames()
{
    QFETCH(QString, name);
    QFETCH(bool, notInEncoding);
    TwzEditJob job;
    QCOMPARE(job.Load(Path("game.cmb")), TwzEditJob::TwzStatus::Done);
    const QString source = Source("x", "x");
    const TwzPackResult added = job.Add(name, source);
    QVERIFY(!added.Ok());
    // Only names that CP932 cannot hold report NotInEncoding; the path-shaped names are refused
    // for another kind.
    QCOMPARE(added.Kind == TwzPackNotice::TwzKind::NotInEncoding, notInEncoding);
    QVERIFY(!added.Reason.isEmpty());
    QCOMPARE(added.Path, name);
    // Renaming to the same name is refused as well, and the checks below show that neither refusal
    // changed the job.
    QVERIFY(!job.Rename(0, name).Ok());
    QCOMPARE(job.Count(), 4);
    QCOMPARE(job.Name(0), QStringLiteral("a.txt"));
    QVERIFY(!job.HasChanges());
}

void TstTwzEditJob::ChangedOnDisk_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<bool>("newFile");
    // The same size, another modification time.
    QTest::newRow("index rewritten") << "game.cmb" << QByteArray() << false;
    QTest::newRow("data grown") << "game.bin" << QByteArray("AAAAATEXTODDBBBBBBmore") << false;
    // The same size and bytes, another file.
    QTest::newRow("data replaced") << "game.bin" << QByteArray() << true;
    QTest::newRow("data replaced by other bytes")
        << "game.bin" << QByteArray("ZZZZZZZZZZZZZZZZZZ") << true;
}

void TstTwzEditJob::ChangedOnDisk()
{
    QFETCH(QString, file);
    QFETCH(QByteArray, bytes);
    QFETCH(bool, newFile);
    TwzEditJob job;
    QCOMPARE(job.Load(Path("game.cmb")), TwzEditJob::TwzStatus::Done);
    QVERIFY(job.Add("new.txt", Source("n", "new")).Ok());

    // Empty bytes mean the file is rewritten with its own content.
    const QByteArray content = bytes.isEmpty() ? ReadFile(Path(file)) : bytes;
    if (newFile)
        QVERIFY(QFile::remove(Path(file)));
    QVERIFY(WriteFile(Path(file), content));
    // times[0] is the access time, and UTIME_OMIT leaves it alone; times[1] sets the modification
    // time to a fixed second count that the fresh write could not have given.
    struct timespec times[2] = {{0, UTIME_OMIT}, {1000000000, 0}};
    QCOMPARE(::utimensat(AT_FDCWD, QFile::encodeName(Path(file)).constData(), times, 0), 0);
    const QByteArray before = Snapshot();

    // The tampering happened after Load, so the save must be refused.
    QCOMPARE(job.Save(), TwzEditJob::TwzStatus::Refused);
    QCOMPARE(job.Problems().size(), 1);
    QVERIFY(job.Problems()[0].Reason.contains("changed on disk"));
    // A refused save leaves both files and the folder exactly as they were.
    QCOMPARE(Snapshot(), before);
    // Saving under another name is still possible, with the bytes loaded.
    QCOMPARE(job.SaveAs(Path("copy.cmb")), TwzEditJob::TwzStatus::Done);
    TEntries entries = FStart;
    entries.append(qMakePair(QString("new.txt"), QByteArray("new")));
    QCOMPARE(Entries(Path("copy.cmb")), entries);
}

void TstTwzEditJob::Unreadable_data()
{
    QTest::addColumn<bool>("adds");
    QTest::addColumn<bool>("compact");
    QTest::addColumn<bool>("consent");
    QTest::addColumn<bool>("saved");
    QTest::newRow("delete only: appends nothing") << false << false << false << true;
    QTest::newRow("add without consent") << true << false << false << false;
    QTest::newRow("add with consent") << true << false << true << true;
    QTest::newRow("compact without consent") << false << true << false << false;
    QTest::newRow("compact with consent") << false << true << true << true;
}

void TstTwzEditJob::Unreadable()
{
    QFETCH(bool, adds);
    QFETCH(bool, compact);
    QFETCH(bool, consent);
    QFETCH(bool, saved);
    // "gone.txt" reaches past the data file's end: appended bytes would
    // become its bytes.
    QVERIFY(WriteFile(Path("game.cmb"),
                      IndexOf({{"a.txt", 0, 5}, {"gone.txt", 16, 5}, {"sub\\b.bin", 12, 6}})));
    TwzEditJob job;
    QCOMPARE(job.Load(Path("game.cmb")), TwzEditJob::TwzStatus::Done);
    // Only row 1, gone.txt, is reported; the other two entries lie inside the file.
    QCOMPARE(job.UnreadableRows(), QList<qsizetype>{1});
    // Deleting a.txt is a change that needs no appended bytes.
    job.Delete({0});
    if (adds)
        QVERIFY(job.Add("new.txt", Source("n", "NEW")).Ok());
    const QByteArray before = Snapshot();

    // The options are {compact, consent}; consent allows gone.txt to be dropped where appending or
    // compacting would otherwise be refused.
    const TwzEditJob::TwzStatus status = job.Save({compact, consent});
    if (!saved) {
        QCOMPARE(status, TwzEditJob::TwzStatus::Refused);
        QCOMPARE(job.Problems().size(), 1);
        QCOMPARE(job.Problems()[0].Path, QStringLiteral("gone.txt"));
        QCOMPARE(job.Problems()[0].Kind, TwzPackNotice::TwzKind::Unreadable);
        QCOMPARE(Snapshot(), before);
        return;
    }
    QCOMPARE(status, TwzEditJob::TwzStatus::Done);
    TEntries expected{{"sub\\b.bin", "BBBBBB"}};
    if (adds)
        expected.append({QStringLiteral("new.txt"), QByteArray("NEW")});
    // A delete-only save without compaction appends nothing, so gone.txt is kept as it was.
    if (!adds && !compact) {
        // Still listed, still unreadable.
        expected.prepend({"gone.txt", Entries(Path("game.cmb")).value(0).second});
        QVERIFY(expected[0].second.startsWith("<unreadable"));
    } else {
        QCOMPARE(job.Dropped(), QStringList{"gone.txt"});
        // Dropping gone.txt rewrites the data file down to the live bytes: 6 for sub\b.bin, plus 3
        // for NEW when added, giving 9.
        QCOMPARE(QFileInfo(Path("game.bin")).size(), adds ? 9 : 6);
        // A reason is given only when the job compacted without being asked to.
        QCOMPARE(job.CompactedBecause().isEmpty(), compact);
    }
    QCOMPARE(Entries(Path("game.cmb")), expected);
    QCOMPARE(Tree(FDir->path()), QStringList({"game.bin", "game.cmb", "src"}) +
                                     QStringList(adds ? QStringList{"src/n"} : QStringList{}));
}

void TstTwzEditJob::PastTwoGiB_data()
{
    QTest::addColumn<qint64>("used");
    QTest::addColumn<bool>("saved");
    // The data file is 2 GiB - 1 - 50 bytes long, holes mostly; appending
    // 100 bytes would pass the last offset the index can hold.
    QTest::newRow("fits without unused bytes") << qint64(18) << true;
    QTest::newRow("does not fit at all") << qint64(TwzEditJob::MaxDataSize - 60) << false;
}

void TstTwzEditJob::PastTwoGiB()
{
    QFETCH(qint64, used);
    QFETCH(bool, saved);
    // truncate grows the file to this size, with its first 18 bytes still FData.
    const qint64 size = TwzEditJob::MaxDataSize - 50;
    QVERIFY(::truncate(QFile::encodeName(Path("game.bin")).constData(), size) == 0);
    // a.txt covers bytes 0-4 and "all" covers bytes 0 to used-1. The two entries overlap, and each
    // is copied on its own when compacting.
    QVERIFY(WriteFile(Path("game.cmb"), IndexOf({{"a.txt", 0, 5}, {"all", 0, int(used)}})));
    const QByteArray index = ReadFile(Path("game.cmb"));

    TwzEditJob job;
    QCOMPARE(job.Load(Path("game.cmb")), TwzEditJob::TwzStatus::Done);
    // Appending 100 bytes at offset MaxDataSize - 50 would end 50 bytes past the limit.
    QVERIFY(job.Add("new.txt", Source("n", QByteArray(100, 'n'))).Ok());
    const TwzEditJob::TwzStatus status = job.Save();
    if (!saved) {
        QCOMPARE(status, TwzEditJob::TwzStatus::Refused);
        QVERIFY(job.Problems().value(0).Reason.contains("2 GiB"));
        QCOMPARE(ReadFile(Path("game.cmb")), index);
        QCOMPARE(QFileInfo(Path("game.bin")).size(), size);
        return;
    }
    // Compaction makes room: with used = 18, the result is 5 + 18 + 100 = 123 bytes. With used =
    // MaxDataSize - 60, even compaction would need MaxDataSize + 45, so that row is refused.
    QCOMPARE(status, TwzEditJob::TwzStatus::Done);
    QVERIFY(job.CompactedBecause().contains("2 GiB"));
    QCOMPARE(QFileInfo(Path("game.bin")).size(), 5 + used + 100);
    QCOMPARE(Entries(Path("game.cmb")),
             TEntries({{"a.txt", "AAAAA"}, {"all", FData}, {"new.txt", QByteArray(100, 'n')}}));
}

void TstTwzEditJob::FullDisk_data()
{
    QTest::addColumn<bool>("compact");
    QTest::newRow("append") << false;
    QTest::newRow("compact") << true;
}

void TstTwzEditJob::FullDisk()
{
    QFETCH(bool, compact);
    TwzEditJob job;
    QCOMPARE(job.Load(Path("game.cmb")), TwzEditJob::TwzStatus::Done);
    QVERIFY(job.Add("small.txt", Source("s", "small")).Ok());
    QVERIFY(job.Add("big.bin", Source("b", QByteArray(200000, 'b'))).Ok());
    const QByteArray before = Snapshot();

    // A file size limit fails writes past it with EFBIG, as a full disk
    // fails them with ENOSPC.
    std::signal(SIGXFSZ, SIG_IGN);
    rlimit old;
    ::getrlimit(RLIMIT_FSIZE, &old);
    rlimit limit = old;
    // 100000 bytes is less than big.bin's 200000, so the save cannot finish in either mode.
    limit.rlim_cur = 100000;
    QCOMPARE(::setrlimit(RLIMIT_FSIZE, &limit), 0);
    const TwzEditJob::TwzStatus status = job.Save({compact});
    ::setrlimit(RLIMIT_FSIZE, &old);

    QCOMPARE(status, TwzEditJob::TwzStatus::Failed);
    QVERIFY(job.Problems().value(0).Reason.contains("too large"));
    QCOMPARE(Snapshot(), before);
    // The changes are still there to be saved when there is room.
    QVERIFY(job.HasChanges());
    QCOMPARE(job.Save({compact}), TwzEditJob::TwzStatus::Done);
    // Four original entries plus the two added.
    QCOMPARE(Entries(Path("game.cmb")).size(), 6);
}

void TstTwzEditJob::StopLeavesArchive()
{
    TwzEditJob job;
    QCOMPARE(job.Load(Path("game.cmb")), TwzEditJob::TwzStatus::Done);
    QVERIFY(job.Add("one.bin", Source("1", QByteArray(300000, '1'))).Ok());
    QVERIFY(job.Add("two.bin", Source("2", QByteArray(300000, '2'))).Ok());
    const QByteArray before = Snapshot();
    qint64 calls = 0;
    // The progress callback stops the job on its first call, in the middle of the save.
    QCOMPARE(job.Save({}, [&](qint64, qint64) { ++calls, job.Stop(); }),
             TwzEditJob::TwzStatus::Cancelled);
    // Shows that the save reached its copying stage before it stopped.
    QVERIFY(calls > 0);
    QCOMPARE(Snapshot(), before);
}

namespace {

// What the job holds: every row's name, size and place, what a lookup of
// its name finds, and the changes.
QStringList Rows(const TwzEditJob &Job)
{
    QStringList rows;
    // Each line holds a row's name, size, offset, whether it has new bytes, and what Find returns
    // for its upper-cased name, so the lookup's state is compared along with the rows.
    for (qsizetype i = 0; i < Job.Count(); ++i)
        rows << QStringLiteral("%1 %2 %3 %4 %5")
                    .arg(Job.Name(i))
                    .arg(Job.Size(i))
                    .arg(Job.Offset(i))
                    .arg(Job.HasNewBytes(i))
                    .arg(Job.Find(Job.Name(i).toUpper()));
    // The number of changes is part of what must come back.
    rows << QStringLiteral("changes %1").arg(Job.Changes().size());
    // Names the steps add or rename to, which may not be there.
    for (const char *name : {"new.txt", "n.txt", "z.txt", "k.txt", "kept.txt"})
        rows << QStringLiteral("%1 at %2").arg(name).arg(Job.Find(name));
    // For names that are absent, Find gives -1, so these lines also catch a lookup that still
    // lists renamed or added rows.
    return rows;
}

} // namespace

void TstTwzEditJob::PutBack_data()
{
    // Steps as RoundTrip's, before the rows are kept and after.
    QTest::addColumn<QStringList>("before");
    QTest::addColumn<QStringList>("after");
    const QStringList none;
    QTest::newRow("add") << none << QStringList{"add new.txt"};
    QTest::newRow("replace") << none << QStringList{"replace a.txt"};
    QTest::newRow("add, then replace it") << none << QStringList{"add n.txt", "replace n.txt"};
    QTest::newRow("rename and delete")
        << none << QStringList{"rename a.txt=z.txt", "delete sub\\b.bin"};
    // Keep is taken after changes already exist; PutBack must return to those changes, not to the
    // loaded archive.
    QTest::newRow("after changes kept")
        << QStringList{"add kept.txt", "replace a.txt", "delete sub\\b.bin"}
        << QStringList{"replace kept.txt", "replace a.txt", "add NEW.txt", "rename kept.txt=k.txt"};
}

// Whatever is changed after the rows are kept, putting them back gives the
// job as it was, and a save then writes that.
void TstTwzEditJob::PutBack()
{
    QFETCH(QStringList, before);
    QFETCH(QStringList, after);
    TwzEditJob job;
    QCOMPARE(job.Load(Path("game.cmb")), TwzEditJob::TwzStatus::Done);
    int serial = 0;
    const auto apply = [&](const QStringList &Steps) {
        for (const QString &step : Steps) {
            const QString verb = step.section(QLatin1Char(' '), 0, 0);
            const QString name = step.section(QLatin1Char(' '), 1);
            // Each source holds as many 'x' bytes as its serial number, which runs across both
            // lists, so every file has a different size that shows in Rows.
            const QString source = Source(QString::number(++serial), QByteArray(serial, 'x'));
            if (verb == "add")
                QVERIFY(job.Add(name, source).Ok());
            else if (verb == "replace")
                QVERIFY(job.Replace(job.Find(name), source).Ok());
            else if (verb == "delete")
                job.Delete({job.Find(name)});
            else if (verb == "rename")
                QVERIFY(job.Rename(job.Find(name.section('=', 0, 0)), name.section('=', 1)).Ok());
        }
    };
    apply(before);
    // Captured before Keep, as the state PutBack must restore.
    const QStringList kept = Rows(job);
    TwzEditJob::TwzKept keep = job.Keep();
    apply(after);
    // The later steps must have changed something, or the restore would prove nothing.
    QVERIFY(Rows(job) != kept);
    job.PutBack(std::move(keep));
    QCOMPARE(Rows(job), kept);
    // Changes exist only if the earlier steps made some.
    QCOMPARE(job.HasChanges(), !before.isEmpty());
    // The saved index must list the restored rows, in the same order.
    QCOMPARE(job.Save(), TwzEditJob::TwzStatus::Done);
    QCOMPARE(Entries(Path("game.cmb")).size(), job.Count());
    for (qsizetype i = 0; i < job.Count(); ++i)
        QCOMPARE(Entries(Path("game.cmb"))[i].first, job.Name(i));
}

// A put of files that is stopped puts nothing and leaves the job as it was.
void TstTwzEditJob::StoppedPutLeavesJob()
{
    QVERIFY(QDir(Path("src")).mkpath("add/sub"));
    Source("add/one.txt", "1");
    Source("add/sub/two.txt", "22");
    TwzEditJob job;
    QCOMPARE(job.Load(Path("game.cmb")), TwzEditJob::TwzStatus::Done);
    const QStringList before = Rows(job);
    TwzEditInputs::TwzProgress progress;
    // Set before the call, so Put stops before taking any file.
    progress.Stop = true;
    const TwzEditInputs::TwzOutcome stopped =
        TwzEditInputs::Put(job, Path("src"), {"add"}, QString(), &progress);
    QVERIFY(stopped.Stopped);
    // A stopped put reports neither rows nor problems.
    QVERIFY(stopped.Rows.isEmpty() && stopped.Problems.isEmpty());
    QCOMPARE(Rows(job), before);
    QVERIFY(!job.HasChanges());
    // Not stopped: both files, and the count of what was found.
    progress.Stop = false;
    // Found is reset, so the count below covers only this put.
    progress.Found = 0;
    const TwzEditInputs::TwzOutcome put =
        TwzEditInputs::Put(job, Path("src"), {"add"}, QString(), &progress);
    QVERIFY(!put.Stopped);
    QCOMPARE(put.Rows.size(), 2);
    QCOMPARE(progress.Found.load(), 2);
    QCOMPARE(progress.Count.load(), 2);
    // Rows are named relative to the given root, with backslashes between the parts.
    QCOMPARE(job.Name(job.Count() - 1), QStringLiteral("add\\sub\\two.txt"));
}

// A load that is stopped takes nothing and leaves the job as it was, and
// the stop ends with it.
void TstTwzEditJob::StoppedLoadLeavesJob()
{
    TwzEditJob job;
    // A stop requested before Load cancels that load.
    job.Stop();
    QCOMPARE(job.Load(Path("game.cmb")), TwzEditJob::TwzStatus::Cancelled);
    QCOMPARE(job.Count(), 0);
    // The cancelled first load left the job without an index file.
    QVERIFY(job.IndexFile().isEmpty());
    // The stop was used up by the cancelled load, so this one completes.
    QCOMPARE(job.Load(Path("game.cmb")), TwzEditJob::TwzStatus::Done);
    job.Delete({0});
    const QStringList changed = Rows(job);
    job.Stop();
    // A cancelled reload keeps the unsaved delete and the rows as they were.
    QCOMPARE(job.Load(Path("game.cmb")), TwzEditJob::TwzStatus::Cancelled);
    QCOMPARE(Rows(job), changed);
    QVERIFY(job.HasChanges());
    QCOMPARE(job.Save(), TwzEditJob::TwzStatus::Done);
    QCOMPARE(Entries(Path("game.cmb")).size(), job.Count());
}

void TstTwzEditJob::WaitsForAnotherWriter()
{
    // Holds the archive's writer lock, so the job's save has to wait for it.
    TwzWriterLock other;
    QVERIFY(other.Acquire(Path("game.cmb")).Ok());
    TwzEditJob job;
    QCOMPARE(job.Load(Path("game.cmb")), TwzEditJob::TwzStatus::Done);
    QVERIFY(job.Add("new.txt", Source("n", "new")).Ok());
    int waited = 0;
    // Called while the save waits for the lock; stopping here turns the wait into Cancelled.
    job.SetLockWaiting([&] {
        ++waited;
        job.Stop();
    });
    const QByteArray before = Snapshot();
    QCOMPARE(job.Save(), TwzEditJob::TwzStatus::Cancelled);
    // Called once, then the stop ended the wait.
    QCOMPARE(waited, 1);
    QCOMPARE(Snapshot(), before);

    other.Release();
    job.SetLockWaiting([&] { ++waited; });
    QCOMPARE(job.Save(), TwzEditJob::TwzStatus::Done);
    // With the lock free, the save does not wait, so the count stays at 1.
    QCOMPARE(waited, 1);
}

void TstTwzEditJob::SaveAs()
{
    // A new archive, made from nothing.
    TwzEditJob fresh;
    // A job that never loaded has no index file.
    QVERIFY(fresh.Add("x.txt", Source("x", "XX")).Ok());
    QVERIFY(fresh.Add("y\\z.txt", Source("z", "")).Ok());
    // Save has no index to write to, so only SaveAs can make the archive.
    QCOMPARE(fresh.Save(), TwzEditJob::TwzStatus::Refused);
    QCOMPARE(fresh.SaveAs(Path("new.cmb")), TwzEditJob::TwzStatus::Done);
    QCOMPARE(Entries(Path("new.cmb")), TEntries({{"x.txt", "XX"}, {"y\\z.txt", ""}}));
    // With no data file name given, the data file takes the index's base name beside it.
    QCOMPARE(ReadFile(Path("new.bin")), QByteArray("XX"));

    // A copy of an edited archive; the original stays as it was.
    const QByteArray before = Snapshot();
    TwzEditJob job;
    QCOMPARE(job.Load(Path("game.cmb")), TwzEditJob::TwzStatus::Done);
    // Rows 0 and 3 are a.txt and sub\b.bin.
    job.Delete({0, 3});
    QCOMPARE(job.SaveAs(Path("copy.cmb"), "copy.dat"), TwzEditJob::TwzStatus::Done);
    // Compares the index and data fields of the snapshot, up to the second '|', because the file
    // list now includes the copy.
    QCOMPARE(Snapshot().left(before.indexOf('|', before.indexOf('|') + 1)),
             before.left(before.indexOf('|', before.indexOf('|') + 1)));
    // The copy holds only the kept entries, TEXT and ODD, packed together.
    QCOMPARE(ReadFile(Path("copy.dat")), QByteArray("TEXTODD"));
    // The unmapped name keeps its original bytes, now at offset 4 with size 3.
    QVERIFY(ReadFile(Path("copy.cmb")).contains("\r\n[" + UnmappedName + "]\r\n4\r\n3\r\n"));
    // After SaveAs, the job works on the copy.
    QCOMPARE(job.IndexFile(), Path("copy.cmb"));
}

void TstTwzEditJob::NewNamesEncoding_data()
{
    QTest::addColumn<QByteArray>("name"); // the index's one entry
    QTest::addColumn<TwzEncoding>("encoding");
    QTest::addColumn<QByteArray>("written"); // the new name as the index holds it
    // The two forms the test expects for the new name "新規.txt": cp932 when CP932 is chosen, utf8
    // when UTF-8 is.
    const QByteArray cp932 = "\x90\x56\x8B\x4B.txt", utf8 = "新規.txt";
    // ASCII alone reads as UTF-8, and is as much the format's own CP932.
    QTest::newRow("ASCII") << QByteArray("a.txt") << TwzEncoding::Auto << cp932;
    QTest::newRow("ASCII, UTF-8 asked for") << QByteArray("a.txt") << TwzEncoding::Utf8 << utf8;
    QTest::newRow("UTF-8") << QByteArray("名前.txt") << TwzEncoding::Auto << utf8;
    QTest::newRow("Shift-JIS") << KanaName << TwzEncoding::Auto << cp932;
}

// New names are written in the encoding the index has, CP932 when either
// would read it the same.
void TstTwzEditJob::NewNamesEncoding()
{
    QFETCH(QByteArray, name);
    QFETCH(TwzEncoding, encoding);
    QFETCH(QByteArray, written);
    // The index has one entry, named with the row's bytes.
    QVERIFY(WriteFile(Path("game.cmb"), IndexOf({{name, 0, 5}})));
    TwzEditJob job;
    // The encoding the index is read with, Auto or forced.
    QCOMPARE(job.Load(Path("game.cmb"), encoding), TwzEditJob::TwzStatus::Done);
    QVERIFY(job.Add("新規.txt", Source("n", "N")).Ok());
    QCOMPARE(job.Save(), TwzEditJob::TwzStatus::Done);
    // On failure, the message shows the whole index.
    QVERIFY2(ReadFile(Path("game.cmb")).contains("\r\n[" + written + "]\r\n"),
             ReadFile(Path("game.cmb")).constData());
}

void TstTwzEditJob::DataFileLeadingOut()
{
    // The index in arch/ names a data file beside that folder.
    QVERIFY(QDir(FDir->path()).mkdir("arch"));
    QVERIFY(WriteFile(Path("outside.bin"), "SECRET"));
    // The data line points out of arch/, to a file beside that folder.
    QVERIFY(WriteFile(Path("arch/x.cmb"), IndexOf({{"s.txt", 0, 6}}, "..\\outside.bin")));
    TwzEditJob job;
    QCOMPARE(job.Load(Path("arch/x.cmb")), TwzEditJob::TwzStatus::Done);
    // The job treats s.txt as unreadable instead of reading outside the folder.
    QCOMPARE(job.UnreadableRows(), QList<qsizetype>{0});
    QVERIFY(job.Add("new.txt", Source("n", "new")).Ok());
    QCOMPARE(job.Save(), TwzEditJob::TwzStatus::Refused);
    // Without consent to drop s.txt, a copy is refused too.
    QCOMPARE(job.SaveAs(Path("arch/copy.cmb")), TwzEditJob::TwzStatus::Refused);
    // The options are {compact, consent}, as in Unreadable's Save: consent lets s.txt be dropped,
    // so the copy holds only new.txt.
    QCOMPARE(job.SaveAs(Path("arch/copy.cmb"), QString(), {false, true}),
             TwzEditJob::TwzStatus::Done);
    QCOMPARE(ReadFile(Path("arch/copy.bin")), QByteArray("new"));
    // The file outside the folder is left untouched.
    QCOMPARE(ReadFile(Path("outside.bin")), QByteArray("SECRET"));
}

// The test functions defined below still run, because the class above declares them as slots.
QTEST_GUILESS_MAIN(TstTwzEditJob)
#include "tst_twzeditjob.moc"

void TstTwzEditJob::Find_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<qsizetype>("row");
    QTest::newRow("as stored") << "sub\\b.bin" << qsizetype(3);
    QTest::newRow("case") << "SUB\\B.BIN" << qsizetype(3);
    // The lookup ignores case and treats '/' as '\'.
    QTest::newRow("slash") << "sub/b.bin" << qsizetype(3);
    QTest::newRow("kana") << Decoded(KanaName) << qsizetype(1);
    // Full-width letters are not folded to ASCII, so this name is not found.
    QTest::newRow("full-width differs") << "ａ.txt" << qsizetype(-1);
    // A row added after the lookup was built is found as well, with case and separator folded.
    QTest::newRow("added, slash") << "NEW/X.TXT" << qsizetype(4);
    // A folder prefix alone is not an entry.
    QTest::newRow("none") << "sub" << qsizetype(-1);
}

void TstTwzEditJob::Find()
{
    QFETCH(QString, name);
    QFETCH(qsizetype, row);
    TwzEditJob job;
    QCOMPARE(job.Load(Path("game.cmb")), TwzEditJob::TwzStatus::Done);
    QCOMPARE(job.Find("a.txt"), 0); // the lookup is built before the add
    QVERIFY(job.Add("new\\x.txt", Source("x", "x")).Ok());
    // Row 4 is the added new\x.txt; the other rows are those init wrote.
    QCOMPARE(job.Find(name), row);
}

void TstTwzEditJob::RenameMany_data()
{
    QTest::addColumn<QList<qsizetype>>("rows");
    QTest::addColumn<QStringList>("names");
    QTest::addColumn<qsizetype>("refusedAt"); // -1: done
    QTest::addColumn<QStringList>("after");
    const QString kana = Decoded(KanaName);
    const QString odd = Decoded(UnmappedName);
    const QStringList start{"a.txt", kana, odd, "sub\\b.bin"};
    // Both rows are renamed in one call, so taking each other's names is no clash.
    QTest::newRow("swap two names")
        << QList<qsizetype>{0, 1} << QStringList{kana, "a.txt"} << qsizetype(-1)
        << QStringList{kana, "a.txt", odd, "sub\\b.bin"};
    // Refused, because SUB/B.BIN names sub\b.bin once case and separator are folded.
    QTest::newRow("onto a kept name, another case and separator")
        << QList<qsizetype>{0} << QStringList{"SUB/B.BIN"} << qsizetype(0) << start;
    // x.txt and X.TXT clash with each other, so the second name, at 1, is refused.
    QTest::newRow("two onto one name")
        << QList<qsizetype>{0, 3} << QStringList{"x.txt", "X.TXT"} << qsizetype(1) << start;
    // A row may change only the case of its own name.
    QTest::newRow("a change of case")
        << QList<qsizetype>{3} << QStringList{"SUB\\B.bin"} << qsizetype(-1)
        << QStringList{"a.txt", kana, odd, "SUB\\B.bin"};
    // One refused name leaves every row unchanged, including row 0, whose new name was accepted.
    QTest::newRow("a refused name leaves the others")
        << QList<qsizetype>{0, 3} << QStringList{"ok.txt", "..\\b.bin"} << qsizetype(1) << start;
}

void TstTwzEditJob::RenameMany()
{
    QFETCH(QList<qsizetype>, rows);
    QFETCH(QStringList, names);
    QFETCH(qsizetype, refusedAt);
    QFETCH(QStringList, after);
    TwzEditJob job;
    QCOMPARE(job.Load(Path("game.cmb")), TwzEditJob::TwzStatus::Done);
    const TwzEditJob::TwzRenameResult renamed = job.Rename(rows, names);
    QCOMPARE(renamed.Ok(), refusedAt < 0);
    // At is the index into names, not a row number.
    QCOMPARE(renamed.At, refusedAt);
    if (refusedAt >= 0)
        QCOMPARE(renamed.Path, names[refusedAt]);
    QStringList now;
    for (qsizetype i = 0; i < job.Count(); ++i)
        now.append(job.Name(i));
    QCOMPARE(now, after);
    // A refused rename records no change at all.
    QCOMPARE(job.HasChanges(), refusedAt < 0);
    // The folder lookup folds case and separator, and finds row 3 under either name it ends with.
    QCOMPARE(job.RowsInFolder("SUB/"), QList<qsizetype>{3});
}

void TstTwzEditJob::InterruptedCompaction_data()
{
    // The folder as a compaction that deleted a.txt left it, killed after
    // each of its steps: which index is in place, which files hold the old
    // and the fresh data file ("=": one file by two names).
    QTest::addColumn<bool>("indexNamesInterim");
    // game.bin as "old" (untouched), "fresh", "none" (removed) or "=" (a hard link to the interim
    // file).
    QTest::addColumn<QString>("dataFile");
    QTest::addColumn<QString>("interim");
    // Whether the index was rewritten for the fresh layout without a.txt.
    QTest::addColumn<bool>("compacted");
    QTest::newRow("fresh file named") << false << "old"
                                      << "fresh" << false;
    QTest::newRow("index names it") << true << "old"
                                    << "fresh" << true;
    QTest::newRow("old data file gone") << true << "none"
                                        << "fresh" << true;
    QTest::newRow("linked") << true << "="
                            << "fresh" << true;
    QTest::newRow("renamed, no hard links") << true << "fresh"
                                            << "none" << true;
    QTest::newRow("index names the data file") << false << "="
                                               << "fresh" << true;
}

void TstTwzEditJob::InterruptedCompaction()
{
    QFETCH(bool, indexNamesInterim);
    QFETCH(QString, dataFile);
    QFETCH(QString, interim);
    QFETCH(bool, compacted);
    // The data without a.txt's five bytes, so every later offset moves down by 5.
    const QByteArray fresh = "TEXTODDBBBBBB";
    const QList<std::tuple<QByteArray, int, int>> freshEntries = {
        {KanaName, 0, 4}, {UnmappedName, 4, 3}, {"sub\\b.bin", 7, 6}};
    // The index is rewritten only once the compaction has reached that step.
    if (compacted)
        QVERIFY(WriteFile(
            Path("game.cmb"),
            IndexOf(freshEntries, indexNamesInterim ? ".game.bin.compacting" : "game.bin")));
    // The interim file holds the fresh data in every row but the last.
    if (interim == "fresh")
        QVERIFY(WriteFile(Path(".game.bin.compacting"), fresh));
    if (dataFile == "none")
        QVERIFY(QFile::remove(Path("game.bin")));
    else if (dataFile == "fresh")
        QVERIFY(QFile::remove(Path("game.bin")) && WriteFile(Path("game.bin"), fresh));
    else if (dataFile == "=")
        QVERIFY(QFile::remove(Path("game.bin")) &&
                ::link(QFile::encodeName(Path(".game.bin.compacting")).constData(),
                       QFile::encodeName(Path("game.bin")).constData()) == 0);
    TEntries entries = FStart;
    if (compacted)
        entries.removeFirst();
    // Each state reads whole, but for the moment in which a file system
    // without hard links has renamed the fresh file before the index follows.
    if (interim != "none")
        QCOMPARE(Entries(Path("game.cmb")), entries);

    // The next save finishes what was left, and saves.
    TwzEditJob job;
    QCOMPARE(job.Load(Path("game.cmb")), TwzEditJob::TwzStatus::Done);
    QVERIFY(job.Add("new.txt", Source("n", "new")).Ok());
    QCOMPARE(job.Save(), TwzEditJob::TwzStatus::Done);
    entries.append(qMakePair(QString("new.txt"), QByteArray("new")));
    QCOMPARE(Entries(Path("game.cmb")), entries);
    // The index names game.bin again, not the interim file.
    QVERIFY(ReadFile(Path("game.cmb")).startsWith("[BinaryCombineData]\r\ngame.bin\r\n"));
    // The old or the fresh data, with the new bytes appended. For example, compacted gives
    // "TEXTODDBBBBBB" plus "new", 16 bytes.
    QCOMPARE(ReadFile(Path("game.bin")), (compacted ? fresh : FData) + "new");
    // Only top-level names are kept, so no interim file may remain beside the archive.
    QCOMPARE(Tree(FDir->path()).filter(QRegularExpression("^[^/]*$")),
             QStringList({"game.bin", "game.cmb", "src"}));
    QCOMPARE(job.DataFilePath(), Path("game.bin"));
}
