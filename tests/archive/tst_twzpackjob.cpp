/*
 * Tests the pack job, which walks a folder tree and writes an index file together with a data
 * file, by reading the result back through TwzCMB and TwzEntryReader and comparing it with the
 * files on disk. Each test function gets a fresh temporary folder holding "tree" (the input) and
 * "out" (where the archive goes). The tests cover entry order, the exact index bytes, refusals
 * that must leave an existing archive untouched, skipped links and special files, ordering after
 * an earlier index, files that change between Prepare and Run, stopping, the data appender on its
 * own, a low open-file limit, and files that grow or cannot be read.
 */
#include "cmbhandles.h"
#include "cmbnoaccess.h"
#include "cmbtestfiles.h"
#include "twzcmb.h"
#include "twzdataappender.h"
#include "twzentryreader.h"
#include "twzinputwalker.h"
#include "twzpackjob.h"

#include <QBuffer>
#include <QTemporaryDir>
#include <QTest>

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <memory>

namespace {

using CmbTestFiles::ReadFile;
using CmbTestFiles::Tree;
using CmbTestFiles::WriteFile;
using TFiles = QList<QPair<QByteArray, QByteArray>>; // path below the tree (bytes) -> content

// Writes a file by its raw path bytes, making the folders on the way.
bool WriteRaw(const QByteArray &Path, const QByteArray &Content)
{
    // The search starts at index 1, so the leading "/" of an absolute path is not taken as a
    // folder to make; every prefix up to a slash is then created, e.g. "/t/tree/a/b.txt" makes
    // "/t", "/t/tree" and "/t/tree/a". Failures here, such as a folder already existing, are
    // ignored; the open below reports any real failure.
    for (qsizetype slash = Path.indexOf('/', 1); slash > 0; slash = Path.indexOf('/', slash + 1))
        ::mkdir(Path.left(slash).constData(), 0777);
    // Opening by raw bytes is what allows names that are not valid UTF-8, such as "\xff.txt", to
    // be created.
    const int fd = ::open(Path.constData(), O_WRONLY | O_CREAT | O_TRUNC, 0666);
    if (fd < 0)
        return false;
    // A short write counts as a failure, and so does a failing close.
    const bool ok = ::write(fd, Content.constData(), size_t(Content.size())) == Content.size();
    return ::close(fd) == 0 && ok;
}

// Byte i is (i*131 + Seed) % 251; with seed 1 the bytes begin 1, 132, 12. Each seed gives
// different contents, so two files whose data were swapped do not compare equal.
QByteArray Pattern(qint64 Size, int Seed)
{
    QByteArray bytes(Size, Qt::Uninitialized);
    for (qint64 i = 0; i < Size; ++i)
        bytes[i] = char((i * 131 + Seed) % 251);
    return bytes;
}

// (name, bytes) of every entry, in index order.
QList<QPair<QString, QByteArray>> Entries(const QString &Index)
{
    // If the index cannot be loaded, the list comes back empty, so the callers' comparisons fail
    // on size instead of reading an archive that is not there.
    TwzCMB archive;
    QList<QPair<QString, QByteArray>> entries;
    if (!archive.LoadIndex(Index))
        return entries;
    for (qsizetype i = 0; i < archive.Count(); ++i) {
        QByteArray bytes;
        // Each entry is read at its full recorded size, so bytes holds the entry's whole content.
        TwzEntryReader::Read(archive, i, archive.ItemSize(i), bytes);
        entries.append({archive.ItemName(i), bytes});
    }
    return entries;
}

using CmbHandles::OpenHandles;

// A lower limit of open files for as long as it lives.
class TFileLimit
{
public:
    // Only the soft limit is lowered and the hard one is kept; Set reports whether the new limit
    // was accepted.
    explicit TFileLimit(rlim_t Soft)
    {
        ::getrlimit(RLIMIT_NOFILE, &FOld);
        rlimit lowered = FOld;
        lowered.rlim_cur = Soft;
        FSet = ::setrlimit(RLIMIT_NOFILE, &lowered) == 0;
    }
    // The old limits are put back even if a QVERIFY left the test early, so later tests run under
    // the normal limit.
    ~TFileLimit() { ::setrlimit(RLIMIT_NOFILE, &FOld); }
    bool Set() const { return FSet; }

private:
    rlimit FOld{};
    bool FSet = false;
};

QStringList Names(const QString &Index)
{
    QStringList names;
    for (const auto &[name, bytes] : Entries(Index))
        names << name;
    return names;
}

} // namespace

class TstTwzPackJob : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void Order_data();
    void Order();
    void ComponentOrder_data();
    void ComponentOrder();
    void ExactBytes();
    void RoundTrip_data();
    void RoundTrip();
    void Refusals_data();
    void Refusals();
    void SkipsLinksAndSpecialFiles();
    void Like_data();
    void Like();
    void ChangedAfterPrepare_data();
    void ChangedAfterPrepare();
    void LinkInPlaceAfterPrepare_data();
    void LinkInPlaceAfterPrepare();
    void Stop_data();
    void Stop();
    void Appender_data();
    void Appender();
    void AppenderNoticesShrunkFile_data();
    void AppenderNoticesShrunkFile();
    void DeepTreeWithFewHandles_data();
    void DeepTreeWithFewHandles();
    void FileGrowingWhileRead();
    void UnreadableInputSkipped();

private:
    QString Path(const QString &Name) const { return FDir->filePath(Name); }
    // The name is appended to the encoded folder path as raw bytes, so names that are not UTF-8
    // survive unchanged.
    QByteArray TreePath(const QByteArray &Name) const
    {
        return QFile::encodeName(Path(QStringLiteral("tree/"))) + Name;
    }
    void MakeTree(const TFiles &Files);
    TwzPackJob::TwzSettings Settings() const;

    // Resetting it in cleanup removes the whole temporary folder, so no test sees another test's
    // files.
    std::unique_ptr<QTemporaryDir> FDir;
};

