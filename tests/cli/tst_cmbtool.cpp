/*
 * Runs the cmbtool program as a child process against small index and data archives built in a
 * fresh temporary folder, and checks its exit status, standard output, standard error and the
 * files it leaves behind. MakeArchive writes an index of bracketed sections, each with an offset
 * and a size, plus the data file the index names. init builds the main fixture a.cmb from it
 * before every test, and cleanup deletes the folder afterwards. Each test slot reads rows from its
 * _data twin through QFETCH, and runs the binary through Run, RunClosed or RunCmbTool with the
 * temporary folder as the working directory. Across the rows, 0 means success; 1 means a failed
 * entry, an unmatched name or lost output; 2 means a usage error or an index that cannot be read;
 * 128 plus the signal number means an extraction stopped by a signal.
 */
#include "cmbtestfiles.h"
#include "cmbtoolrun.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QProcess>

#include <QTemporaryDir>
#include <QTest>
#include <csignal>
#include <sys/types.h>

#include <memory>
#include <sys/resource.h>
#include <unistd.h>

namespace {

using CmbTestFiles::ReadFile;
using CmbTestFiles::Tree;
using CmbTestFiles::WriteFile;

// Keys are paths relative to Folder with '/' separators, and QMap keeps them sorted. So every
// keys() comparison below expects sorted order, not index order.
QMap<QString, QByteArray> Files(const QString &Folder)
{
    return FileContents(Folder);
}

// Builds an index and its data file from (name, content) pairs; an entry
// with a null content gets an offset beyond the data file's end.
void MakeArchive(const QString &IndexPath, const QList<QPair<QString, QByteArray>> &Entries)
{
    // completeBaseName drops only the last suffix, so "photos.v2.cmb" gets the data file
    // "photos.v2.bin" in the same folder.
    const QString dataName = QFileInfo(IndexPath).completeBaseName() + QStringLiteral(".bin");
    QByteArray data;
    // The header section names the data file relative to the index. Every line ends in CR LF, and
    // a blank line closes each section.
    QByteArray index = "[BinaryCombineData]\r\n" + dataName.toUtf8() + "\r\n\r\n";
    for (const auto &[name, content] : Entries) {
        // A null content gets offset 1 << 20 (1048576) and size 10. No data file built here
        // reaches that far, so the index parses but reading that entry fails. An empty but
        // non-null content, such as empty.dat, gets a real offset and size 0.
        const qint64 offset = content.isNull() ? 1 << 20 : data.size();
        const qint64 size = content.isNull() ? 10 : content.size();
        // For the main fixture this gives readme.txt 0/6, docs\Guide.TXT 6/5, img\a.png 11/70000,
        // img\sub\b.png 70011/1, ソフト\表紙.txt 70012/6 (three UTF-8 bytes per character) and
        // empty.dat 70018/0.
        index += "[" + name.toUtf8() + "]\r\n" + QByteArray::number(offset) + "\r\n" +
                 QByteArray::number(size) + "\r\n\r\n";
        // Appending a null content adds no bytes, so the entries after a broken one keep
        // contiguous offsets.
        data += content;
    }
    // QVERIFY returns only from this void helper. On a failed write the caller goes on, with the
    // test already marked failed.
    QVERIFY(WriteFile(IndexPath, index));
    QVERIFY(WriteFile(QFileInfo(IndexPath).absolutePath() + QLatin1Char('/') + dataName, data));
}

// Binary content that no line-end or text conversion would leave intact.
QByteArray BinaryBytes()
{
    QByteArray bytes;
    // Because 7 is odd, i * 7 % 256 cycles through all 256 byte values, NUL, CR and LF among them.
    // Over 70000 bytes each value comes back many times.
    for (int i = 0; i < 70000; ++i)
        bytes += char(i * 7 % 256);
    return bytes;
}

using TFileMap = QMap<QString, QByteArray>;

// The control bytes in Text other than those Allowed; a C1 character
// counts by its lead byte.
QByteArray ControlBytes(const QByteArray &Text, const QByteArray &Allowed)
{
    // Each offending byte is collected, so the comparison with an empty array prints what leaked.
    QByteArray found;
    for (qsizetype i = 0; i < Text.size(); ++i) {
        const auto c = static_cast<unsigned char>(Text[i]);
        // U+0080 to U+009F are encoded in UTF-8 as 0xC2 followed by 0x80..0x9F. The bound check
        // keeps a trailing 0xC2 from reading past the end.
        const bool c1 = c == 0xC2 && i + 1 < Text.size() &&
                        static_cast<unsigned char>(Text[i + 1]) >= 0x80 &&
                        static_cast<unsigned char>(Text[i + 1]) <= 0x9F;
        // Allowed is tested with the byte itself, so a C1 character is allowed only when 0xC2 is
        // in Allowed. Example: Text "a\x1bb\n" with Allowed "\n" yields "\x1b".
        if ((c < 0x20 || c == 0x7F || c1) && !Allowed.contains(char(c)))
            found += char(c);
    }
    return found;
}

// Names that would drive a terminal: a title-setting sequence, a TAB, a
// CSI (U+009B) colour whose two bytes straddle an 8-byte word, DEL and other
// C0 characters past the last whole word. (An index cannot hold a
// line break in a name.)
const QString EscName = QStringLiteral("esc\x1b]0;pwned\x07.txt");
// A TAB is a C0 character that list --long also uses between its columns.
const QString TabName = QStringLiteral("tab\there.txt");
// The backslash makes "dir" a folder in the archive, so the C1 character sits in the last
// component.
const QString C1Name = QStringLiteral("dir\\c1x\u009b31m.txt");
// Holds DEL, 0x01 and a backspace, so the escapes must cover more than one form of control byte.
const QString DelName = QStringLiteral("deleted.t\x7f\x01\bxt");

} // namespace

// Every slot works in the temporary folder FDir, which init recreates with a.cmb, a.bin and an
// empty "out" folder.
class TstCmbTool : public QObject
{
    Q_OBJECT

private slots:
    // Runs before each test function and each of its data rows, so no row sees files another row
    // left behind.
    void init();
    // Destroying the QTemporaryDir removes the folder and everything the program wrote in it.
    void cleanup();

    void Help_data();
    void Help();
    void Version();
    void UsageErrors_data();
    void UsageErrors();
    void UsageMessages_data();
    void UsageMessages();
    void List_data();
    void List();
    void ListCp932Index_data();
    void ListCp932Index();
    void ListVerboseColumnsGrow();
    void FilesFrom_data();
    void FilesFrom();
    void ListToFullDisk();
    void IndexOutOfMemory_data();
    void IndexOutOfMemory();
    void Extract_data();
    void Extract();
    void ExtractKeepExisting_data();
    void ExtractKeepExisting();
    void ExtractFailingEntry();
    void ExtractRefusesUnsafeNames();
    void BadIndex_data();
    void BadIndex();
    void Cat_data();
    void Cat();
    void CatToFile();
    void StopSignal_data();
    void StopSignal();
    void Verify_data();
    void Verify();
    void VerifyDataFileLine_data();
    void VerifyDataFileLine();
    void ControlCharacters_data();
    void ControlCharacters();
    void BidiControls_data();
    void BidiControls();
    void ListPatterns_data();
    void ListPatterns();
    void ExtractOptions_data();
    void ExtractOptions();
    void ExtractToStdout_data();
    void ExtractToStdout();
    void ExtractAutoFolder();
    void ExtractUnmatchedName_data();
    void ExtractUnmatchedName();
    void StandardOutputUnwritable_data();
    void StandardOutputUnwritable();
    void ClosedDescriptors_data();
    void ClosedDescriptors();

private:
    using TRun = TCmbToolRun;
    // An empty WorkingDirectory stands for the temporary folder. A non-empty StdoutFile sends the
    // program's standard output to that file instead of to run.Out.
    TRun Run(const QStringList &Arguments, const QString &StdoutFile = QString(),
             const QString &WorkingDirectory = QString());
    // Runs with the standard descriptors in Closed closed, as `>&-` does.
    TRun RunClosed(const QStringList &Arguments, const QList<int> &Closed);
    // Builds ctl.cmb and ctl.bin from the four control-character names and one plain name.
    void MakeControlArchive();
    // Resolves Name inside the temporary folder; Name may hold subfolders such as
    // "out/readme.txt".
    QString Path(const QString &Name) const { return FDir->filePath(Name); }

    // Held by pointer so that init can make a fresh folder and cleanup can delete it between rows.
    std::unique_ptr<QTemporaryDir> FDir;
};

TstCmbTool::TRun TstCmbTool::Run(const QStringList &Arguments, const QString &StdoutFile,
                                 const QString &WorkingDirectory)
{
    // The standard descriptors are left open and nothing is written to standard input.
    return RunCmbTool(Arguments, WorkingDirectory.isEmpty() ? FDir->path() : WorkingDirectory,
                      StdoutFile);
}

TstCmbTool::TRun TstCmbTool::RunClosed(const QStringList &Arguments, const QList<int> &Closed)
{
    // Standard output goes to the pipe, unless descriptor 1 is among those closed in the child.
    return RunCmbTool(Arguments, FDir->path(), QString(), Closed);
}

void TstCmbTool::MakeControlArchive()
{
    // One-byte contents e, t, c and d give offsets 0 to 3 and "ok" gets offset 4, as the list
    // --long row of ControlCharacters expects.
    MakeArchive(Path(QStringLiteral("ctl.cmb")), {{EscName, "e"},
                                                  {TabName, "t"},
                                                  {C1Name, "c"},
                                                  {DelName, "d"},
                                                  {QStringLiteral("plain\\ok.txt"), "ok"}});
}

void TstCmbTool::init()
{
    // Each QTemporaryDir has a new unique path, so runs cannot see one another's output.
    FDir = std::make_unique<QTemporaryDir>();
    QVERIFY(FDir->isValid());
    // Tests that extract with -C out, and UsageErrors, which checks that nothing landed here, rely
    // on this folder existing.
    QVERIFY(QDir(FDir->path()).mkdir(QStringLiteral("out")));
    // The main fixture: folders, mixed case, a Japanese name, binary bytes.
    MakeArchive(Path(QStringLiteral("a.cmb")), {{QStringLiteral("readme.txt"), "hello\n"},
                                                {QStringLiteral("docs\\Guide.TXT"), "guide"},
                                                {QStringLiteral("img\\a.png"), BinaryBytes()},
                                                {QStringLiteral("img\\sub\\b.png"), "b"},
                                                {QStringLiteral("ソフト\\表紙.txt"), "表紙"},
                                                {QStringLiteral("empty.dat"), ""}});
}

void TstCmbTool::cleanup()
{
    FDir.reset();
}

void TstCmbTool::Help_data()
{
    // usage is a prefix of the first output line, so the rows need not quote the whole help text.
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QString>("usage");
    QTest::newRow("--help") << QStringList{QStringLiteral("--help")}
                            << QStringLiteral("Usage: cmbtool COMMAND");
    QTest::newRow("-h") << QStringList{QStringLiteral("-h")}
                        << QStringLiteral("Usage: cmbtool COMMAND");
    // "list --help" is checked only up to "INDEX", while "help list" below is checked through
    // "[PATTERN...]". Both can come from the same text, since each is only a prefix.
    QTest::newRow("list") << QStringList{QStringLiteral("list"), QStringLiteral("--help")}
                          << QStringLiteral("Usage: cmbtool list [options] INDEX");
    QTest::newRow("extract") << QStringList{QStringLiteral("extract"), QStringLiteral("--help")}
                             << QStringLiteral("Usage: cmbtool extract [options] INDEX [NAME...]");
    QTest::newRow("cat") << QStringList{QStringLiteral("cat"), QStringLiteral("-h")}
                         << QStringLiteral("Usage: cmbtool cat [options] INDEX NAME");
    QTest::newRow("verify") << QStringList{QStringLiteral("verify"), QStringLiteral("--help")}
                            << QStringLiteral("Usage: cmbtool verify [options] INDEX");
    // "help" with no command prints the top-level usage, as --help does.
    QTest::newRow("help") << QStringList{QStringLiteral("help")}
                          << QStringLiteral("Usage: cmbtool COMMAND");
    QTest::newRow("help --help") << QStringList{QStringLiteral("help"), QStringLiteral("--help")}
                                 << QStringLiteral("Usage: cmbtool COMMAND");
    QTest::newRow("help list") << QStringList{QStringLiteral("help"), QStringLiteral("list")}
                               << QStringLiteral(
                                      "Usage: cmbtool list [options] INDEX [PATTERN...]");
    QTest::newRow("help create") << QStringList{QStringLiteral("help"), QStringLiteral("create")}
                                 << QStringLiteral(
                                        "Usage: cmbtool create [options] INDEX [PATH...]");
}

void TstCmbTool::Help()
{
    QFETCH(QStringList, arguments);
    QFETCH(QString, usage);
    // The help must go to standard output with status 0, not to standard error as a usage error
    // would.
    const TRun run = Run(arguments);
    QCOMPARE(run.Code, 0);
    QVERIFY2(run.Out.startsWith(usage.toUtf8()), run.Out.constData());
    QVERIFY(run.Err.isEmpty());
}

void TstCmbTool::Version()
{
    const TRun run = Run({QStringLiteral("--version")});
    QCOMPARE(run.Code, 0);
    // CMBVIEWER_VERSION is a string macro, pasted into the literal, so the output must match it
    // byte for byte with one trailing newline.
    QCOMPARE(run.Out, QByteArray("cmbtool " CMBVIEWER_VERSION "\n"));
}

void TstCmbTool::UsageErrors_data()
{
    QTest::addColumn<QStringList>("arguments");
    // Running with no arguments at all is a usage error, not help.
    QTest::newRow("nothing") << QStringList();
    QTest::newRow("unknown command")
        << QStringList{QStringLiteral("frob"), QStringLiteral("a.cmb")};
    QTest::newRow("unknown option") << QStringList{QStringLiteral("--frob")};
    QTest::newRow("no index") << QStringList{QStringLiteral("list")};
    QTest::newRow("bad option") << QStringList{QStringLiteral("list"), QStringLiteral("--bogus"),
                                               QStringLiteral("a.cmb")};
    QTest::newRow("extra argument")
        << QStringList{QStringLiteral("verify"), QStringLiteral("a.cmb"), QStringLiteral("x")};
    QTest::newRow("cat without name")
        << QStringList{QStringLiteral("cat"), QStringLiteral("a.cmb")};
    // Only encodings the program knows are accepted; latin1 is refused at parse time.
    QTest::newRow("bad encoding") << QStringList{
        QStringLiteral("list"), QStringLiteral("--encoding=latin1"), QStringLiteral("a.cmb")};
    QTest::newRow("-C without value")
        << QStringList{QStringLiteral("extract"), QStringLiteral("-C")};
    QTest::newRow("help of an unknown command")
        << QStringList{QStringLiteral("help"), QStringLiteral("frob")};
    QTest::newRow("help of two commands")
        << QStringList{QStringLiteral("help"), QStringLiteral("list"), QStringLiteral("cat")};
    QTest::newRow("two list formats")
        << QStringList{QStringLiteral("list"), QStringLiteral("-l"), QStringLiteral("--json"),
                       QStringLiteral("a.cmb")};
    // -0 is packed with -l in a single argument, so the check covers bundled short options as well
    // as separate ones.
    QTest::newRow("-0 with --long")
        << QStringList{QStringLiteral("list"), QStringLiteral("-0l"), QStringLiteral("a.cmb")};
    // The value must be a non-negative integer; "x" and -1 both fail before any file is written.
    QTest::newRow("--strip-components not a number")
        << QStringList{QStringLiteral("extract"), QStringLiteral("--strip-components=x"),
                       QStringLiteral("-C"), QStringLiteral("out"), QStringLiteral("a.cmb")};
    QTest::newRow("--strip-components negative")
        << QStringList{QStringLiteral("extract"), QStringLiteral("--strip-components=-1"),
                       QStringLiteral("-C"), QStringLiteral("out"), QStringLiteral("a.cmb")};
    QTest::newRow("--exclude without value") << QStringList{
        QStringLiteral("extract"), QStringLiteral("a.cmb"), QStringLiteral("--exclude")};
    // "-v" before the command is --version, which would do nothing.
    QTest::newRow("-v before a command")
        << QStringList{QStringLiteral("-v"), QStringLiteral("extract"), QStringLiteral("-C"),
                       QStringLiteral("out"), QStringLiteral("a.cmb")};
    QTest::newRow("--version with an argument")
        << QStringList{QStringLiteral("--version"), QStringLiteral("a.cmb")};
    // -O writes to standard output and --auto-folder makes a folder, so they cannot be given
    // together. The path "out/../a.cmb" still resolves to the fixture.
    QTest::newRow("-O with --auto-folder")
        << QStringList{QStringLiteral("extract"), QStringLiteral("-O"),
                       QStringLiteral("--auto-folder"), QStringLiteral("out/../a.cmb")};
    QTest::newRow("list -v with --json")
        << QStringList{QStringLiteral("list"), QStringLiteral("-v"), QStringLiteral("--json"),
                       QStringLiteral("a.cmb")};
    QTest::newRow("-T without value")
        << QStringList{QStringLiteral("cat"), QStringLiteral("a.cmb"), QStringLiteral("-T")};
    // A -C folder that does not exist is reported as a usage error (status 2), not as a failed
    // entry.
    QTest::newRow("missing folder")
        << QStringList{QStringLiteral("extract"), QStringLiteral("-C"), QStringLiteral("nowhere"),
                       QStringLiteral("a.cmb")};
}

void TstCmbTool::UsageErrors()
{
    QFETCH(QStringList, arguments);
    const TRun run = Run(arguments);
    // Status 2 with nothing on standard output and a "cmbtool: " prefix on standard error.
    QCOMPARE(run.Code, 2);
    QVERIFY(run.Out.isEmpty());
    QVERIFY2(run.Err.startsWith("cmbtool: "), run.Err.constData());
    // Checks that a refused command leaves no files in out.
    QVERIFY(Files(Path(QStringLiteral("out"))).isEmpty());
}

void TstCmbTool::UsageMessages_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QByteArray>("message"); // the first line, after "cmbtool: "
    QTest::addColumn<QByteArray>("hint");    // the command whose help the second line names
    // A misspelt option is answered with the closest valid one. Here "--jsn" is one letter short
    // of "--json".
    QTest::newRow("option, one letter off")
        << QStringList{QStringLiteral("list"), QStringLiteral("--jsn"), QStringLiteral("a.cmb")}
        << QByteArray("unknown option '--jsn' (did you mean '--json'?)") << QByteArray("list ");
    QTest::newRow("option, letters swapped")
        << QStringList{QStringLiteral("extract"), QStringLiteral("--exlcude=x"),
                       QStringLiteral("a.cmb")}
        << QByteArray("unknown option '--exlcude' (did you mean '--exclude'?)")
        << QByteArray("extract ");
    // A prefix of a longer option is also suggested: "--strip" gets "--strip-components".
    QTest::newRow("option, its beginning")
        << QStringList{QStringLiteral("extract"), QStringLiteral("--strip=1"),
                       QStringLiteral("a.cmb")}
        << QByteArray("unknown option '--strip' (did you mean '--strip-components'?)")
        << QByteArray("extract ");
    // With nothing close enough, the message has no "(did you mean ...)" part.
    QTest::newRow("option, nothing close")
        << QStringList{QStringLiteral("verify"), QStringLiteral("--frobnicate"),
                       QStringLiteral("a.cmb")}
        << QByteArray("unknown option '--frobnicate'") << QByteArray("verify ");
    // -C belongs to extract, so verify reports it as unknown and offers no suggestion.
    QTest::newRow("option of another command")
        << QStringList{QStringLiteral("verify"), QStringLiteral("-C"), QStringLiteral("out"),
                       QStringLiteral("a.cmb")}
        << QByteArray("unknown option '-C'") << QByteArray("verify ");
    // An empty hint makes the second line "Try 'cmbtool --help' for more information."
    QTest::newRow("command") << QStringList{QStringLiteral("extrct"), QStringLiteral("a.cmb")}
                             << QByteArray("unknown command 'extrct' (did you mean 'extract'?)")
                             << QByteArray();
    QTest::newRow("command, nothing close") << QStringList{QStringLiteral("frob")}
                                            << QByteArray("unknown command 'frob'") << QByteArray();
    QTest::newRow("help of a command")
        << QStringList{QStringLiteral("help"), QStringLiteral("lst")}
        << QByteArray("unknown command 'lst' (did you mean 'list'?)") << QByteArray();
    QTest::newRow("top-level option")
        << QStringList{QStringLiteral("--verison")}
        << QByteArray("unknown option '--verison' (did you mean '--version'?)") << QByteArray();
    // The hint places -v after the command, where it means --verbose.
    QTest::newRow("-v before a command")
        << QStringList{QStringLiteral("-v"), QStringLiteral("extract"), QStringLiteral("a.cmb")}
        << QByteArray("'-v' shows the version and takes no arguments (did you mean 'cmbtool "
                      "extract -v'?)")
        << QByteArray();
    // A trailing -C with no value after it.
    QTest::newRow("missing value")
        << QStringList{QStringLiteral("extract"), QStringLiteral("a.cmb"), QStringLiteral("-C")}
        << QByteArray("option '-C' needs a value") << QByteArray("extract ");
    // "--long=1" gives a value to a flag that takes none.
    QTest::newRow("value not taken")
        << QStringList{QStringLiteral("list"), QStringLiteral("--long=1"), QStringLiteral("a.cmb")}
        << QByteArray("option '--long' takes no value") << QByteArray("list ");
}

// Every usage error in one style: "cmbtool: what (did you mean ...?)", then
// where the help is; exit status 2.
void TstCmbTool::UsageMessages()
{
    QFETCH(QStringList, arguments);
    QFETCH(QByteArray, message);
    QFETCH(QByteArray, hint);
    const TRun run = Run(arguments);
    QCOMPARE(run.Code, 2);
    // For the first row this is "cmbtool: unknown option '--jsn' (did you mean '--json'?)\nTry
    // 'cmbtool list --help' for more information.\n". Exactly two lines and nothing else on
    // standard error.
    QCOMPARE(run.Err,
             "cmbtool: " + message + "\nTry 'cmbtool " + hint + "--help' for more information.\n");
}