void TstTwzPackJob::init()
{
    // Runs before every test function and every data row, so each of them starts from an empty
    // tree and an empty out.
    FDir = std::make_unique<QTemporaryDir>();
    QVERIFY(FDir->isValid());
    QVERIFY(QDir(FDir->path()).mkpath(QStringLiteral("tree")));
    QVERIFY(QDir(FDir->path()).mkpath(QStringLiteral("out")));
}

void TstTwzPackJob::cleanup()
{
    // A name that is not UTF-8 is beyond QTemporaryDir.
    ::unlink(TreePath("\xff.txt").constData());
    // The unlink above has to run first: the non-UTF-8 name is removed by its bytes before the
    // folder as a whole is deleted.
    FDir.reset();
}

void TstTwzPackJob::MakeTree(const TFiles &Files)
{
    for (const auto &[path, content] : Files)
        QVERIFY2(WriteRaw(TreePath(path), content), path.constData());
}

TwzPackJob::TwzSettings TstTwzPackJob::Settings() const
{
    TwzPackJob::TwzSettings settings;
    // Every other setting stays at its default, so the encoding here is whatever the job uses when
    // none is set, which ExactBytes checks byte by byte.
    settings.Root = Path(QStringLiteral("tree"));
    settings.IndexFile = Path(QStringLiteral("out/a.cmb"));
    return settings;
}

void TstTwzPackJob::Order_data()
{
    QTest::addColumn<QStringList>("files");
    QTest::addColumn<QStringList>("names");
    // A folder's entries come together, before a sibling that only
    // extends its name; code points, not UTF-16 units, decide (U+FF71
    // before U+1F600, whose first unit is a surrogate).
    QTest::newRow("components and code points")
        << QStringList{QStringLiteral("😀"),   QStringLiteral("ｱ"),   QStringLiteral("日本"),
                       QStringLiteral("é"),   QStringLiteral("ab"),  QStringLiteral("a.b"),
                       QStringLiteral("a-c"), QStringLiteral("a/b"), QStringLiteral("A")}
        << QStringList{QStringLiteral("A"),    QStringLiteral("a\\b"), QStringLiteral("a-c"),
                       QStringLiteral("a.b"),  QStringLiteral("ab"),   QStringLiteral("é"),
                       QStringLiteral("日本"), QStringLiteral("ｱ"),    QStringLiteral("😀")};
    // "d/e/a" and "d/e/f" come before "d/e0" because the contents of folder e come before any
    // sibling whose name merely extends "e"; z comes last.
    QTest::newRow("deep folders") << QStringList{QStringLiteral("z"), QStringLiteral("d/e/f"),
                                                 QStringLiteral("d/e0"), QStringLiteral("d/e/a")}
                                  << QStringList{QStringLiteral("d\\e\\a"),
                                                 QStringLiteral("d\\e\\f"), QStringLiteral("d\\e0"),
                                                 QStringLiteral("z")};
}

void TstTwzPackJob::Order()
{
    QFETCH(QStringList, files);
    QFETCH(QStringList, names);
    // Each file holds its own path as content, so a misplaced entry would also show wrong bytes.
    for (const QString &file : files)
        MakeTree({{file.toUtf8(), file.toUtf8()}});
    TwzPackJob::TwzSettings settings = Settings();
    // UTF-8 is needed because names such as the emoji cannot be written in CP932.
    settings.Encoding = TwzEncoding::Utf8;
    TwzPackJob job(settings);
    QCOMPARE(job.Run(), TwzPackJob::TwzStatus::Done);
    QCOMPARE(Names(settings.IndexFile), names);
}

void TstTwzPackJob::ComponentOrder_data()
{
    QTest::addColumn<QByteArray>("left");
    QTest::addColumn<QByteArray>("right");
    QTest::addColumn<bool>("before");
    // "a" is a prefix of "a-", so folder a and everything in it come first, whatever follows the
    // slash.
    QTest::newRow("folder before longer name") << QByteArray("a/z") << QByteArray("a-") << true;
    QTest::newRow("longer name after folder") << QByteArray("a-") << QByteArray("a/z") << false;
    QTest::newRow("prefix first") << QByteArray("ab") << QByteArray("abc") << true;
    QTest::newRow("equal") << QByteArray("ab") << QByteArray("ab") << false;
    // The bytes compare as unsigned: 'z' (0x7A) comes before the lead byte 0xC3.
    QTest::newRow("bytes unsigned") << QByteArray("z") << QByteArray("\xc3\xa9") << true;
}

void TstTwzPackJob::ComponentOrder()
{
    QFETCH(QByteArray, left);
    QFETCH(QByteArray, right);
    QFETCH(bool, before);
    QCOMPARE(TwzInputWalker::ComesBefore(left, right), before);
}

void TstTwzPackJob::ExactBytes()
{
    MakeTree({{"ソフト/表.txt", "xyz"}, {"a.txt", ""}, {"B.txt", "1"}});
    TwzPackJob::TwzSettings settings = Settings();
    settings.DataFileName = QStringLiteral("x.bin");
    TwzPackJob job(settings);
    QCOMPARE(job.Run(), TwzPackJob::TwzStatus::Done);
    // The index holds a header section naming the data file, then one section per entry with its
    // name, offset and size, every line ending in CRLF and every section closed by a blank line.
    // B.txt sits at offset 0 with size 1, a.txt at 1 with size 0, and the non-ASCII name at 1 with
    // size 3; its name is stored in the default encoding's bytes, with a backslash as the
    // separator.
    QCOMPARE(ReadFile(settings.IndexFile),
             QByteArray("[BinaryCombineData]\r\nx.bin\r\n\r\n"
                        "[B.txt]\r\n0\r\n1\r\n\r\n"
                        "[a.txt]\r\n1\r\n0\r\n\r\n"
                        "[\x83\x5c\x83\x74\x83\x67\\\x95\x5c.txt]\r\n1\r\n3\r\n\r\n"));
    // The empty a.txt adds nothing, so the data file is "1" from B.txt followed by "xyz".
    QCOMPARE(ReadFile(Path(QStringLiteral("out/x.bin"))), QByteArray("1xyz"));
    // Only the two archive files are left in out, with no temporary files beside them.
    QCOMPARE(Tree(Path(QStringLiteral("out"))),
             QStringList({QStringLiteral("a.cmb"), QStringLiteral("x.bin")}));
}