void TstCmbTool::List_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QByteArray>("expected");
    // Names come in index order with the index's backslashes, one per line.
    QTest::newRow("names") << QStringList{QStringLiteral("list"), QStringLiteral("a.cmb")}
                           << QByteArray("readme.txt\n"
                                         "docs\\Guide.TXT\n"
                                         "img\\a.png\n"
                                         "img\\sub\\b.png\n"
                                         "ソフト\\表紙.txt\n"
                                         "empty.dat\n");
    // Offset TAB size TAB name, using the numbers MakeArchive derived for the fixture.
    const QByteArray longList = "0\t6\treadme.txt\n"
                                "6\t5\tdocs\\Guide.TXT\n"
                                "11\t70000\timg\\a.png\n"
                                "70011\t1\timg\\sub\\b.png\n"
                                "70012\t6\tソフト\\表紙.txt\n"
                                "70018\t0\tempty.dat\n";
    QTest::newRow("--long") << QStringList{QStringLiteral("list"), QStringLiteral("--long"),
                                           QStringLiteral("a.cmb")}
                            << longList;
    // Options may follow the index as well as precede it.
    QTest::newRow("-l after index")
        << QStringList{QStringLiteral("list"), QStringLiteral("a.cmb"), QStringLiteral("-l")}
        << longList;
    // As tar -tv: for people, in columns.
    QTest::newRow("-v") << QStringList{QStringLiteral("list"), QStringLiteral("-v"),
                                       QStringLiteral("a.cmb")}
                        << QByteArray("         0          6 readme.txt\n"
                                      "         6          5 docs\\Guide.TXT\n"
                                      "        11      70000 img\\a.png\n"
                                      "     70011          1 img\\sub\\b.png\n"
                                      "     70012          6 ソフト\\表紙.txt\n"
                                      "     70018          0 empty.dat\n");
    // The *.dat pattern narrows the JSON to empty.dat. The list is wrapped in an object with a
    // format version, one entry per line.
    QTest::newRow("--json") << QStringList{QStringLiteral("list"), QStringLiteral("--json"),
                                           QStringLiteral("a.cmb"), QStringLiteral("*.dat")}
                            << QByteArray("{\"version\":1,\"entries\":[\n"
                                          "{\"name\":\"empty.dat\",\"offset\":70018,\"size\":0}\n"
                                          "]}\n");
    // -T /dev/null gives an empty list of names, which matches nothing and is not an error; the
    // array is printed empty on a single line.
    QTest::newRow("--json, nothing")
        << QStringList{QStringLiteral("list"), QStringLiteral("--json"), QStringLiteral("a.cmb"),
                       QStringLiteral("-T"), QStringLiteral("/dev/null")}
        << QByteArray("{\"version\":1,\"entries\":[]}\n");
}

void TstCmbTool::List()
{
    QFETCH(QStringList, arguments);
    QFETCH(QByteArray, expected);
    // Every row is a success with nothing on standard error.
    const TRun run = Run(arguments);
    QCOMPARE(run.Code, 0);
    QCOMPARE(run.Out, expected);
    QVERIFY(run.Err.isEmpty());
}

void TstCmbTool::ListCp932Index_data()
{
    QTest::addColumn<QString>("encoding");
    // With no --encoding the program must recognise the Shift-JIS index by itself.
    QTest::newRow("auto") << QString();
    QTest::newRow("cp932") << QStringLiteral("--encoding=cp932");
}

void TstCmbTool::ListCp932Index()
{
    QFETCH(QString, encoding);
    // ソフト\表紙.txt in Shift-JIS: the second bytes of ソ and 表 are 0x5C.
    QVERIFY(WriteFile(Path(QStringLiteral("sjis.cmb")),
                      "[BinaryCombineData]\r\nsjis.bin\r\n\r\n"
                      "[\x83\x5c\x83\x74\x83\x67\\\x95\x5c\x8e\x86.txt]\r\n0\r\n2\r\n"));
    QVERIFY(WriteFile(Path(QStringLiteral("sjis.bin")), "ok"));
    QStringList arguments{QStringLiteral("list")};
    if (!encoding.isEmpty())
        arguments << encoding;
    // QStringList's << returns the list, so the index name is appended to arguments in the same
    // expression that passes them.
    const TRun run = Run(arguments << QStringLiteral("sjis.cmb"));
    QCOMPARE(run.Code, 0);
    // The output is UTF-8, and each Shift-JIS second byte 0x5C stays part of its character instead
    // of turning into a path separator.
    QCOMPARE(QString::fromUtf8(run.Out), QStringLiteral("ソフト\\表紙.txt\n"));
}

// A number wider than the column (a negative one: the index holds 32-bit
// numbers) widens it from that line on, so that the names stay in line.
void TstCmbTool::ListVerboseColumnsGrow()
{
    // wide.bin is never written: listing reads only the index. The last section has no closing
    // blank line.
    QVERIFY(WriteFile(Path(QStringLiteral("wide.cmb")),
                      "[BinaryCombineData]\r\nwide.bin\r\n\r\n"
                      "[a]\r\n1\r\n2\r\n\r\n[b]\r\n-2147483648\r\n3\r\n\r\n"
                      "[c]\r\n4\r\n5\r\n"));
    const TRun run =
        Run({QStringLiteral("list"), QStringLiteral("-v"), QStringLiteral("wide.cmb")});
    QCOMPARE(run.Code, 0);
    // Offset and size start right-aligned in 10-wide columns. "-2147483648" is 11 characters, so
    // from line b on the first column is 11 wide ("          4"). The size column stays 10 wide.
    QCOMPARE(run.Out, QByteArray("         1          2 a\n"
                                 "-2147483648          3 b\n"
                                 "          4          5 c\n"));
}

void TstCmbTool::FilesFrom_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QByteArray>("file");  // names.txt; null: none
    QTest::addColumn<QByteArray>("input"); // standard input; null: none
    QTest::addColumn<int>("code");
    QTest::addColumn<QByteArray>("out");
    // file and input are null where unused. Null means no names.txt is written and nothing is sent
    // on standard input. An empty non-null value writes an empty file.
    const QString list = QStringLiteral("list"), extract = QStringLiteral("extract"),
                  cat = QStringLiteral("cat"), index = QStringLiteral("a.cmb"),
                  fromFile = QStringLiteral("-T"), names = QStringLiteral("names.txt"),
                  stdinName = QStringLiteral("-"), null = QStringLiteral("--null");
    // The CR of "readme.txt\r\n" is dropped and the blank line is skipped. "*.png" reaches
    // img\sub\b.png as well, because a star crosses folders.
    QTest::newRow("list, lines with CR LF and a blank one")
        << QStringList{list, fromFile, names, index} << QByteArray("readme.txt\r\n\n*.png\n")
        << QByteArray() << 0 << QByteArray("readme.txt\nimg\\a.png\nimg\\sub\\b.png\n");
    // "docs" from the file takes the folder's contents, and "empty.dat" from the arguments adds to
    // it. Output follows index order.
    QTest::newRow("list, --files-from= and an argument")
        << QStringList{list, QStringLiteral("--files-from=names.txt"), index,
                       QStringLiteral("empty.dat")}
        << QByteArray("docs") << QByteArray() << 0 << QByteArray("docs\\Guide.TXT\nempty.dat\n");
    // An empty -T list matches nothing, unlike giving no names at all, which would list
    // everything.
    QTest::newRow("list, an empty list takes nothing")
        << QStringList{list, fromFile, names, index} << QByteArray("") << QByteArray() << 0
        << QByteArray();
    // The file has no final line end, and "absent" still counts as an unmatched name, so the
    // status is 1.
    QTest::newRow("list, one unmatched")
        << QStringList{list, fromFile, names, index} << QByteArray("absent\nreadme.txt")
        << QByteArray() << 1 << QByteArray("readme.txt\n");
    // -0 makes both the names read from standard input and the names printed end in NUL. The
    // output is in index order although the input gave img\a.png first.
    QTest::newRow("list -0 -T -: NUL-ended in and out")
        << QStringList{list, QStringLiteral("-0"), fromFile, stdinName, index} << QByteArray()
        << QByteArray("img\\a.png\0readme.txt\0", 21) << 0
        << QByteArray("readme.txt\0img\\a.png\0", 21);
    // "docs/guide.txt" matches docs\Guide.TXT ignoring case and separator. -O writes the contents
    // in index order: hello\n, then guide.
    QTest::newRow("extract -O, standard input")
        << QStringList{extract, QStringLiteral("-O"), fromFile, stdinName, index} << QByteArray()
        << QByteArray("docs/guide.txt\nreadme.txt\n") << 0 << QByteArray("hello\nguide");
    QTest::newRow("extract -O, --null")
        << QStringList{extract, QStringLiteral("-O"), null, fromFile, names, index}
        << QByteArray("ソフト\0readme.txt\0", 21) << QByteArray() << 0
        << QByteArray("hello\n") + QStringLiteral("表紙").toUtf8();
    // cat prints in the order the names were given, so guide comes before hello\n. This is the
    // reverse of extract -O.
    QTest::newRow("cat, in the order given")
        << QStringList{cat, fromFile, stdinName, index} << QByteArray()
        << QByteArray("docs/guide.txt\nreadme.*\n") << 0 << QByteArray("guidehello\n");
    // With --null the LF is part of the name "readme.txt\nx", which matches nothing (status 1).
    // empty.dat then adds no bytes.
    QTest::newRow("cat, --null keeps a line end in a name")
        << QStringList{cat, null, fromFile, names, index}
        << QByteArray("readme.txt\nx\0empty.dat\0", 24) << QByteArray() << 1 << QByteArray();
    QTest::newRow("cat, an empty list") << QStringList{cat, fromFile, names, index}
                                        << QByteArray("") << QByteArray() << 0 << QByteArray();
    // An unreadable -T file is a usage-level failure (status 2) that stops before extracting.
    QTest::newRow("a missing file") << QStringList{extract,
                                                   fromFile,
                                                   QStringLiteral("nowhere"),
                                                   QStringLiteral("-C"),
                                                   QStringLiteral("out"),
                                                   index}
                                    << QByteArray() << QByteArray() << 2 << QByteArray();
}

// -T FILE (-: standard input) adds names or patterns, one a line or, with
// --null, each ended by NUL, to those given as arguments.
void TstCmbTool::FilesFrom()
{
    QFETCH(QStringList, arguments);
    QFETCH(QByteArray, file);
    QFETCH(QByteArray, input);
    QFETCH(int, code);
    QFETCH(QByteArray, out);
    // Written before the run because -T names.txt is resolved against the working directory.
    if (!file.isNull())
        QVERIFY(WriteFile(Path(QStringLiteral("names.txt")), file));
    // Goes straight to RunCmbTool because Run cannot pass standard input.
    const TRun run = RunCmbTool(arguments, FDir->path(), QString(), {}, input);
    QCOMPARE(run.Code, code);
    QCOMPARE(run.Out, out);
    // Failure rows may print messages, so standard error is only checked to be empty on success.
    if (code == 0)
        QVERIFY2(run.Err.isEmpty(), run.Err.constData());
    // None of these rows writes into out: extract rows use -O or fail before writing.
    QVERIFY(Files(Path(QStringLiteral("out"))).isEmpty());
}

void TstCmbTool::ListToFullDisk()
{
    // /dev/full takes no data; every write to it fails with "no space left on device".
    if (!QFile::exists(QStringLiteral("/dev/full")))
        QSKIP("no /dev/full");
    const TRun run =
        Run({QStringLiteral("list"), QStringLiteral("a.cmb")}, QStringLiteral("/dev/full"));
    QCOMPARE(run.Code, 1);
    QVERIFY2(run.Err.startsWith("cmbtool: standard output: "), run.Err.constData());
}

void TstCmbTool::IndexOutOfMemory_data()
{
    QTest::addColumn<QString>("command");
    QTest::addColumn<QByteArray>("block"); // written 128 times
    // Listing streams the entries, so only a line longer than memory is
    // too large for it.
    QTest::newRow("list") << QStringLiteral("list") << QByteArray(1 << 20, 'x');
    // Sixteen bytes repeated 65536 times make 1 MiB per block. Written 128 times, that is about
    // eight million entries for verify to keep.
    QTest::newRow("verify") << QStringLiteral("verify")
                            << QByteArray("[entry.txt]\n1\n2\n").repeated(1 << 16);
}