void TstTwzPackJob::RoundTrip_data()
{
    QTest::addColumn<int>("encoding");
    QTest::addColumn<QStringList>("paths");
    QTest::addColumn<TFiles>("files");
    QTest::addColumn<QStringList>("names"); // expected entries, in order
    const TFiles japanese{{"ソフト/表紙.txt", "表紙"},
                          {"ソフト/空.dat", ""},
                          {"img/sub/a.png", Pattern(300000, 1)},
                          {"img/b.png", Pattern(5000, 2)},
                          {"readme.txt", "hello"}};
    const QStringList all{QStringLiteral("img\\b.png"), QStringLiteral("img\\sub\\a.png"),
                          QStringLiteral("readme.txt"), QStringLiteral("ソフト\\空.dat"),
                          QStringLiteral("ソフト\\表紙.txt")};
    // The same files are packed under both encodings and must read back with the same names and
    // bytes.
    QTest::newRow("cp932") << int(TwzEncoding::Cp932) << QStringList() << japanese << all;
    QTest::newRow("utf-8") << int(TwzEncoding::Utf8) << QStringList() << japanese << all;
    QTest::newRow("utf-8, beyond cp932")
        << int(TwzEncoding::Utf8) << QStringList()
        << TFiles{{"café/😀.txt", "smile"}, {"한.txt", ""}}
        << QStringList{QStringLiteral("café\\😀.txt"), QStringLiteral("한.txt")};
    // The folder "ソフト" and one of its files are both given, yet the file appears only once, and
    // "./img/sub/" is accepted as written; readme.txt and img/b.png are not given, so they are
    // left out.
    QTest::newRow("given paths, overlapping")
        << int(TwzEncoding::Cp932)
        << QStringList{QStringLiteral("ソフト"), QStringLiteral("./img/sub/"),
                       QStringLiteral("ソフト/表紙.txt")}
        << japanese
        << QStringList{QStringLiteral("img\\sub\\a.png"), QStringLiteral("ソフト\\空.dat"),
                       QStringLiteral("ソフト\\表紙.txt")};
    // With no files at all, the final progress call still has to report 0 entries, since the check
    // below compares against a starting value of -1.
    QTest::newRow("empty tree") << int(TwzEncoding::Cp932) << QStringList() << TFiles()
                                << QStringList();
    // More files and bytes than one read-ahead buffer holds, large ones among them.
    TFiles many;
    QStringList manyNames;
    for (int i = 0; i < 2000; ++i) {
        // Zero-padded, so that the order packed is the order made.
        const QByteArray name = QStringLiteral("d%1/f%2.bin")
                                    .arg(i / 100, 2, 10, QLatin1Char('0'))
                                    .arg(i, 4, 10, QLatin1Char('0'))
                                    .toLatin1();
        // Every 97th file is large, e.g. i = 97 gives 200097 bytes; the rest are (i*131) % 3000
        // bytes, e.g. 131 for i = 1 and 13 for i = 23.
        const int size = i % 97 == 0 ? 200000 + i : (i * 131) % 3000;
        many.append({name, Pattern(size, i)});
        manyNames << QString::fromLatin1(name).replace(QLatin1Char('/'), QLatin1Char('\\'));
    }
    QTest::newRow("many, over several buffers")
        << int(TwzEncoding::Cp932) << QStringList() << many << manyNames;
}

void TstTwzPackJob::RoundTrip()
{
    QFETCH(int, encoding);
    QFETCH(QStringList, paths);
    QFETCH(TFiles, files);
    QFETCH(QStringList, names);
    MakeTree(files);
    // Every row also gets an empty folder; it must produce no entry and no notice, as the expected
    // names and the empty Skipped list show.
    QVERIFY(QDir().mkpath(Path(QStringLiteral("tree/empty/folder"))));
    TwzPackJob::TwzSettings settings = Settings();
    settings.Encoding = static_cast<TwzEncoding>(encoding);
    settings.Paths = paths;
    TwzPackJob job(settings);
    qint64 lastEntries = -1, lastBytes = -1;
    // Neither count may ever go down, and the last call has to report every entry and the job's
    // TotalBytes.
    QCOMPARE(job.Run([&](qint64 Entries, qint64 Bytes) {
        QVERIFY(Entries >= lastEntries && Bytes >= lastBytes);
        lastEntries = Entries;
        lastBytes = Bytes;
    }),
             TwzPackJob::TwzStatus::Done);
    QVERIFY(job.Problems().isEmpty());
    QVERIFY(job.Skipped().isEmpty());
    QCOMPARE(lastEntries, names.size());
    QCOMPARE(lastBytes, job.TotalBytes());

    const auto entries = Entries(settings.IndexFile);
    QStringList read;
    for (const auto &[name, bytes] : entries) {
        read << name;
        QString path = name;
        path.replace(QLatin1Char('\\'), QLatin1Char('/'));
        // Entry names use backslashes, so they are turned back into slashes to find the source
        // file.
        QCOMPARE(bytes, ReadFile(Path(QStringLiteral("tree/") + path)));
    }
    QCOMPARE(read, names);
}

void TstTwzPackJob::Refusals_data()
{
    QTest::addColumn<TFiles>("files");
    QTest::addColumn<QString>("change"); // what differs from the plain settings
    QTest::addColumn<QString>("path");   // the file named; empty: any
    QTest::addColumn<QString>("reason");
    QTest::addColumn<bool>("notInEncoding");
    const TFiles fine{{"ok.txt", "ok"}};
    // NotInEncoding defaults to false, so only the encoding rows need to pass it.
    auto row = [](const char *Name, const TFiles &Files, const char *Change, const QString &Path,
                  const char *Reason, bool NotInEncoding = false) {
        QTest::newRow(Name) << Files << QString::fromUtf8(Change) << Path
                            << QString::fromUtf8(Reason) << NotInEncoding;
    };
    // The reason has to quote the character that cannot be written as well as its code point.
    row("not in cp932", fine + TFiles{{"café.txt", ""}}, "", QStringLiteral("café.txt"),
        "\"é\", U+00E9", true);
    row("emoji in cp932", fine + TFiles{{"a/😀", ""}}, "", QStringLiteral("a/😀"), "U+1F600", true);
    // CP932 bytes C3 BD are valid UTF-8 (ý): a reader that guesses would
    // read another name.
    row("reads as utf-8", TFiles{{"ﾃｽ", ""}}, "", QStringLiteral("ﾃｽ"), "take this CP932", true);
    // An empty path accepts a matching reason on any notice.
    row("control character", fine + TFiles{{"a\x01z", ""}}, "", QString(), "control character");
    row("header name", fine + TFiles{{"binarycombinedata", ""}}, "",
        QStringLiteral("binarycombinedata"), "header name");
    row("leading space", fine + TFiles{{" a", ""}}, "", QStringLiteral(" a"), "space");
    row("trailing space", fine + TFiles{{"d/a ", ""}}, "", QStringLiteral("d/a "), "space");
    row("backslash", fine + TFiles{{"a\\b", ""}}, "", QStringLiteral("a\\b"), "\"\\\"");
    row("drive letter", fine + TFiles{{"c:x", ""}}, "", QStringLiteral("c:x"), "drive letter");
    // The notice's path is left unchecked here, and cleanup removes this file by its raw bytes.
    row("not utf-8", fine + TFiles{{"\xff.txt", ""}}, "", QString(), "not valid UTF-8");
    // The file d/x is made so that folder d exists for an index placed inside the tree.
    row("index inside the tree", fine, "index in tree", QString(), "inside the folder");
    // a.cmb is both one of the given paths and the index about to be written.
    row("old index given", fine + TFiles{{"a.cmb", "old"}}, "index in root, given", QString(),
        "one of the files");
    // Resizing gives a file of exactly 2^31 bytes without writing any data, and that size is
    // refused.
    row("entry too large", fine, "sparse 2 GiB", QStringLiteral("big"), "larger than 2 GiB");
    // Each 1610612736-byte file stays below 2 GiB on its own, but together they come to 3 GiB; the
    // notice names big2, the file that would end past the limit.
    row("total too large", fine, "two sparse 1.5 GiB", QStringLiteral("big2"), "would end past");
    // After "path " the rest of the text is used as the single given path.
    row("missing path", fine, "path nothere", QStringLiteral("nothere"), "No such file");
    row("path outside", fine, "path ../out", QStringLiteral("../out"), "not below");
    row("path through a link", fine, "path link/ok.txt", QStringLiteral("link/ok.txt"),
        "symbolic link");
    row("data name with slash", fine, "data sub/x.bin", QString(), "bare file name");
    row("data name a section", fine, "data [x]", QString(), "square brackets");
    row("data name the index's", fine, "data a.cmb", QString(), "same file");
    row("data name not in cp932", fine, "data é.bin", QString(), "cannot be written", true);
    row("folder at the index's name", fine, "index a folder", QString(), "Is a directory");
    row("missing root", fine, "root missing", QString(), "No such file");
    row("missing like index", fine, "like missing", QString(), "No such file");
}

void TstTwzPackJob::Refusals()
{
    QFETCH(TFiles, files);
    QFETCH(QString, change);
    QFETCH(QString, path);
    QFETCH(QString, reason);
    QFETCH(bool, notInEncoding);
    MakeTree(files);
    // An archive of the same name is already there and must stay as it was.
    QVERIFY(WriteFile(Path(QStringLiteral("out/a.cmb")), "old index"));
    QVERIFY(WriteFile(Path(QStringLiteral("out/a.bin")), "old data"));
    TwzPackJob::TwzSettings settings = Settings();
    if (change == QLatin1String("index in tree")) {
        settings.IndexFile = Path(QStringLiteral("tree/d/a.cmb"));
        MakeTree({{"d/x", ""}});
    } else if (change == QLatin1String("index in root, given")) {
        settings.IndexFile = Path(QStringLiteral("tree/a.cmb"));
        settings.Paths = QStringList{QStringLiteral("ok.txt"), QStringLiteral("a.cmb")};
    } else if (change.startsWith(QLatin1String("sparse"))) {
        QVERIFY(WriteFile(Path(QStringLiteral("tree/big")), QByteArray()));
        QVERIFY(QFile::resize(Path(QStringLiteral("tree/big")), 2147483648LL));
    } else if (change == QLatin1String("two sparse 1.5 GiB")) {
        for (const QString &name : {QStringLiteral("tree/big1"), QStringLiteral("tree/big2")}) {
            QVERIFY(WriteFile(Path(name), QByteArray()));
            QVERIFY(QFile::resize(Path(name), 1610612736LL));
        }
    } else if (change.startsWith(QLatin1String("path "))) {
        // tree/link points at tree itself, so "link/ok.txt" reaches a real file only by passing
        // through the link.
        QVERIFY(QFile::link(Path(QStringLiteral("tree")), Path(QStringLiteral("tree/link"))));
        settings.Paths = QStringList{change.mid(5)};
    } else if (change.startsWith(QLatin1String("data "))) {
        settings.DataFileName = change.mid(5);
    } else if (change == QLatin1String("index a folder")) {
        settings.IndexFile = Path(QStringLiteral("out/dir"));
        QVERIFY(QDir().mkpath(Path(QStringLiteral("out/dir"))));
    } else if (change == QLatin1String("root missing")) {
        settings.Root = Path(QStringLiteral("nowhere"));
    } else if (change == QLatin1String("like missing")) {
        settings.LikeIndex = Path(QStringLiteral("none.cmb"));
    }
    // A listing of the whole temporary folder is taken, so any file left behind, in out or
    // anywhere else, would show up.
    const QStringList before = Tree(FDir->path());

    TwzPackJob job(settings);
    QCOMPARE(job.Run(), TwzPackJob::TwzStatus::Refused);
    bool found = false;
    for (const TwzPackNotice &notice : job.Problems()) {
        // A notice matches when its path is right (or none is required) and its reason contains
        // the expected text; every match must then agree with notInEncoding about its kind.
        if ((path.isEmpty() || notice.Path == path) && notice.Reason.contains(reason)) {
            found = true;
            QCOMPARE(notice.Kind == TwzPackNotice::TwzKind::NotInEncoding, notInEncoding);
        }
    }
    // The problems are printed only when no notice matched, to show what came instead.
    if (!found) {
        for (const TwzPackNotice &notice : job.Problems())
            qWarning() << notice.Path << notice.Reason;
    }
    QVERIFY(found);
    // Nothing written, nothing left behind.
    QCOMPARE(Tree(FDir->path()), before);
    QCOMPARE(ReadFile(Path(QStringLiteral("out/a.cmb"))), QByteArray("old index"));
    QCOMPARE(ReadFile(Path(QStringLiteral("out/a.bin"))), QByteArray("old data"));
}