// With its address space capped, an index too large for it is a clear error
// and exit status 2, not an abort.
void TstCmbTool::IndexOutOfMemory()
{
#if defined(__SANITIZE_ADDRESS__)
    // The skip sits at compile time because a capped address space would stop a sanitized binary
    // before the program itself runs.
    QSKIP("the address sanitizer reserves more address space than any cap");
#endif
    QFETCH(QString, command);
    QFETCH(QByteArray, block);
    {
        // The inner braces close the file before the program opens it.
        QFile file(Path(QStringLiteral("big.cmb")));
        QVERIFY(file.open(QIODevice::WriteOnly));
        // Checking each write's size stops a full disk from quietly producing a smaller index.
        for (int i = 0; i < 128; ++i) // 128 MiB
            QCOMPARE(file.write(block), block.size());
    }
    // Builds its own QProcess because the limit must be set in the child through
    // setChildProcessModifier, between fork and exec.
    auto capped = [this](const QStringList &Arguments) {
        QProcess process;
        process.setWorkingDirectory(FDir->path());
        process.setChildProcessModifier([] {
            // Soft and hard limits of 160 MiB (160 << 20 bytes). The index is 128 MiB, so it
            // cannot be read into memory whole alongside the program.
            const rlimit cap{rlim_t(160) << 20, rlim_t(160) << 20};
            ::setrlimit(RLIMIT_AS, &cap);
        });
        process.start(QStringLiteral(CMBTOOL_PATH), Arguments);
        // The return value is not checked; exitStatus and exitCode below decide the result.
        process.waitForFinished(60000);
        // A crash or abort yields -1, which fails the comparison with 2 and tells an uncaught
        // allocation failure apart from the expected error.
        return std::make_pair(process.exitStatus() == QProcess::NormalExit ? process.exitCode()
                                                                           : -1,
                              process.readAllStandardError());
    };
    // The cap leaves the program room to start.
    QCOMPARE(capped({QStringLiteral("--version")}).first, 0);
    // Without the version check above, status 2 here could come from a program unable to start
    // under the cap.
    const auto [code, err] = capped({command, QStringLiteral("big.cmb")});
    QCOMPARE(code, 2);
    // The message names the index and is the only line.
    QCOMPARE(err, QByteArray("cmbtool: big.cmb: out of memory\n"));
}

void TstCmbTool::Extract_data()
{
    QTest::addColumn<QStringList>("names");
    QTest::addColumn<QStringList>("expected");

    // Extracted paths use '/' and keep the index's case. The list is sorted to match Files' QMap
    // order.
    const QStringList all{QStringLiteral("docs/Guide.TXT"), QStringLiteral("empty.dat"),
                          QStringLiteral("img/a.png"),      QStringLiteral("img/sub/b.png"),
                          QStringLiteral("readme.txt"),     QStringLiteral("ソフト/表紙.txt")};
    // No names means every entry is extracted, empty.dat included, as a file of zero bytes.
    QTest::newRow("all") << QStringList() << all;
    QTest::newRow("by name") << QStringList{QStringLiteral("readme.txt")}
                             << QStringList{QStringLiteral("readme.txt")};
    // Both case and separator differ from the index, yet docs\Guide.TXT is written under its own
    // spelling.
    QTest::newRow("case folded") << QStringList{QStringLiteral("DOCS\\guide.txt")}
                                 << QStringList{QStringLiteral("docs/Guide.TXT")};
    QTest::newRow("slash separator") << QStringList{QStringLiteral("docs/Guide.TXT")}
                                     << QStringList{QStringLiteral("docs/Guide.TXT")};
    // "img\*" reaches img\sub\b.png too: a star is not stopped by a folder separator.
    QTest::newRow("star") << QStringList{QStringLiteral("img\\*")}
                          << QStringList{QStringLiteral("img/a.png"),
                                         QStringLiteral("img/sub/b.png")};
    QTest::newRow("star across folders")
        << QStringList{QStringLiteral("*.PNG")}
        << QStringList{QStringLiteral("img/a.png"), QStringLiteral("img/sub/b.png")};
    // '?' stands for one character, so "img/?.png" matches a.png but not sub/b.png.
    QTest::newRow("question mark")
        << QStringList{QStringLiteral("img/?.png")} << QStringList{QStringLiteral("img/a.png")};
    QTest::newRow("japanese wildcard") << QStringList{QStringLiteral("ソフト\\??.txt")}
                                       << QStringList{QStringLiteral("ソフト/表紙.txt")};
    // readme.* and README.TXT both match readme.txt, and it is written once.
    QTest::newRow("several, overlapping")
        << QStringList{QStringLiteral("readme.*"), QStringLiteral("README.TXT"),
                       QStringLiteral("empty.dat")}
        << QStringList{QStringLiteral("empty.dat"), QStringLiteral("readme.txt")};
}

void TstCmbTool::Extract()
{
    QFETCH(QStringList, names);
    QFETCH(QStringList, expected);
    // QStringList's << appends the row's names after the index.
    const TRun run = Run(QStringList{QStringLiteral("extract"), QStringLiteral("-C"),
                                     QStringLiteral("out"), QStringLiteral("a.cmb")}
                         << names);
    QCOMPARE(run.Code, 0);
    QVERIFY2(run.Err.isEmpty(), run.Err.constData());
    QVERIFY(run.Out.isEmpty());
    // Comparing the sorted keys checks that exactly the matched files exist, with no extras and no
    // temporary leftovers.
    const TFileMap files = Files(Path(QStringLiteral("out")));
    QCOMPARE(files.keys(), expected);
    // Only some rows write these two files. Their bytes confirm that binary data and UTF-8 names
    // come through exactly.
    if (files.contains(QStringLiteral("img/a.png")))
        QCOMPARE(files.value(QStringLiteral("img/a.png")), BinaryBytes());
    if (files.contains(QStringLiteral("ソフト/表紙.txt")))
        QCOMPARE(files.value(QStringLiteral("ソフト/表紙.txt")), QStringLiteral("表紙").toUtf8());
}

void TstCmbTool::ExtractKeepExisting_data()
{
    QTest::addColumn<QString>("option");
    QTest::addColumn<bool>("keep");
    QTest::addColumn<bool>("reported");
    // With no option an existing file is replaced without comment.
    QTest::newRow("replace") << QString() << false << false;
    // -k and --keep-old-files keep the old file and report it, which gives status 1.
    QTest::newRow("-k") << QStringLiteral("-k") << true << true;
    QTest::newRow("--keep-old-files") << QStringLiteral("--keep-old-files") << true << true;
    // --skip-old-files keeps it silently and exits 0.
    QTest::newRow("--skip-old-files") << QStringLiteral("--skip-old-files") << true << false;
}

void TstCmbTool::ExtractKeepExisting()
{
    QFETCH(QString, option);
    QFETCH(bool, keep);
    QFETCH(bool, reported);
    // out/readme.txt is where *.txt will extract readme.txt, since the run below works inside out.
    QVERIFY(WriteFile(Path(QStringLiteral("out/readme.txt")), "old"));
    QStringList arguments{QStringLiteral("extract")};
    if (!option.isEmpty())
        arguments << option;
    // Without -C the destination is the current folder.
    const TRun run = Run(arguments << QStringLiteral("../a.cmb") << QStringLiteral("*.txt"),
                         QString(), Path(QStringLiteral("out")));
    // Status 1 only where the kept file is reported; keeping or replacing alone does not change
    // the status.
    QCOMPARE(run.Code, reported ? 1 : 0);
    const TFileMap files = Files(Path(QStringLiteral("out")));
    // "old" shows the file was kept, "hello\n" that it was replaced from the archive.
    QCOMPARE(files.value(QStringLiteral("readme.txt")),
             keep ? QByteArray("old") : QByteArray("hello\n"));
    // Other matched files are still written in every mode, including into a new subfolder.
    QCOMPARE(files.value(QStringLiteral("ソフト/表紙.txt")), QStringLiteral("表紙").toUtf8());
    if (reported) {
        // Exactly one message, for readme.txt, and the extraction carries on after it.
        QCOMPARE(run.Err.count('\n'), 1);
        QVERIFY2(run.Err.startsWith("cmbtool: readme.txt: "), run.Err.constData());
    } else {
        QVERIFY2(run.Err.isEmpty(), run.Err.constData());
    }
}

void TstCmbTool::ExtractFailingEntry()
{
    // broken.txt's null content places it beyond the data file, between two entries that can be
    // read.
    MakeArchive(Path(QStringLiteral("bad.cmb")), {{QStringLiteral("first.txt"), "1"},
                                                  {QStringLiteral("broken.txt"), QByteArray()},
                                                  {QStringLiteral("third.txt"), "3"}});
    // "*" matches all three entries; "absent" matches none.
    const TRun run =
        Run({QStringLiteral("extract"), QStringLiteral("-C"), QStringLiteral("out"),
             QStringLiteral("bad.cmb"), QStringLiteral("*"), QStringLiteral("absent")});
    // Both the unreadable entry and the unmatched name lead to status 1. The readable entries are
    // still written, and no partial broken.txt is left.
    QCOMPARE(run.Code, 1);
    QCOMPARE(Files(Path(QStringLiteral("out"))),
             TFileMap({{QStringLiteral("first.txt"), "1"}, {QStringLiteral("third.txt"), "3"}}));
    // trimmed drops the last newline so that split yields exactly the two message lines: first the
    // entry, then the unmatched name reported after the extraction.
    const QList<QByteArray> lines = run.Err.trimmed().split('\n');
    QCOMPARE(lines.size(), 2);
    QVERIFY2(lines[0].startsWith("cmbtool: broken.txt: "), lines[0].constData());
    QVERIFY2(lines[1].startsWith("cmbtool: absent: "), lines[1].constData());
}

void TstCmbTool::ExtractRefusesUnsafeNames()
{
    // Extracting into out/inner means a "..\" name would land in out, where the Files check below
    // would find it.
    QVERIFY(QDir(FDir->path()).mkdir(QStringLiteral("out/inner")));
    // A parent-folder step, an absolute path and a drive letter, each with content "x", beside one
    // ordinary entry.
    MakeArchive(Path(QStringLiteral("evil.cmb")),
                {{QStringLiteral("..\\escaped.txt"), "x"},
                 {QStringLiteral("/tmp/cmbtool-test-escaped.txt"), "x"},
                 {QStringLiteral("C:\\escaped.txt"), "x"},
                 {QStringLiteral("fine.txt"), "ok"}});
    // The status is 1, not 2: the refused names are failed entries, and fine.txt is still written.
    const TRun run = Run({QStringLiteral("extract"), QStringLiteral("-C"),
                          QStringLiteral("out/inner"), QStringLiteral("evil.cmb")});
    QCOMPARE(run.Code, 1);
    // Only inner/fine.txt, so nothing reached out itself.
    QCOMPARE(Files(Path(QStringLiteral("out"))),
             TFileMap({{QStringLiteral("inner/fine.txt"), "ok"}}));
    // The absolute name would have landed outside the temporary folder, so it is looked for at its
    // full path.
    QVERIFY(!QFile::exists(QStringLiteral("/tmp/cmbtool-test-escaped.txt")));
    // One line for each of the three refused names, the first naming "..\escaped.txt" as the index
    // writes it.
    QCOMPARE(run.Err.count('\n'), 3);
    QVERIFY2(run.Err.startsWith("cmbtool: ..\\escaped.txt: The name points outside the destination "
                                "or holds characters that cannot be used ("),
             run.Err.constData());
}

void TstCmbTool::BadIndex_data()
{
    QTest::addColumn<QString>("command");
    QTest::addColumn<QByteArray>("index");
    QTest::addColumn<QString>("message");
    // "12z" stands where the first entry's offset belongs.
    const QByteArray badNumber = "[BinaryCombineData]\r\nx.bin\r\n\r\n[a.txt]\r\n12z\r\n1\r\n";
    for (const char *command : {"list", "extract", "cat", "verify"}) {
        // The "missing" rows write no index, so opening x.cmb fails. The expected reason comes
        // from strerror(ENOENT) in the local encoding, matching the system's message language.
        QTest::addRow("%s, missing", command) << QString::fromLatin1(command) << QByteArray()
                                              << QStringLiteral("Cannot open file x.cmb (%1)")
                                                     .arg(QString::fromLocal8Bit(strerror(ENOENT)));
        QTest::addRow("%s, bad number", command) << QString::fromLatin1(command) << badNumber
                                                 << QStringLiteral("'12z' is not an integer");
    }
}