void TstTwzPackJob::SkipsLinksAndSpecialFiles()
{
    // outside/secret.txt lies inside the tree, so it is packed under its own path; only the link
    // to its folder is skipped.
    MakeTree({{"a.txt", "a"}, {"outside/secret.txt", "secret"}});
    const QString tree = Path(QStringLiteral("tree"));
    QVERIFY(QFile::link(tree + QStringLiteral("/a.txt"), tree + QStringLiteral("/link.txt")));
    QVERIFY(QFile::link(tree + QStringLiteral("/outside"), tree + QStringLiteral("/dirlink")));
    QCOMPARE(::mkfifo(QFile::encodeName(tree + QStringLiteral("/fifo")).constData(), 0666), 0);
    TwzPackJob job(Settings());
    QCOMPARE(job.Run(), TwzPackJob::TwzStatus::Done);
    QStringList skipped;
    for (const TwzPackNotice &notice : job.Skipped())
        skipped << notice.Path + QStringLiteral(": ") + notice.Reason;
    // The order of skips is not part of what is checked, so they are sorted first.
    skipped.sort();
    QCOMPARE(skipped.size(), 3);
    QVERIFY2(skipped[0].startsWith(QStringLiteral("dirlink: is a symbolic link")),
             qPrintable(skipped[0]));
    QVERIFY2(skipped[1].startsWith(QStringLiteral("fifo: is not a regular file")),
             qPrintable(skipped[1]));
    QVERIFY2(skipped[2].startsWith(QStringLiteral("link.txt: is a symbolic link")),
             qPrintable(skipped[2]));
    QCOMPARE(Names(Settings().IndexFile),
             QStringList({QStringLiteral("a.txt"), QStringLiteral("outside\\secret.txt")}));
}

void TstTwzPackJob::Like_data()
{
    QTest::addColumn<QStringList>("like");
    QTest::addColumn<QStringList>("files");
    QTest::addColumn<QStringList>("names");
    QTest::addColumn<QStringList>("missing");
    // The earlier index decides both order and spelling, so the file z.txt is stored as "Z.txt"
    // and sub/b.txt as "sub\\B.TXT"; gone.txt has no file and is reported missing. Files it does
    // not list follow in walk order, 0.txt before new.txt.
    QTest::newRow("order, spelling, new and missing files")
        << QStringList{QStringLiteral("Z.txt"), QStringLiteral("sub\\B.TXT"),
                       QStringLiteral("gone.txt"), QStringLiteral("a.txt")}
        << QStringList{QStringLiteral("a.txt"), QStringLiteral("new.txt"),
                       QStringLiteral("sub/b.txt"), QStringLiteral("z.txt"),
                       QStringLiteral("0.txt")}
        << QStringList{QStringLiteral("Z.txt"), QStringLiteral("sub\\B.TXT"),
                       QStringLiteral("a.txt"), QStringLiteral("0.txt"), QStringLiteral("new.txt")}
        << QStringList{QStringLiteral("gone.txt")};
    // Both A.txt and a.txt exist, and the one whose spelling matches exactly takes the listed
    // place; the other follows as a new file.
    QTest::newRow("the same spelling preferred")
        << QStringList{QStringLiteral("a.txt")}
        << QStringList{QStringLiteral("A.txt"), QStringLiteral("a.txt")}
        << QStringList{QStringLiteral("a.txt"), QStringLiteral("A.txt")} << QStringList();
    // The same name listed twice with different case: the single file fills the first listing, and
    // the second is not reported as missing.
    QTest::newRow("a name given twice")
        << QStringList{QStringLiteral("ソ.txt"), QStringLiteral("ソ.TXT")}
        << QStringList{QStringLiteral("ソ.txt")} << QStringList{QStringLiteral("ソ.txt")}
        << QStringList();
}

void TstTwzPackJob::Like()
{
    QFETCH(QStringList, like);
    QFETCH(QStringList, files);
    QFETCH(QStringList, names);
    QFETCH(QStringList, missing);
    // Offsets and sizes in this index are all 0; only its names are used.
    QByteArray index = "[BinaryCombineData]\r\nlike.bin\r\n\r\n";
    for (const QString &name : like)
        index += "[" + name.toUtf8() + "]\r\n0\r\n0\r\n\r\n";
    QVERIFY(WriteFile(Path(QStringLiteral("like.cmb")), index));
    for (const QString &file : files)
        MakeTree({{file.toUtf8(), file.toUtf8()}});
    TwzPackJob::TwzSettings settings = Settings();
    settings.LikeIndex = Path(QStringLiteral("like.cmb"));
    TwzPackJob job(settings);
    QCOMPARE(job.Run(), TwzPackJob::TwzStatus::Done);
    QCOMPARE(job.Missing(), missing);
    const auto entries = Entries(settings.IndexFile);
    QStringList read;
    for (const auto &[name, bytes] : entries) {
        read << name;
        // Each entry still holds its own file's bytes.
        QVERIFY(files.contains(QString::fromUtf8(bytes)));
        // Comparing the bytes with the entry name, case ignored, proves that a change of spelling
        // did not hand an entry another file's content.
        QCOMPARE(
            QString::fromUtf8(bytes).compare(
                QString(name).replace(QLatin1Char('\\'), QLatin1Char('/')), Qt::CaseInsensitive),
            0);
    }
    QCOMPARE(read, names);
}

void TstTwzPackJob::ChangedAfterPrepare_data()
{
    // A null array, QByteArray(), differs from an empty one, QByteArray(""), and that difference
    // chooses between removing b and emptying it.
    QTest::addColumn<QByteArray>("content"); // null: the file is removed
    QTest::addColumn<QStringList>("names");
    QTest::addColumn<bool>("foundEmpty"); // every file was empty when found
    const QStringList all{QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c")};
    QTest::newRow("grown") << QByteArray("a longer text") << all << false;
    // Twice BufferedLimit, so the new content is larger than what is read ahead.
    QTest::newRow("grown past the files read ahead")
        << Pattern(TwzDataAppender::BufferedLimit * 2, 3) << all << false;
    QTest::newRow("filled where all were empty") << QByteArray("now filled") << all << true;
    QTest::newRow("emptied") << QByteArray("") << all << false;
    QTest::newRow("removed") << QByteArray()
                             << QStringList{QStringLiteral("a"), QStringLiteral("c")} << false;
}

void TstTwzPackJob::ChangedAfterPrepare()
{
    QFETCH(QByteArray, content);
    QFETCH(QStringList, names);
    QFETCH(bool, foundEmpty);
    // With repeat 0 every file is empty when Prepare finds it; otherwise each holds its letter
    // three times, e.g. "aaa".
    const int repeat = foundEmpty ? 0 : 3;
    MakeTree({{"a", QByteArray("a").repeated(repeat)},
              {"b", QByteArray("b").repeated(repeat)},
              {"c", QByteArray("c").repeated(repeat)}});
    TwzPackJob job(Settings());
    // Prepare finds the files; b is changed only after it, and Run then packs what is there at
    // that point.
    QCOMPARE(job.Prepare(), TwzPackJob::TwzStatus::Done);
    if (content.isNull())
        QVERIFY(QFile::remove(Path(QStringLiteral("tree/b"))));
    else
        QVERIFY(WriteFile(Path(QStringLiteral("tree/b")), content));
    QCOMPARE(job.Run(), TwzPackJob::TwzStatus::Done);
    // A removed file is a skip, while a grown or emptied one is not.
    QCOMPARE(job.Skipped().size(), content.isNull() ? 1 : 0);
    // Offsets and sizes are those of the files as they were read.
    const auto entries = Entries(Settings().IndexFile);
    QStringList read;
    for (const auto &[name, bytes] : entries) {
        read << name;
        // b must hold what was on disk when it was read, e.g. "a longer text" rather than "bbb",
        // while a and c keep their three letters each.
        QCOMPARE(bytes, name == QLatin1String("b") ? content : name.toUtf8().repeated(repeat));
    }
    QCOMPARE(read, names);
}

// A file, or a folder on the way to it, that became a symbolic link since
// it was found is not followed, whether the file is read ahead or on its own.
void TstTwzPackJob::LinkInPlaceAfterPrepare_data()
{
    QTest::addColumn<QByteArray>("replaced"); // made a link to itself moved aside
    QTest::addColumn<qint64>("size");         // of d/b
    QTest::newRow("small file") << QByteArray("d/b") << qint64(3);
    QTest::newRow("large file") << QByteArray("d/b") << TwzDataAppender::BufferedLimit * 2;
    // Here folder d itself becomes the link, yet the notice still names the file d/b.
    QTest::newRow("folder on the way") << QByteArray("d") << qint64(3);
}

void TstTwzPackJob::LinkInPlaceAfterPrepare()
{
    QFETCH(QByteArray, replaced);
    QFETCH(qint64, size);
    MakeTree({{"a", "aaa"}, {"d/b", Pattern(size, 2)}, {"e", "eee"}});
    TwzPackJob job(Settings());
    QCOMPARE(job.Prepare(), TwzPackJob::TwzStatus::Done);
    const QByteArray path = TreePath(replaced);
    const QByteArray moved = path + ".moved";
    // The link points at the moved original, so the same data stays reachable and only the link
    // check can leave it out.
    QCOMPARE(::rename(path.constData(), moved.constData()), 0);
    QCOMPARE(::symlink(moved.constData(), path.constData()), 0);
    QCOMPARE(job.Run(), TwzPackJob::TwzStatus::Done);
    QCOMPARE(job.Skipped().size(), 1);
    QCOMPARE(job.Skipped()[0].Path, QStringLiteral("d/b"));
    QCOMPARE(job.Skipped()[0].Reason,
             QStringLiteral("is a symbolic link now; not followed, skipped"));
    // a and e on either side are still packed as usual.
    QCOMPARE(Names(Settings().IndexFile), (QStringList{QStringLiteral("a"), QStringLiteral("e")}));
}

void TstTwzPackJob::Stop_data()
{
    QTest::addColumn<int>("stopAt"); // the progress call that stops; -1: before Run
    QTest::addColumn<qint64>("size");
    QTest::addColumn<int>("files");
    QTest::newRow("before run") << -1 << qint64(10) << 2;
    QTest::newRow("first file") << 0 << qint64(10) << 2;
    QTest::newRow("inside a large file") << 1 << qint64(20 << 20) << 2;
    QTest::newRow("after the last file") << 1 << qint64(10) << 2;
    // 1000 files of 20000 bytes each: the 301st progress call comes while later files are still
    // being read ahead.
    QTest::newRow("while files are read ahead") << 300 << qint64(20000) << 1000;
}

void TstTwzPackJob::Stop()
{
    QFETCH(int, stopAt);
    QFETCH(qint64, size);
    QFETCH(int, files);
    TFiles tree;
    for (int i = 0; i < files; ++i)
        tree.append({i < 2 ? QByteArray(1, char('a' + i)) : "c" + QByteArray::number(i),
                     Pattern(size, i + 1)});
    MakeTree(tree);
    QVERIFY(WriteFile(Path(QStringLiteral("out/a.cmb")), "old index"));
    QVERIFY(WriteFile(Path(QStringLiteral("out/a.bin")), "old data"));
    const QStringList before = Tree(FDir->path());
    TwzPackJob job(Settings());
    QCOMPARE(job.Prepare(), TwzPackJob::TwzStatus::Done);
    if (stopAt < 0)
        job.Stop();
    int calls = 0;
    const TwzPackJob::TwzStatus status = job.Run([&](qint64, qint64) {
        // calls counts from 0 and is compared before being incremented, so Stop is called on call
        // number stopAt; -1 never matches, and that row stops before Run instead.
        if (calls++ == stopAt)
            job.Stop();
    });
    // After a cancel the tree listing must be unchanged, and the old index and data must keep
    // their contents.
    QCOMPARE(status, TwzPackJob::TwzStatus::Cancelled);
    QCOMPARE(Tree(FDir->path()), before);
    QCOMPARE(ReadFile(Path(QStringLiteral("out/a.cmb"))), QByteArray("old index"));
    QCOMPARE(ReadFile(Path(QStringLiteral("out/a.bin"))), QByteArray("old data"));
}

void TstTwzPackJob::Appender_data()
{
    QTest::addColumn<QList<qint64>>("sizes");
    QTest::addColumn<bool>("kernelCopy");
    const qint64 limit = TwzDataAppender::BufferedLimit;
    const qint64 buffer = TwzDataAppender::BufferSize;
    // The sizes sit on and around BufferedLimit, BufferSize and KernelChunk, with 0 and small
    // sizes mixed in between, so every way through the appender gets used.
    const QList<qint64> sizes{0,          1,         limit,
                              limit + 1,  7,         buffer - 9,
                              buffer + 3, limit - 1, TwzDataAppender::KernelChunk + 5,
                              3};
    QTest::newRow("kernel copy") << sizes << true;
    QTest::newRow("read and write") << sizes << false;
}

void TstTwzPackJob::Appender()
{
    QFETCH(QList<qint64>, sizes);
    QFETCH(bool, kernelCopy);
    const QByteArray out = QFile::encodeName(Path(QStringLiteral("data")));
    const int fd = ::open(out.constData(), O_WRONLY | O_CREAT | O_TRUNC, 0666);
    QVERIFY(fd >= 0);
    QByteArray expected;
    {
        TwzDataAppender appender(fd);
        appender.SetKernelCopy(kernelCopy);
        for (qsizetype i = 0; i < sizes.size(); ++i) {
            const QByteArray bytes = Pattern(sizes[i], int(i));
            const QByteArray in = QFile::encodeName(Path(QStringLiteral("in")));
            // The same input file is rewritten for each size; WriteRaw truncates it, so no bytes
            // remain from the previous content.
            QVERIFY(WriteRaw(in, bytes));
            const int input = ::open(in.constData(), O_RDONLY);
            // Each Append is given the file's exact size, and Size must then equal the total of
            // all bytes appended so far.
            QCOMPARE(appender.Append(input, sizes[i]).Status, TwzDataAppender::TwzStatus::Appended);
            ::close(input);
            expected += bytes;
            QCOMPARE(appender.Size(), expected.size());
        }
        // The result of Flush must convert to false.
        QVERIFY(!appender.Flush());
    }
    ::close(fd);
    // The file is read only after the appender's scope has ended and fd has been closed.
    QVERIFY(ReadFile(Path(QStringLiteral("data"))) == expected);
}

void TstTwzPackJob::AppenderNoticesShrunkFile_data()
{
    QTest::addColumn<qint64>("size");
    QTest::addColumn<bool>("kernelCopy");
    QTest::newRow("buffered") << qint64(100) << true;
    // Unlike the 100-byte row, both of these rows use a 3 MiB file.
    QTest::newRow("kernel copy") << qint64(3 << 20) << true;
    QTest::newRow("read and write") << qint64(3 << 20) << false;
}

void TstTwzPackJob::AppenderNoticesShrunkFile()
{
    QFETCH(qint64, size);
    QFETCH(bool, kernelCopy);
    // The file is shorter than it was found to be: the data file must end
    // where it stood before it.
    const QByteArray out = QFile::encodeName(Path(QStringLiteral("data")));
    const QByteArray in = QFile::encodeName(Path(QStringLiteral("in")));
    const int fd = ::open(out.constData(), O_WRONLY | O_CREAT | O_TRUNC, 0666);
    QVERIFY(fd >= 0);
    {
        TwzDataAppender appender(fd);
        appender.SetKernelCopy(kernelCopy);
        QVERIFY(WriteRaw(in, "first"));
        int input = ::open(in.constData(), O_RDONLY);
        QCOMPARE(appender.Append(input, 5).Status, TwzDataAppender::TwzStatus::Appended);
        ::close(input);
        // The file is rewritten one byte shorter than the size passed to Append, so the copy ends
        // early and the result is Changed.
        QVERIFY(WriteRaw(in, Pattern(size - 1, 3)));
        input = ::open(in.constData(), O_RDONLY);
        QCOMPARE(appender.Append(input, size).Status, TwzDataAppender::TwzStatus::Changed);
        ::close(input);
        // The data size stays at 5, so the next file starts right after "first".
        QCOMPARE(appender.Size(), 5);
        QVERIFY(WriteRaw(in, "last"));
        input = ::open(in.constData(), O_RDONLY);
        QCOMPARE(appender.Append(input, 4).Status, TwzDataAppender::TwzStatus::Appended);
        ::close(input);
        QVERIFY(!appender.Flush());
    }
    ::close(fd);
    // None of the shortened file's bytes may remain between the two.
    QCOMPARE(ReadFile(Path(QStringLiteral("data"))), QByteArray("firstlast"));
}

// The walk keeps a handle per folder only while handles last: a tree far
// deeper than the open-file limit is packed whole, beside folders that are
// wide.
void TstTwzPackJob::DeepTreeWithFewHandles_data()
{
    QTest::addColumn<int>("depth");
    QTest::newRow("30 levels") << 30;
    QTest::newRow("300 levels") << 300;
}

void TstTwzPackJob::DeepTreeWithFewHandles()
{
    QFETCH(int, depth);
    QByteArray deep;
    // Each level adds three bytes ("dN/"), so deep.left(3 * i) is the path of the first i levels.
    for (int i = 0; i < depth; ++i)
        deep += "d" + QByteArray::number(i % 10) + "/";
    TFiles files{{deep + "deep.txt", "deep"}, {"top.txt", "top"}};
    for (int i = 0; i < 40; ++i)
        files.append({"wide/" + QByteArray::number(i) + "/f.txt", QByteArray::number(i)});
    // A side.txt every 7 levels, starting at i = 0, which puts one at the top of the tree.
    for (int i = 0; i < depth; i += 7)
        files.append({deep.left(3 * i) + "side.txt", QByteArray::number(i)});
    MakeTree(files);

    const int open = OpenHandles();
    // The count is taken before the limit is lowered: below 20 open handles, a limit of 32 still
    // leaves more than a dozen to spare.
    QVERIFY2(open < 20, qPrintable(QString::number(open)));
    TwzPackJob::TwzStatus status;
    TwzPackJob job(Settings());
    {
        // The limit applies to Run alone and is lifted again before the archive is read back.
        const TFileLimit limit(32);
        QVERIFY(limit.Set());
        status = job.Run();
    }
    const QList<TwzPackNotice> notices = job.Skipped() + job.Problems();
    QVERIFY2(notices.isEmpty(), qPrintable(notices.value(0).Path.right(40) + QStringLiteral(": ") +
                                           notices.value(0).Reason));
    QCOMPARE(status, TwzPackJob::TwzStatus::Done);
    const auto entries = Entries(Settings().IndexFile);
    QCOMPARE(entries.size(), files.size());
    QByteArray deepName = deep + "deep.txt";
    deepName.replace('/', '\\');
    bool found = false;
    for (const auto &[name, bytes] : entries)
        found = found || (name.toUtf8() == deepName && bytes == "deep");
    QVERIFY(found);
}

// A file that grows while it is copied is cut at the size it had when it
// was opened, and said to have changed.
void TstTwzPackJob::FileGrowingWhileRead()
{
    // Three times BufferedLimit, so the first progress call comes while a.log is still being
    // copied.
    const QByteArray original = Pattern(TwzDataAppender::BufferedLimit * 3, 5);
    MakeTree({{"a.log", original}, {"b.txt", "b"}});
    TwzPackJob job(Settings());
    bool grown = false;
    const TwzPackJob::TwzStatus status = job.Run([&](qint64, qint64) {
        // The first call comes from inside the copy of a.log.
        if (!grown) {
            QFile file(Path(QStringLiteral("tree/a.log")));
            // The append happens only once, 11 bytes, with grown guarding against repeats.
            grown = file.open(QIODevice::Append) && file.write("more lines\n") == 11;
        }
    });
    QVERIFY(grown);
    QCOMPARE(status, TwzPackJob::TwzStatus::Done);
    QVERIFY(job.Skipped().isEmpty());
    // A grown file is reported under Changed and not under Skipped, and its entry keeps exactly
    // the original bytes.
    QCOMPARE(job.Changed().size(), 1);
    QCOMPARE(job.Changed()[0].Path, QStringLiteral("a.log"));
    QVERIFY2(job.Changed()[0].Reason.startsWith(QStringLiteral("file changed as we read it")),
             qPrintable(job.Changed()[0].Reason));
    const auto entries = Entries(Settings().IndexFile);
    QCOMPARE(entries.size(), 2);
    QCOMPARE(entries[0].second, original);
    QCOMPARE(entries[1].second, QByteArray("b"));
}

// A file that cannot be read is left out and said to be skipped; the rest
// is packed.
void TstTwzPackJob::UnreadableInputSkipped()
{
    MakeTree({{"a.txt", "a"}, {"b.txt", "secret"}, {"c.txt", "c"}});
    // With every permission removed, b.txt cannot be opened for reading.
    QVERIFY(QFile::setPermissions(Path(QStringLiteral("tree/b.txt")), QFileDevice::Permissions()));
    TwzPackJob job(Settings());
    TwzPackJob::TwzStatus status;
    {
        const CmbNoAccess::TWithoutAccessOverride noAccess;
        // When the override cannot be given up, b.txt might still be readable, so the test is
        // skipped rather than failed.
        if (!noAccess.Active())
            QSKIP("cannot give up the right to read every file");
        status = job.Run();
    }
    QCOMPARE(status, TwzPackJob::TwzStatus::Done);
    QCOMPARE(job.Skipped().size(), 1);
    QCOMPARE(job.Skipped()[0].Path, QStringLiteral("b.txt"));
    // The reason is the system's text for EACCES followed by "; skipped".
    QCOMPARE(job.Skipped()[0].Reason,
             QString::fromLocal8Bit(strerror(EACCES)) + QStringLiteral("; skipped"));
    QCOMPARE(Names(Settings().IndexFile),
             (QStringList{QStringLiteral("a.txt"), QStringLiteral("c.txt")}));
}

QTEST_GUILESS_MAIN(TstTwzPackJob)
#include "tst_twzpackjob.moc"