void TstCmbTool::BadIndex()
{
    QFETCH(QString, command);
    QFETCH(QByteArray, index);
    QFETCH(QString, message);
    // Null index data marks the "missing" rows.
    if (!index.isNull())
        QVERIFY(WriteFile(Path(QStringLiteral("x.cmb")), index));
    QStringList arguments{command, QStringLiteral("x.cmb")};
    // extract is given a -C folder, so the only fault left is the index.
    if (command == QLatin1String("extract"))
        arguments = QStringList{command, QStringLiteral("-C"), QStringLiteral("out"),
                                QStringLiteral("x.cmb")};
    // cat needs a NAME, or it would stop with a usage error before reading the index.
    if (command == QLatin1String("cat"))
        arguments << QStringLiteral("a.txt");
    const TRun run = Run(arguments);
    // A bad or missing index is status 2, like a usage error. Nothing reaches standard output, not
    // even entries read before the bad number.
    QCOMPARE(run.Code, 2);
    QVERIFY(run.Out.isEmpty());
    QVERIFY2(run.Err.startsWith("cmbtool: "), run.Err.constData());
    QVERIFY2(QString::fromUtf8(run.Err).contains(message), run.Err.constData());
    // The whole report is a single line.
    QCOMPARE(run.Err.count('\n'), 1);
}

void TstCmbTool::Cat_data()
{
    QTest::addColumn<QStringList>("names");
    QTest::addColumn<int>("code");
    QTest::addColumn<QByteArray>("expected");
    QTest::addColumn<QByteArray>("err"); // the first line's beginning
    // err is a prefix of standard error; an empty err also requires standard error to be empty, as
    // checked in Cat.
    QTest::newRow("plain") << QStringList{QStringLiteral("readme.txt")} << 0
                           << QByteArray("hello\n") << QByteArray();
    QTest::newRow("case folded") << QStringList{QStringLiteral("DOCS\\GUIDE.txt")} << 0
                                 << QByteArray("guide") << QByteArray();
    QTest::newRow("slash") << QStringList{QStringLiteral("docs/Guide.TXT")} << 0
                           << QByteArray("guide") << QByteArray();
    // A zero-size entry prints nothing and still succeeds.
    QTest::newRow("empty") << QStringList{QStringLiteral("empty.dat")} << 0 << QByteArray("")
                           << QByteArray();
    // An unknown name is status 1 with a per-name message, not a usage error.
    QTest::newRow("missing") << QStringList{QStringLiteral("none.txt")} << 1 << QByteArray()
                             << QByteArray("cmbtool: none.txt: No entry has this name");
    // Several names in the order given; a pattern's entries in index order.
    QTest::newRow("two names") << QStringList{QStringLiteral("docs/guide.txt"),
                                              QStringLiteral("readme.txt")}
                               << 0 << QByteArray("guidehello\n") << QByteArray();
    QTest::newRow("pattern") << QStringList{QStringLiteral("readme.*")} << 0
                             << QByteArray("hello\n") << QByteArray();
    // "*.TXT" matches readme.txt, docs\Guide.TXT and ソフト\表紙.txt ignoring case. Their contents
    // follow in index order: "hello\n", "guide", "表紙".
    QTest::newRow("pattern, index order")
        << QStringList{QStringLiteral("*.TXT")} << 0
        << QByteArray("hello\nguide") + QStringLiteral("表紙").toUtf8() << QByteArray();
    QTest::newRow("pattern over folders")
        << QStringList{QStringLiteral("img/*b.png")} << 0 << QByteArray("b") << QByteArray();
    // The unmatched pattern does not stop the name after it; readme.txt is still printed and the
    // status is 1.
    QTest::newRow("a pattern matching nothing, then a name")
        << QStringList{QStringLiteral("*.zip"), QStringLiteral("readme.txt")} << 1
        << QByteArray("hello\n") << QByteArray("cmbtool: *.zip: No entry has this name");
}

void TstCmbTool::Cat()
{
    QFETCH(QStringList, names);
    QFETCH(int, code);
    QFETCH(QByteArray, expected);
    QFETCH(QByteArray, err);
    // The index comes first, then every name of the row.
    const TRun run = Run(QStringList{QStringLiteral("cat"), QStringLiteral("a.cmb")} << names);
    QCOMPARE(run.Code, code);
    QCOMPARE(run.Out, expected);
    QVERIFY2(run.Err.startsWith(err), run.Err.constData());
    // Together with the prefix check, this requires no standard error at all when the row expects
    // none.
    QCOMPARE(run.Err.isEmpty(), err.isEmpty());
}

void TstCmbTool::CatToFile()
{
    // The first readable entry of the name wins, as in the window.
    MakeArchive(Path(QStringLiteral("dup.cmb")), {{QStringLiteral("x.bin"), QByteArray()},
                                                  {QStringLiteral("X.BIN"), BinaryBytes()}});
    // Standard output goes straight to this file, so the bytes are compared without passing
    // through a pipe.
    const QString target = Path(QStringLiteral("copy.bin"));
    const TRun run =
        Run({QStringLiteral("cat"), QStringLiteral("dup.cmb"), QStringLiteral("x.bin")}, target);
    // The unreadable x.bin is skipped in favour of X.BIN, which matches ignoring case, with no
    // message and status 0.
    QCOMPARE(run.Code, 0);
    QVERIFY(run.Err.isEmpty());
    QCOMPARE(ReadFile(target), BinaryBytes());
}

void TstCmbTool::StopSignal_data()
{
    // Each signal is sent once the extraction has begun, one row per signal.
    QTest::addColumn<int>("signal");
    QTest::newRow("SIGINT") << SIGINT;
    QTest::newRow("SIGTERM") << SIGTERM;
    QTest::newRow("SIGHUP") << SIGHUP;
}

// A stop signal ends an extraction at a safe point: the entry in progress
// is dropped whole, no temporary file is left, the exit status is 128 + it.
void TstCmbTool::StopSignal()
{
    QFETCH(int, signal);
    QList<QPair<QString, QByteArray>> entries;
    // 300 entries of 1 MiB each keep the extraction running long enough for the signal to arrive
    // partway through.
    const QByteArray big(1 << 20, 'b');
    for (int i = 0; i < 300; ++i)
        entries.append({QStringLiteral("d%1\\e%2").arg(i % 7).arg(i), big});
    MakeArchive(Path(QStringLiteral("many.cmb")), entries);

    QProcess process;
    process.setWorkingDirectory(FDir->path());
    process.start(QStringLiteral(CMBTOOL_PATH),
                  {QStringLiteral("extract"), QStringLiteral("-C"), QStringLiteral("out"),
                   QStringLiteral("many.cmb")});
    // Any failure to start is caught here, before the wait for output begins.
    QVERIFY(process.waitForStarted());
    // Once the first folder is there, the handlers are in place.
    QTRY_VERIFY_WITH_TIMEOUT(!QDir(Path(QStringLiteral("out"))).isEmpty(), 30000);
    ::kill(pid_t(process.processId()), signal);
    // A normal exit is required: the program must catch the signal and leave by itself rather than
    // be killed.
    QVERIFY(process.waitForFinished(60000));
    QCOMPARE(process.exitStatus(), QProcess::NormalExit);
    // On a fast machine all 300 entries may be written before the signal lands, and then nothing
    // can be checked.
    if (process.exitCode() == 0)
        QSKIP("the extraction ended before the signal came");
    // For example SIGTERM, 15, gives status 143 and SIGINT, 2, gives 130.
    QCOMPARE(process.exitCode(), 128 + signal);
    const QStringList files = Tree(Path(QStringLiteral("out")));
    // 307 counts the 300 entries plus the seven folders; fewer shows the run stopped early.
    QVERIFY(files.size() < 300 + 7);
    for (const QString &file : files) {
        // No name in the tree may contain ".cmb".
        QVERIFY2(!file.contains(QLatin1String(".cmb")), qPrintable(file));
        // Names with '/' are files inside the d folders, and each must hold the full 1 MiB: no
        // entry is left half written.
        if (file.contains(QLatin1Char('/')))
            QCOMPARE(ReadFile(Path(QStringLiteral("out/") + file)), big);
    }
}

void TstCmbTool::Verify_data()
{
    QTest::addColumn<bool>("damaged");
    QTest::addColumn<bool>("dataMissing");
    QTest::addColumn<int>("code");
    QTest::addColumn<QByteArray>("summary");
    QTest::addColumn<QStringList>("problems");
    // Two readable entries, a.txt and b\c.txt, form the good archive.
    QTest::newRow("good") << false << false << 0 << QByteArray("v.cmb: 2 entries, no problems\n")
                          << QStringList();
    QTest::newRow("damaged") << true << false << 1 << QByteArray("v.cmb: 5 entries, 3 problems\n")
                             << QStringList{QStringLiteral("cmbtool: far.txt: "),
                                            QStringLiteral("cmbtool: ..\\up.txt: "),
                                            QStringLiteral("cmbtool: tail.txt: ")};
    // Every entry's data is missing, yet verify reports a single problem, for the data file.
    QTest::newRow("data file missing")
        << false << true << 1 << QByteArray("v.cmb: 2 entries, 1 problem\n")
        << QStringList{QStringLiteral("cmbtool: ")};
}

void TstCmbTool::Verify()
{
    QFETCH(bool, damaged);
    QFETCH(bool, dataMissing);
    QFETCH(int, code);
    QFETCH(QByteArray, summary);
    QFETCH(QStringList, problems);
    QList<QPair<QString, QByteArray>> entries{{QStringLiteral("a.txt"), "aaa"},
                                              {QStringLiteral("b\\c.txt"), "c"}};
    if (damaged)
        entries << qMakePair(QStringLiteral("far.txt"), QByteArray())
                << qMakePair(QStringLiteral("..\\up.txt"), QByteArray("u"))
                << qMakePair(QStringLiteral("tail.txt"), QByteArray("t"));
    MakeArchive(Path(QStringLiteral("v.cmb")), entries);
    // Cutting to 5 bytes leaves "aaacu". up.txt still fits, but tail.txt's byte at offset 5 is
    // gone.
    if (damaged) // cut the data file so that the last entry runs past its end
        QVERIFY(QFile::resize(Path(QStringLiteral("v.bin")), 5));
    if (dataMissing)
        QVERIFY(QFile::remove(Path(QStringLiteral("v.bin"))));

    const TRun run = Run({QStringLiteral("verify"), QStringLiteral("v.cmb")});
    QCOMPARE(run.Code, code);
    // The summary goes to standard output; the problems go to standard error.
    QCOMPARE(run.Out, summary);
    const QStringList lines =
        QString::fromUtf8(run.Err).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    QCOMPARE(lines.size(), problems.size());
    for (qsizetype i = 0; i < lines.size(); ++i)
        QVERIFY2(lines[i].startsWith(problems[i]), qPrintable(lines[i]));
}

void TstCmbTool::VerifyDataFileLine_data()
{
    QTest::addColumn<QByteArray>("line");
    QTest::addColumn<bool>("leadsOut");
    QTest::addColumn<int>("problems");
    // The index lies in "in"; a data file is beside it, in "in/sub" and one
    // folder up, so that a line leading out finds a file there.
    QTest::newRow("beside") << QByteArray("v.bin") << false << 0;
    QTest::newRow("in a sub-folder") << QByteArray("sub/v.bin") << false << 0;
    QTest::newRow("in a sub-folder, backslash") << QByteArray("sub\\v.bin") << false << 0;
    // "..v.bin" is an ordinary file name that does not exist. It is a missing data file, not a
    // line leading out, so no "data file line" message.
    QTest::newRow("dots in a name") << QByteArray("..v.bin") << false << 1; // no such file
    QTest::newRow("parent") << QByteArray("../v.bin") << true << 1;
    QTest::newRow("parent, backslash") << QByteArray("..\\v.bin") << true << 1;
    // "sub/../../v.bin" ends one folder above the index although it begins inside.
    QTest::newRow("parent inside") << QByteArray("sub/../../v.bin") << true << 1;
    QTest::newRow("absolute") << QByteArray("/v.bin") << true << 1;
    // "sub/../v.bin" comes back to in/v.bin and is accepted.
    QTest::newRow("parent, back in") << QByteArray("sub/../v.bin") << false << 0;
    // A drive letter counts as leading out, like an absolute path.
    QTest::newRow("drive") << QByteArray("C:\\v.bin") << true << 1;
}

void TstCmbTool::VerifyDataFileLine()
{
    QFETCH(QByteArray, line);
    QFETCH(bool, leadsOut);
    QFETCH(int, problems);
    // mkpath makes both "in" and "in/sub".
    QVERIFY(QDir(FDir->path()).mkpath(QStringLiteral("in/sub")));
    // Every candidate location holds a 3-byte data file. A line that resolves outside would
    // therefore find real data, and only the path check can reject it.
    for (const char *data : {"in/v.bin", "in/sub/v.bin", "v.bin"})
        QVERIFY(WriteFile(Path(QString::fromLatin1(data)), "abc"));
    // One entry, a.txt at offset 0 with size 3, fits each "abc" data file.
    QVERIFY(WriteFile(Path(QStringLiteral("in/v.cmb")),
                      "[BinaryCombineData]\r\n" + line + "\r\n\r\n[a.txt]\r\n0\r\n3\r\n"));

    const TRun run = Run({QStringLiteral("verify"), QStringLiteral("in/v.cmb")});
    QCOMPARE(run.Code, problems ? 1 : 0);
    QCOMPARE(run.Err.count('\n'), problems);
    // Only lines leading out name "data file line"; a missing file is reported some other way.
    QCOMPARE(run.Err.contains("data file line"), leadsOut);
    if (leadsOut)
        QVERIFY2(run.Err.startsWith("cmbtool: in/v.cmb: the data file line '"),
                 run.Err.constData());
}

void TstCmbTool::ControlCharacters_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<int>("code");
    // out null means standard output is not compared, only checked for control bytes.
    QTest::addColumn<QByteArray>("out"); // null: not compared
    QTest::addColumn<QByteArray>("err"); // a part the messages hold
    // allowedInOut lists the control bytes the format itself uses, such as the line feed between
    // names.
    QTest::addColumn<QByteArray>("allowedInOut");

    // The expected escapes are C style: \t, \a and \b for TAB, BEL and backspace, otherwise a
    // backslash and three octal digits for each byte. The C1 character's two UTF-8 bytes become
    // \302\233.
    const QByteArray esc = "esc\\033]0;pwned\\a.txt", tab = "tab\\there.txt",
                     c1 = "dir\\c1x\\302\\23331m.txt", del = "deleted.t\\177\\001\\bxt";
    // Names come out escaped and in index order; the plain name is unchanged.
    QTest::newRow("list") << QStringList{QStringLiteral("list"), QStringLiteral("ctl.cmb")} << 0
                          << esc + "\n" + tab + "\n" + c1 + "\n" + del + "\nplain\\ok.txt\n"
                          << QByteArray() << QByteArray("\n");
    // TAB is allowed here only as the column separator. The TAB inside tab\there.txt is escaped
    // like the rest.
    QTest::newRow("list --long") << QStringList{QStringLiteral("list"), QStringLiteral("--long"),
                                                QStringLiteral("ctl.cmb")}
                                 << 0
                                 << "0\t1\t" + esc + "\n1\t1\t" + tab + "\n2\t1\t" + c1 +
                                        "\n3\t1\t" + del + "\n4\t2\tplain\\ok.txt\n"
                                 << QByteArray() << QByteArray("\t\n");
    // The pattern "dir" matches the folder of the C1 name and prints that one name, escaped.
    QTest::newRow("list with a pattern")
        << QStringList{QStringLiteral("list"), QStringLiteral("ctl.cmb"), QStringLiteral("dir")}
        << 0 << c1 + "\n"
        << QByteArray() << QByteArray("\n");
    // Raw for xargs -0: the names exactly as the index holds them.
    QTest::newRow("list -0") << QStringList{QStringLiteral("list"), QStringLiteral("-0"),
                                            QStringLiteral("ctl.cmb")}
                             << 0
                             << (EscName + QChar(0) + TabName + QChar(0) + C1Name + QChar(0) +
                                 DelName + QChar(0) + QStringLiteral("plain\\ok.txt") + QChar(0))
                                    .toUtf8()
                             << QByteArray() << QByteArray("\x1b\x07\t\xc2\x7f\x01\b", 7) + '\0';
    QTest::newRow("list --json")
        << QStringList{QStringLiteral("list"), QStringLiteral("--json"), QStringLiteral("ctl.cmb")}
        << 0
        << QByteArray("{\"version\":1,\"entries\":[\n"
                      "{\"name\":\"esc\\u001b]0;pwned\\u0007.txt\",\"offset\":0,\"size\":1},\n"
                      "{\"name\":\"tab\\u0009here.txt\",\"offset\":1,\"size\":1},\n"
                      "{\"name\":\"dir\\\\c1x\\u009b31m.txt\",\"offset\":2,\"size\":1},\n"
                      "{\"name\":\"deleted.t\\u007f\\u0001\\u0008xt\",\"offset\":3,\"size\":1},\n"
                      "{\"name\":\"plain\\\\ok.txt\",\"offset\":4,\"size\":2}\n"
                      "]}\n")
        << QByteArray() << QByteArray("\n");
    // Messages: refused names, names asked for, names written.
    QTest::newRow("extract refuses")
        << QStringList{QStringLiteral("extract"), QStringLiteral("-C"), QStringLiteral("out"),
                       QStringLiteral("ctl.cmb")}
        << 1 << QByteArray()
        << "cmbtool: " + esc +
               ": The name points outside the destination or holds characters that cannot be used ("
        << QByteArray();
    // Refusals go to standard error; -v names only what was written, plain\ok.txt.
    QTest::newRow("extract -v")
        << QStringList{QStringLiteral("extract"), QStringLiteral("-v"), QStringLiteral("-C"),
                       QStringLiteral("out"), QStringLiteral("ctl.cmb")}
        << 1 << QByteArray("plain\\ok.txt\n")
        << "cmbtool: " + tab +
               ": The name points outside the destination or holds characters that cannot be used ("
        << QByteArray("\n");
    // -O writes no files, so no name is refused. The contents e, t, c, d and ok are printed back
    // to back, and -v's escaped names go to standard error.
    QTest::newRow("extract -O -v")
        << QStringList{QStringLiteral("extract"), QStringLiteral("-Ov"), QStringLiteral("ctl.cmb")}
        << 0 << QByteArray("etcdok")
        << esc + "\n" + tab + "\n" + c1 + "\n" + del + "\nplain\\ok.txt\n"
        << QByteArray();
    // A pattern from the command line is escaped in the message just as archive names are.
    QTest::newRow("extract, pattern not found")
        << QStringList{QStringLiteral("extract"), QStringLiteral("-C"), QStringLiteral("out"),
                       QStringLiteral("ctl.cmb"), QStringLiteral("x\x1b[2J\u009b")}
        << 1 << QByteArray() << QByteArray("cmbtool: x\\033[2J\\302\\233: No entry has this name")
        << QByteArray();
    // The TAB in a name from the command line shows as \t.
    QTest::newRow("cat, not found")
        << QStringList{QStringLiteral("cat"), QStringLiteral("ctl.cmb"), QStringLiteral("a\tb")}
        << 1 << QByteArray() << QByteArray("cmbtool: a\\tb: No entry has this name")
        << QByteArray();
    // Each of the four control names is an unsafe-name problem; plain\ok.txt is the fifth entry
    // and passes.
    QTest::newRow("verify") << QStringList{QStringLiteral("verify"), QStringLiteral("ctl.cmb")} << 1
                            << QByteArray("ctl.cmb: 5 entries, 4 problems\n")
                            << "cmbtool: " + c1 + ": unsafe name: " << QByteArray("\n");
}

// No control character from an archive, or from a name given on the
// command line, reaches the terminal raw, except where asked for (-0).
void TstCmbTool::ControlCharacters()
{
    QFETCH(QStringList, arguments);
    QFETCH(int, code);
    QFETCH(QByteArray, out);
    QFETCH(QByteArray, err);
    QFETCH(QByteArray, allowedInOut);
    // ctl.cmb is built in each row's fresh folder.
    MakeControlArchive();
    const TRun run = Run(arguments);
    QCOMPARE(run.Code, code);
    if (!out.isNull())
        QCOMPARE(run.Out, out);
    // Both streams are always scanned, whatever out holds: only the format's own separators may be
    // raw.
    QCOMPARE(ControlBytes(run.Out, allowedInOut), QByteArray());
    // Standard error may carry only line feeds.
    QCOMPARE(ControlBytes(run.Err, "\n"), QByteArray());
    // err names a message the stream must contain somewhere.
    QVERIFY2(run.Err.contains(err), run.Err.constData());
}

void TstCmbTool::BidiControls_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<int>("code");
    QTest::addColumn<QByteArray>("out");
    QTest::addColumn<QByteArray>("err");
    // Each range's ends are escaped and their neighbours not: U+2026 and
    // U+2027 before U+2028, U+202F after U+202E, U+2065 and U+206A around
    // U+2066-U+2069, U+2192 for another E2 character.
    const QByteArray names = "\\342\\200\\256gpj.exe\n"            // U+202E
                             "a\\342\\200\\252b\n"                 // U+202A
                             "c\\342\\200\\250d\\342\\200\\251e\n" // U+2028, U+2029
                             "f\\342\\201\\246g\\342\\201\\251h\n" // U+2066, U+2069
                             "…‧ → \u202f\u2065\u206a.txt\n";
    // The last name appears raw, so only the listed ranges are escaped.
    QTest::newRow("list") << QStringList{QStringLiteral("list"), QStringLiteral("bidi.cmb")} << 0
                          << names << QByteArray();
    // Only the first line is checked; the prefix test in BidiControls skips the later names.
    QTest::newRow("list -v") << QStringList{QStringLiteral("list"), QStringLiteral("-v"),
                                            QStringLiteral("bidi.cmb")}
                             << 0 << QByteArray("         0          1 \\342\\200\\256gpj.exe\n")
                             << QByteArray();
    QTest::newRow("list --json")
        << QStringList{QStringLiteral("list"), QStringLiteral("--json"), QStringLiteral("bidi.cmb"),
                       QStringLiteral("c*")}
        << 0
        << QByteArray("{\"version\":1,\"entries\":[\n"
                      "{\"name\":\"c\\u2028d\\u2029e\",\"offset\":2,\"size\":1}\n]}\n")
        << QByteArray();
    // -v prints the name escaped, and the file is still extracted under its real name, so exit 0.
    QTest::newRow("extract -v") << QStringList{QStringLiteral("extract"),  QStringLiteral("-v"),
                                               QStringLiteral("-C"),       QStringLiteral("out"),
                                               QStringLiteral("bidi.cmb"), QStringLiteral("f*")}
                                << 0 << QByteArray("f\\342\\201\\246g\\342\\201\\251h\n")
                                << QByteArray();
    // A name given on the command line is escaped byte by byte in the message too.
    QTest::newRow("a name from the command line")
        << QStringList{QStringLiteral("cat"), QStringLiteral("bidi.cmb"),
                       QStringLiteral("x\u2067y")}
        << 1 << QByteArray() << QByteArray("cmbtool: x\\342\\201\\247y: No entry has this name");
}

// A bidirectional control or a line separator in a name would make it show
// as another name on a terminal: they are escaped as control characters are.
void TstCmbTool::BidiControls()
{
    QFETCH(QStringList, arguments);
    QFETCH(int, code);
    QFETCH(QByteArray, out);
    QFETCH(QByteArray, err);
    // The entries get offsets 0 to 4, one byte each, in the order the expected lines list them.
    MakeArchive(Path(QStringLiteral("bidi.cmb")),
                {{QStringLiteral("\u202egpj.exe"), "1"},
                 {QStringLiteral("a\u202ab"), "2"},
                 {QStringLiteral("c\u2028d\u2029e"), "3"},
                 {QStringLiteral("f\u2066g\u2069h"), "4"},
                 {QStringLiteral("…‧ → \u202f\u2065\u206a.txt"), "5"}});
    const TRun run = Run(arguments);
    QCOMPARE(run.Code, code);
    // For "list -v" only a prefix is compared; every other row needs the whole output.
    if (arguments.contains(QLatin1String("-v")) && arguments.constFirst() == QLatin1String("list"))
        QVERIFY2(run.Out.startsWith(out), run.Out.constData());
    else
        QCOMPARE(run.Out, out);
    QVERIFY2(run.Err.startsWith(err), run.Err.constData());
}

void TstCmbTool::ListPatterns_data()
{
    QTest::addColumn<QStringList>("patterns");
    QTest::addColumn<int>("code");
    QTest::addColumn<QByteArray>("expected");
    QTest::addColumn<QByteArray>("err");
    // An exact name matches ignoring case, and the index's spelling is printed.
    QTest::newRow("one name") << QStringList{QStringLiteral("README.TXT")} << 0
                              << QByteArray("readme.txt\n") << QByteArray();
    // A folder name takes every entry below it, at any depth.
    QTest::newRow("folder takes its contents")
        << QStringList{QStringLiteral("img")} << 0 << QByteArray("img\\a.png\nimg\\sub\\b.png\n")
        << QByteArray();
    // Inner folders work too, through either case and a slash.
    QTest::newRow("inner folder, slash") << QStringList{QStringLiteral("IMG/Sub")} << 0
                                         << QByteArray("img\\sub\\b.png\n") << QByteArray();
    // Several patterns print each entry once, in index order, not in the order of the patterns.
    QTest::newRow("wildcards, index order")
        << QStringList{QStringLiteral("*.png"), QStringLiteral("*.TXT")} << 0
        << QByteArray("readme.txt\ndocs\\Guide.TXT\nimg\\a.png\nimg\\sub\\b.png\n"
                      "ソフト\\表紙.txt\n")
        << QByteArray();
    // "im" is only the start of "img", not a folder, so it matches nothing.
    QTest::newRow("a name's beginning is no folder")
        << QStringList{QStringLiteral("im")} << 1 << QByteArray()
        << QByteArray("cmbtool: im: No entry has this name\n");
    // The matched entries are still listed before the unmatched pattern makes the status 1.
    QTest::newRow("one of two unmatched")
        << QStringList{QStringLiteral("ソフト"), QStringLiteral("absent")} << 1
        << QByteArray("ソフト\\表紙.txt\n")
        << QByteArray("cmbtool: absent: No entry has this name\n");
}

void TstCmbTool::ListPatterns()
{
    QFETCH(QStringList, patterns);
    QFETCH(int, code);
    QFETCH(QByteArray, expected);
    QFETCH(QByteArray, err);
    const TRun run = Run(QStringList{QStringLiteral("list"), QStringLiteral("a.cmb")} << patterns);
    QCOMPARE(run.Code, code);
    QCOMPARE(run.Out, expected);
    // Standard error is compared whole, so the message lines must match exactly.
    QCOMPARE(run.Err, err);
}

void TstCmbTool::ExtractOptions_data()
{
    QTest::addColumn<QStringList>("arguments"); // after extract -C out a.cmb
    QTest::addColumn<QStringList>("expected");
    QTest::addColumn<QByteArray>("out");
    // Every file the fixture extracts to, less those named.
    auto allBut = [](const QStringList &Left) {
        // The extracted paths, sorted like Files' keys.
        QStringList files{QStringLiteral("docs/Guide.TXT"), QStringLiteral("empty.dat"),
                          QStringLiteral("img/a.png"),      QStringLiteral("img/sub/b.png"),
                          QStringLiteral("readme.txt"),     QStringLiteral("ソフト/表紙.txt")};
        // removeAll keeps the list sorted, so the result can be compared with keys() as is.
        for (const QString &file : Left)
            files.removeAll(file);
        return files;
    };
    QTest::newRow("folder") << QStringList{QStringLiteral("IMG")}
                            << QStringList{QStringLiteral("img/a.png"),
                                           QStringLiteral("img/sub/b.png")}
                            << QByteArray();
    // A folder and a file inside it: the file is written once.
    QTest::newRow("folder and a file in it")
        << QStringList{QStringLiteral("docs"), QStringLiteral("docs/guide.txt")}
        << QStringList{QStringLiteral("docs/Guide.TXT")} << QByteArray();
    // Exclusion applies to the whole run; here no NAME is given, so all entries are candidates.
    QTest::newRow("--exclude a pattern")
        << QStringList{QStringLiteral("--exclude=*.png")}
        << allBut({QStringLiteral("img/a.png"), QStringLiteral("img/sub/b.png")}) << QByteArray();
    // "SUB" removes img\sub ignoring case, though it sits one folder down.
    QTest::newRow("--exclude a folder at any depth")
        << QStringList{QStringLiteral("--exclude"), QStringLiteral("SUB")}
        << allBut({QStringLiteral("img/sub/b.png")}) << QByteArray();
    // *.txt matches readme.txt, docs\Guide.TXT and ソフト\表紙.txt. The two excludes leave only
    // Guide.TXT.
    QTest::newRow("--exclude twice, with names")
        << QStringList{QStringLiteral("--exclude=ソフト"), QStringLiteral("--exclude=readme.txt"),
                       QStringLiteral("*.txt")}
        << QStringList{QStringLiteral("docs/Guide.TXT")} << QByteArray();
    // At depth: a file name, two components, a wildcard folder.
    QTest::newRow("--exclude a file name at depth")
        << QStringList{QStringLiteral("--exclude=B.PNG")}
        << allBut({QStringLiteral("img/sub/b.png")}) << QByteArray();
    QTest::newRow("--exclude two components at depth")
        << QStringList{QStringLiteral("--exclude=sub/b.png")}
        << allBut({QStringLiteral("img/sub/b.png")}) << QByteArray();
    QTest::newRow("--exclude a wildcard folder at depth")
        << QStringList{QStringLiteral("--exclude=s?b"), QStringLiteral("img")}
        << QStringList{QStringLiteral("img/a.png")} << QByteArray();
    // "mg" is only part of the component "img", so nothing is excluded.
    QTest::newRow("--exclude, part of a component")
        << QStringList{QStringLiteral("--exclude=mg")} << allBut({}) << QByteArray();
    QTest::newRow("--exclude a file name at depth")
        << QStringList{QStringLiteral("--exclude=B.PNG")}
        << allBut({QStringLiteral("img/sub/b.png")}) << QByteArray();
    QTest::newRow("--exclude a wildcard folder at depth")
        << QStringList{QStringLiteral("--exclude=s?b")} << allBut({QStringLiteral("img/sub/b.png")})
        << QByteArray();
    QTest::newRow("--exclude two components at depth")
        << QStringList{QStringLiteral("--exclude=IMG/sub")}
        << allBut({QStringLiteral("img/sub/b.png")}) << QByteArray();
    // "g/sub" does not begin at a component boundary, so img\sub is not excluded.
    QTest::newRow("--exclude, components cut inside")
        << QStringList{QStringLiteral("--exclude=g/sub")} << allBut({}) << QByteArray();
    // One leading folder is dropped. readme.txt and empty.dat have no folder, so stripping leaves
    // nothing and they are not written.
    QTest::newRow("--strip-components=1")
        << QStringList{QStringLiteral("--strip-components=1")}
        << QStringList{QStringLiteral("Guide.TXT"), QStringLiteral("a.png"),
                       QStringLiteral("sub/b.png"), QStringLiteral("表紙.txt")}
        << QByteArray();
    // With 2 stripped, img\a.png is dropped, and img\sub\b.png becomes b.png.
    QTest::newRow("--strip-components 2, a folder")
        << QStringList{QStringLiteral("--strip-components"), QStringLiteral("2"),
                       QStringLiteral("img")}
        << QStringList{QStringLiteral("b.png")} << QByteArray();
    // Names go to standard output, as tar's do.
    QTest::newRow("-v") << QStringList{QStringLiteral("-v"), QStringLiteral("img")}
                        << QStringList{QStringLiteral("img/a.png"), QStringLiteral("img/sub/b.png")}
                        << QByteArray("img\\a.png\nimg\\sub\\b.png\n");
    // readme.txt is stripped to nothing and not printed; the printed name is the index name before
    // stripping.
    QTest::newRow("--verbose, stripped")
        << QStringList{QStringLiteral("--verbose"), QStringLiteral("--strip-components=1"),
                       QStringLiteral("docs"), QStringLiteral("readme.txt")}
        << QStringList{QStringLiteral("Guide.TXT")} << QByteArray("docs\\Guide.TXT\n");
}

void TstCmbTool::ExtractOptions()
{
    QFETCH(QStringList, arguments);
    QFETCH(QStringList, expected);
    QFETCH(QByteArray, out);
    const TRun run = Run(QStringList{QStringLiteral("extract"), QStringLiteral("-C"),
                                     QStringLiteral("out"), QStringLiteral("a.cmb")}
                         << arguments);
    // Checked first, so that a failing row reports the program's message.
    QCOMPARE(run.Err, QByteArray());
    QCOMPARE(run.Code, 0);
    QCOMPARE(run.Out, out);
    QCOMPARE(Files(Path(QStringLiteral("out"))).keys(), expected);
}

void TstCmbTool::ExtractToStdout_data()
{
    QTest::addColumn<QStringList>("arguments"); // after extract, before the index
    QTest::addColumn<QStringList>("names");
    QTest::addColumn<int>("code");
    QTest::addColumn<QByteArray>("out");
    QTest::addColumn<QByteArray>("err");
    const QString toStdout = QStringLiteral("-O");
    QTest::newRow("one") << QStringList{toStdout} << QStringList{QStringLiteral("readme.txt")} << 0
                         << QByteArray("hello\n") << QByteArray();
    // "docs" comes after readme.txt in the arguments, but o.cmb lists readme.txt first, and that
    // order decides.
    QTest::newRow("index order, not the order given")
        << QStringList{QStringLiteral("--to-stdout")}
        << QStringList{QStringLiteral("readme.txt"), QStringLiteral("docs")} << 0
        << QByteArray("hello\nguide") << QByteArray();
    // With -O the contents take standard output, so -v's names go to standard error.
    QTest::newRow("-v names on standard error")
        << QStringList{toStdout, QStringLiteral("-v"), QStringLiteral("--exclude=a.png")}
        << QStringList{QStringLiteral("img")} << 0 << QByteArray("b")
        << QByteArray("img\\sub\\b.png\n");
    // first.txt and third.txt are written as "13", in index order. broken.txt's message comes
    // first on standard error, and "absent" is reported too.
    QTest::newRow("a failing entry, the others written")
        << QStringList{toStdout}
        << QStringList{QStringLiteral("third.txt"), QStringLiteral("broken.txt"),
                       QStringLiteral("first.txt"), QStringLiteral("absent")}
        << 1 << QByteArray("13")
        << QByteArray("cmbtool: broken.txt: Cannot read it from the data file (");
    // -O writes no file, so unsafe names and existing files do not matter.
    QTest::newRow("unsafe name, -C and -k ignored")
        << QStringList{toStdout, QStringLiteral("-k"), QStringLiteral("-C"), QStringLiteral("out")}
        << QStringList{QStringLiteral("../up.txt")} << 0 << QByteArray("up") << QByteArray();
}

void TstCmbTool::ExtractToStdout()
{
    QFETCH(QStringList, arguments);
    QFETCH(QStringList, names);
    QFETCH(int, code);
    QFETCH(QByteArray, out);
    QFETCH(QByteArray, err);
    // A separate archive with a broken entry and an unsafe name mixed among readable ones.
    MakeArchive(Path(QStringLiteral("o.cmb")), {{QStringLiteral("readme.txt"), "hello\n"},
                                                {QStringLiteral("first.txt"), "1"},
                                                {QStringLiteral("docs\\Guide.TXT"), "guide"},
                                                {QStringLiteral("broken.txt"), QByteArray()},
                                                {QStringLiteral("img\\a.png"), "a"},
                                                {QStringLiteral("img\\sub\\b.png"), "b"},
                                                {QStringLiteral("..\\up.txt"), "up"},
                                                {QStringLiteral("third.txt"), "3"}});
    // A file -k would keep, if -O ever wrote files.
    QVERIFY(WriteFile(Path(QStringLiteral("out/readme.txt")), "old"));
    const TRun run = Run(QStringList{QStringLiteral("extract")}
                         << arguments << QStringLiteral("o.cmb") << names);
    QCOMPARE(run.Code, code);
    QCOMPARE(run.Out, out);
    QVERIFY2(run.Err.startsWith(err), run.Err.constData());
    QCOMPARE(run.Err.isEmpty(), err.isEmpty());
    // out must still hold only the "old" file, proving -O wrote no file even with -C out.
    QCOMPARE(Files(Path(QStringLiteral("out"))), TFileMap({{QStringLiteral("readme.txt"), "old"}}));
}

void TstCmbTool::ExtractUnmatchedName_data()
{
    QTest::addColumn<QStringList>("names");
    QTest::addColumn<QStringList>("written");
    QTest::addColumn<QStringList>("unmatched");
    // readme.txt is written and "nope" is reported.
    QTest::newRow("one of two") << QStringList{QStringLiteral("readme.txt"), QStringLiteral("nope")}
                                << QStringList{QStringLiteral("readme.txt")}
                                << QStringList{QStringLiteral("nope")};
    // A pattern and a name that both fail are each reported once, in the order given.
    QTest::newRow("every one") << QStringList{QStringLiteral("x*"), QStringLiteral("nope")}
                               << QStringList()
                               << QStringList{QStringLiteral("x*"), QStringLiteral("nope")};
    // A name that matches only an entry --exclude removes counts as unmatched.
    QTest::newRow("excluded") << QStringList{QStringLiteral("readme.txt")} << QStringList()
                              << QStringList{QStringLiteral("readme.txt")};
}

// A NAME that matches no entry is a failure (exit status 1), reported once;
// the entries the others match are still written.
void TstCmbTool::ExtractUnmatchedName()
{
    QFETCH(QStringList, names);
    QFETCH(QStringList, written);
    QFETCH(QStringList, unmatched);
    QStringList arguments{QStringLiteral("extract"), QStringLiteral("-C"), QStringLiteral("out")};
    // Only the "excluded" row has nothing written and a single unmatched name, so that row alone
    // gets the --exclude.
    if (written.isEmpty() && unmatched.size() == 1)
        arguments << QStringLiteral("--exclude=*.txt");
    const TRun run = Run(arguments << QStringLiteral("a.cmb") << names);
    QCOMPARE(run.Code, 1);
    QCOMPARE(Files(Path(QStringLiteral("out"))).keys(), written);
    QByteArray expected;
    // One line per unmatched name, with nothing else on standard error.
    for (const QString &name : unmatched)
        expected += "cmbtool: " + name.toUtf8() + ": No entry has this name\n";
    QCOMPARE(run.Err, expected);
}

// --auto-folder extracts into a new folder named after the index, beside it
// or in -C's folder, and leaves none behind when nothing was written.
void TstCmbTool::ExtractAutoFolder()
{
    // The index lives in "in", so the automatic folder appears beside it rather than in the
    // working folder.
    QVERIFY(QDir(FDir->path()).mkdir(QStringLiteral("in")));
    MakeArchive(Path(QStringLiteral("in/photos.v2.cmb")), {{QStringLiteral("x\\y.txt"), "y"}});
    const QStringList extract{QStringLiteral("extract"), QStringLiteral("--auto-folder")};
    const QString index = QStringLiteral("in/photos.v2.cmb");
    for (int round = 0; round < 2; ++round) {
        // The second round finds "photos.v2" taken and uses "photos.v2 (2)".
        const TRun run = Run(QStringList(extract) << index);
        QCOMPARE(run.Code, 0);
        QVERIFY2(run.Err.isEmpty(), run.Err.constData());
    }
    // Sorted keys: ' ' sorts before '.', and '.' before '/'. So "photos.v2 (2)/…" comes first and
    // "photos.v2/…" comes last.
    QCOMPARE(Files(Path(QStringLiteral("in"))).keys(),
             QStringList({QStringLiteral("photos.v2 (2)/x/y.txt"), QStringLiteral("photos.v2.bin"),
                          QStringLiteral("photos.v2.cmb"), QStringLiteral("photos.v2/x/y.txt")}));
    // With -C the new folder goes in out. "photos.v2" is free there, so no number is added.
    TRun run = Run(QStringList(extract) << QStringLiteral("-C") << QStringLiteral("out") << index);
    QCOMPARE(run.Code, 0);
    QCOMPARE(Files(Path(QStringLiteral("out"))),
             TFileMap({{QStringLiteral("photos.v2/x/y.txt"), "y"}}));
    // "absent" matches nothing, so no entry is written and the status is 1.
    run = Run(QStringList(extract) << index << QStringLiteral("absent"));
    QCOMPARE(run.Code, 1);
    // The third numbered folder must have been removed, or never made.
    QVERIFY(!QFileInfo::exists(Path(QStringLiteral("in/photos.v2 (3)"))));
    // Every entry failing: not even the folders made for them stay.
    MakeArchive(
        Path(QStringLiteral("in/broken.cmb")),
        {{QStringLiteral("d\\e\\f.txt"), QByteArray()}, {QStringLiteral("g\\h"), QByteArray()}});
    // Both entries point beyond the data, so every read fails, even after their folders d\e and g
    // were made.
    run = Run(QStringList(extract) << QStringLiteral("in/broken.cmb"));
    QCOMPARE(run.Code, 1);
    // The automatic folder "broken" is gone too.
    QVERIFY(!QFileInfo::exists(Path(QStringLiteral("in/broken"))));
}

void TstCmbTool::StandardOutputUnwritable_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<bool>("full"); // /dev/full rather than closed
    // Each command writes something to standard output on success: help, version, a listing,
    // contents, a verify summary, or -v names.
    const QList<QStringList> commands{
        {QStringLiteral("--help")},
        {QStringLiteral("--version")},
        {QStringLiteral("-v")},
        {QStringLiteral("help"), QStringLiteral("extract")},
        {QStringLiteral("list"), QStringLiteral("--help")},
        {QStringLiteral("list"), QStringLiteral("a.cmb")},
        {QStringLiteral("list"), QStringLiteral("--json"), QStringLiteral("a.cmb")},
        {QStringLiteral("list"), QStringLiteral("-0"), QStringLiteral("a.cmb"),
         QStringLiteral("img")},
        {QStringLiteral("cat"), QStringLiteral("a.cmb"), QStringLiteral("img/a.png")},
        // Eight bytes are what an eventfd takes: a descriptor opened in the
        // closed one's place must not swallow them.
        {QStringLiteral("cat"), QStringLiteral("eight.cmb"), QStringLiteral("e.bin")},
        {QStringLiteral("verify"), QStringLiteral("a.cmb")},
        {QStringLiteral("extract"), QStringLiteral("-O"), QStringLiteral("a.cmb")},
        {QStringLiteral("extract"), QStringLiteral("-v"), QStringLiteral("-C"),
         QStringLiteral("out"), QStringLiteral("a.cmb"), QStringLiteral("readme.txt")},
    };
    // Each command runs twice: once with standard output closed, once sent to /dev/full.
    for (const QStringList &command : commands) {
        QTest::addRow("%s, closed", qPrintable(command.join(QLatin1Char(' ')))) << command << false;
        QTest::addRow("%s, full", qPrintable(command.join(QLatin1Char(' ')))) << command << true;
    }
}

// Output that is lost is a failure, as in coreutils: `cmbtool ... >&-` and
// `cmbtool ... >/dev/full` say so and exit with 1.
void TstCmbTool::StandardOutputUnwritable()
{
    QFETCH(QStringList, arguments);
    QFETCH(bool, full);
    if (full && !QFile::exists(QStringLiteral("/dev/full")))
        QSKIP("no /dev/full");
    // Made for the eight-byte cat row; the other commands ignore it.
    MakeArchive(Path(QStringLiteral("eight.cmb")), {{QStringLiteral("e.bin"), "12345678"}});
    // RunClosed with {1} closes only standard output, so standard error still carries the message.
    const TRun run = full ? Run(arguments, QStringLiteral("/dev/full")) : RunClosed(arguments, {1});
    QCOMPARE(run.Code, 1);
    QVERIFY2(run.Err.startsWith("cmbtool: standard output: "), run.Err.constData());
    // A single message, even when several writes are lost.
    QCOMPARE(run.Err.count('\n'), 1);
}

void TstCmbTool::ClosedDescriptors_data()
{
    QTest::addColumn<QList<int>>("closed");
    // The row closes only standard input, and no command here reads it.
    QTest::newRow("stdin") << QList<int>{0};
    QTest::newRow("stdout") << QList<int>{1};
    QTest::newRow("stderr") << QList<int>{2};
    // With all three closed only the status and the files can be checked.
    QTest::newRow("all three") << QList<int>{0, 1, 2};
}

// A command that writes nothing to a closed descriptor works; no file it
// opens takes the place of standard output or error, where a message
// would land in it.
void TstCmbTool::ClosedDescriptors()
{
    QFETCH(QList<int>, closed);
    // One unreadable entry between two good ones, as in ExtractFailingEntry.
    MakeArchive(Path(QStringLiteral("bad.cmb")), {{QStringLiteral("first.txt"), "1"},
                                                  {QStringLiteral("broken.txt"), QByteArray()},
                                                  {QStringLiteral("third.txt"), "3"}});
    const TRun run =
        RunClosed({QStringLiteral("extract"), QStringLiteral("-v"), QStringLiteral("-C"),
                   QStringLiteral("out"), QStringLiteral("bad.cmb"), QStringLiteral("*"),
                   QStringLiteral("absent")},
                  closed);
    // The readable entries are written and the status is 1 whichever descriptors are closed.
    QCOMPARE(run.Code, 1);
    QCOMPARE(Files(Path(QStringLiteral("out"))),
             TFileMap({{QStringLiteral("first.txt"), "1"}, {QStringLiteral("third.txt"), "3"}}));
    // The index must still begin with its header, so no message or name was written into it
    // through a reused descriptor.
    QCOMPARE(ReadFile(Path(QStringLiteral("bad.cmb"))).startsWith("[BinaryCombineData]"), true);
    // Two failures; with standard output closed, the names -v prints there
    // are a third.
    if (!closed.contains(2))
        QCOMPARE(run.Err.count('\n'), closed.contains(1) ? 3 : 2);
    // -v prints the two written names in index order.
    if (!closed.contains(1))
        QCOMPARE(run.Out, QByteArray("first.txt\nthird.txt\n"));
}

// No QApplication is created; the tests need an event loop only for QProcess.
QTEST_GUILESS_MAIN(TstCmbTool)
#include "cmbtestfiles.h"
#include "tst_cmbtool.moc"
