// How an index file's bytes become entries and a data file path.

#include "cmbfixture.h"
#include "twzcmb.h"
#include "twzerrors.h"
#include "twzindexreader.h"
#include "twzindextext.h"

#include <QTemporaryDir>
#include <QTest>

using namespace CmbFixture;

// Qt Test case for the index format: each private slot runs as one test, and the test compares
// three readers (TwzCMB::LoadIndex, TwzCMB::ScanIndex and TwzIndexReader::Parse over windows)
// against one expectation per row.
class TestTwzIndexFormat : public QObject
{
    Q_OBJECT

private slots:
    // Each slot ending in _data fills a table of named rows; Qt Test then runs the slot of the
    // same name once per row, and that slot reads the columns back with QFETCH.
    void parse_data();
    void parse();
    void sectionLines_data();
    void sectionLines();
    void integers_data();
    void integers();
    void badNumbers_data();
    void badNumbers();
    void encodings_data();
    void encodings();
    void backslashTrailByteInDataFileLine();
    void utf8Check_data();
    void utf8Check();
    void utf8CheckAgreesWithCodePoints();
    void controlScreen_data();
    void controlScreen();

private:
    // "name|offset|size" per entry, in index order.
    static QByteArrayList Describe(const TwzCMB &Archive);
    // Gives the same "name|offset|size" strings as the TwzCMB overload, so entries from a loaded
    // archive and from a windowed parse can be compared against one expected list.
    static QByteArrayList Describe(const TwzEntryStore &Entries);
    // Index read through windows of these sizes: every line and character
    // is cut somewhere.
    static constexpr qsizetype WindowSizes[] = {1, 2, 3, 4, 5, 7, 16, 33};
};

// Builds one string per item, e.g. an item named a.txt at offset 0 with size 5 gives "a.txt|0|5";
// the name goes through toUtf8 so non-ASCII names compare as bytes.
QByteArrayList TestTwzIndexFormat::Describe(const TwzCMB &Archive)
{
    QByteArrayList result;
    for (const TwzCMB::TwzBCDItem &item : Archive.Items())
        result += item.Name.toUtf8() + '|' + QByteArray::number(item.Offset) + '|' +
                  QByteArray::number(item.Size);
    return result;
}

// Walks the store by position 0 to Count()-1; NameUtf8 gives a view that toByteArray copies before
// the separators are appended.
QByteArrayList TestTwzIndexFormat::Describe(const TwzEntryStore &Entries)
{
    QByteArrayList result;
    for (qsizetype i = 0; i < Entries.Count(); ++i)
        result += Entries.NameUtf8(i).toByteArray() + '|' + QByteArray::number(Entries.Offset(i)) +
                  '|' + QByteArray::number(Entries.Size(i));
    return result;
}

// Rows give the raw index bytes, the expected entries, and whether a data file is named;
// dataFileLine holds it with "/" separators as it appears after the index folder.
void TestTwzIndexFormat::parse_data()
{
    QTest::addColumn<QByteArray>("index");
    QTest::addColumn<QByteArrayList>("entries");
    QTest::addColumn<bool>("hasDataFile");
    QTest::addColumn<QByteArray>("dataFileLine"); // as joined to the index folder

    // Shared body: each entry is a bracketed section line followed by an offset line and a size
    // line; the blank line between entries produces nothing.
    const QByteArray body = "[a.txt]\r\n0\r\n5\r\n\r\n[b.txt]\r\n5\r\n7\r\n";
    const QByteArrayList ab{"a.txt|0|5", "b.txt|5|7"};
    // Only shortens QTest::newRow so the rows below fit on fewer lines.
    auto row = [](const char *name) -> QTestData & { return QTest::newRow(name); };

    row("written layout") << QByteArray("[BinaryCombineData]\r\ndata.bin\r\n\r\n" + body) << ab
                          << true << QByteArray("data.bin");
    row("LF only") << QByteArray(
                          "[BinaryCombineData]\ndata.bin\n\n[a.txt]\n0\n5\n\n[b.txt]\n5\n7\n")
                   << ab << true << QByteArray("data.bin");
    row("CR only") << QByteArray(
                          "[BinaryCombineData]\rdata.bin\r\r[a.txt]\r0\r5\r\r[b.txt]\r5\r7\r")
                   << ab << true << QByteArray("data.bin");
    row("mixed breaks") << QByteArray(
                               "[BinaryCombineData]\ndata.bin\r[a.txt]\r\n0\n5\r[b.txt]\n5\r\n7")
                        << ab << true << QByteArray("data.bin");
    // LF then CR are two separate breaks, so the header is followed by an empty line, which
    // becomes the data file line; "data.bin" then stands alone and yields no entry.
    row("LF CR gives an empty line") << QByteArray("[BinaryCombineData]\n\rdata.bin\n")
                                     << QByteArrayList() << true << QByteArray("");
    // The last line counts without a trailing break.
    row("no final break") << QByteArray("[a.txt]\r\n0\r\n5") << QByteArrayList{"a.txt|0|5"} << false
                          << QByteArray("");
    row("empty file") << QByteArray() << QByteArrayList() << false << QByteArray("");
    row("only breaks") << QByteArray("\r\n\n\r\r\n") << QByteArrayList() << false << QByteArray("");

    // The explicit length keeps the embedded NUL in the array; the text stops at the first NUL, so
    // b.txt is never read.
    row("NUL ends the text") << QByteArray("[a.txt]\r\n0\r\n5\r\n\0[b.txt]\r\n5\r\n7\r\n", 30)
                             << QByteArrayList{"a.txt|0|5"} << false << QByteArray("");
    // The "5" before the NUL still reads as size 5: the NUL ends the line as well as the text.
    row("NUL inside the size line") << QByteArray("[a.txt]\r\n0\r\n5\0zz\r\n", 16)
                                    << QByteArrayList{"a.txt|0|5"} << false << QByteArray("");
    // Here the NUL leaves the entry without a size line, so it is dropped without an error.
    row("NUL before the size line") << QByteArray("[a.txt]\r\n0\r\n\0"
                                                  "5\r\n",
                                                  15)
                                    << QByteArrayList() << false << QByteArray("");
    row("NUL first") << QByteArray("\0[a.txt]\r\n0\r\n5\r\n", 16) << QByteArrayList() << false
                     << QByteArray("");
    // The NUL sits in the first half of a 46-byte text; entries and a header after it must not be
    // read even when the second half is parsed by a separate reader.
    row("NUL well before the middle")
        << QByteArray("[a]\n1\n2\n\0[b]\n3\n4\n[c]\n5\n6\n[BinaryCombineData]\nd.bin\n", 46)
        << QByteArrayList{"a|1|2"} << false << QByteArray("");

    // Spaces and control bytes at both ends of a section or number line are trimmed, as the
    // vertical tab, tab, 0x01 and 0x1f show.
    row("trimmed section and numbers")
        << QByteArray("\x0b \t[a.txt]\x01\x1f \r\n   120  \r\n\t7\x0b\r\n")
        << QByteArrayList{"a.txt|120|7"} << false << QByteArray("");
    // 0x7f after the closing bracket stays, so the line no longer ends in "]" and is no section.
    row("DEL is not trimmed") << QByteArray("[a.txt]\x7f\r\n0\r\n5\r\n") << QByteArrayList()
                              << false << QByteArray("");
    // A section line must start with "[" and end with "]" after trimming; anything before the
    // bracket makes it ordinary text.
    row("text before the bracket")
        << QByteArray("x[a.txt]\r\n0\r\n5\r\n") << QByteArrayList() << false << QByteArray("");
    // Brackets split over two lines pair up into no section, so no entry is made.
    row("lone brackets") << QByteArray("[\r\n]\r\n[a\r\na]\r\n0\r\n5\r\n") << QByteArrayList()
                         << false << QByteArray("");
    // "[]" is a valid section with an empty name.
    row("empty name") << QByteArray("[]\r\n1\r\n2\r\n") << QByteArrayList{"|1|2"} << false
                      << QByteArray("");
    // Only the outer bracket pair is removed; inner spaces and brackets stay part of the name.
    row("inner spaces and brackets kept")
        << QByteArray("[ a b ]\r\n1\r\n2\r\n[[c]]\r\n3\r\n4\r\n")
        << QByteArrayList{" a b |1|2", "[c]|3|4"} << false << QByteArray("");
    // Backslashes in entry names stay as they are; only the data file line has them turned into
    // "/".
    row("sub-folder name") << QByteArray("[dir\\sub\\a.txt]\r\n1\r\n2\r\n")
                           << QByteArrayList{"dir\\sub\\a.txt|1|2"} << false << QByteArray("");

    // The header name is matched without regard to ASCII case.
    row("header in lower case") << QByteArray("[binarycombinedata]\r\nd.bin\r\n")
                                << QByteArrayList() << true << QByteArray("d.bin");
    row("header in upper case") << QByteArray("[BINARYCOMBINEDATA]\r\nd.bin\r\n")
                                << QByteArrayList() << true << QByteArray("d.bin");
    // Spaces inside the brackets keep the header from matching, so the line is read as an ordinary
    // entry.
    row("header with spaces inside is an entry")
        << QByteArray("[ BinaryCombineData ]\r\n1\r\n2\r\n")
        << QByteArrayList{" BinaryCombineData |1|2"} << false << QByteArray("");
    row("header with a trailing space inside is an entry")
        << QByteArray("[BinaryCombineData ]\r\n1\r\n2\r\n")
        << QByteArrayList{"BinaryCombineData |1|2"} << false << QByteArray("");
    // Full-width letters do not match the header either and become an entry name.
    row("full-width header is an entry")
        << QByteArray("[ＢｉｎａｒｙＣｏｍｂｉｎｅＤａｔａ]\r\n1\r\n2\r\n")
        << QByteArrayList{"ＢｉｎａｒｙＣｏｍｂｉｎｅＤａｔａ|1|2"} << false << QByteArray("");
    // The outer trim applies to the header line just as to entry lines.
    row("header section trimmed") << QByteArray("  [BinaryCombineData]\t\r\nd.bin\r\n")
                                  << QByteArrayList() << true << QByteArray("d.bin");

    // Unlike section and number lines, the data file line keeps its leading and trailing spaces
    // and tab.
    row("data file line not trimmed") << QByteArray("[BinaryCombineData]\r\n data.bin\t \r\n")
                                      << QByteArrayList() << true << QByteArray(" data.bin\t ");
    // DataFileName shows "/"; parse() expects the reader's raw DataFileLine to keep the backslash.
    row("backslash read as slash") << QByteArray("[BinaryCombineData]\r\nsub\\data.bin\r\n")
                                   << QByteArrayList() << true << QByteArray("sub/data.bin");
    // An empty line after the header still names a data file (the index folder itself), and the
    // entry after it is read.
    row("empty data file line") << QByteArray("[BinaryCombineData]\r\n\r\n[a]\r\n1\r\n2\r\n")
                                << QByteArrayList{"a|1|2"} << true << QByteArray("");
    row("no header") << body << ab << false << QByteArray("");
    // A later header that has a line after it replaces the earlier data file line.
    row("last header followed by a line wins")
        << QByteArray("[BinaryCombineData]\r\none.bin\r\n[binarycombinedata]\r\ntwo.bin\r\n")
        << QByteArrayList() << true << QByteArray("two.bin");
    // A header with nothing after it leaves the earlier data file line in place.
    row("header as last line does nothing")
        << QByteArray("[BinaryCombineData]\r\none.bin\r\n[BinaryCombineData]\r\n")
        << QByteArrayList() << true << QByteArray("one.bin");
    // With no line after the header, no data file is named at all.
    row("header alone") << QByteArray("[BinaryCombineData]\r\n") << QByteArrayList() << false
                        << QByteArray("");
    row("header after the entries") << QByteArray(body + "[BinaryCombineData]\r\nd.bin\r\n") << ab
                                    << true << QByteArray("d.bin");
    // The line after the header is taken as the data file line and is also read as a section, so
    // "[x]" is both.
    row("bracketed data file line is also a section")
        << QByteArray("[BinaryCombineData]\r\n[x]\r\n1\r\n2\r\n") << QByteArrayList{"x|1|2"} << true
        << QByteArray("[x]");
    // A header in the data file position starts a new header, so the line after it, d.bin, wins.
    row("header as data file line is a header again")
        << QByteArray("[BinaryCombineData]\r\n[BinaryCombineData]\r\nd.bin\r\n") << QByteArrayList()
        << true << QByteArray("d.bin");

    // A section line with no offset or size line after it is dropped silently; earlier entries
    // remain.
    row("entry as last line gives nothing")
        << QByteArray(body + "[c]\r\n") << ab << false << QByteArray("");
    row("entry as second-to-last line gives nothing")
        << QByteArray(body + "[c]\r\n1\r\n") << ab << false << QByteArray("");
    row("entries keep file order")
        << QByteArray("[z]\r\n1\r\n1\r\n[a]\r\n2\r\n2\r\n[m]\r\n3\r\n3\r\n")
        << QByteArrayList{"z|1|1", "a|2|2", "m|3|3"} << false << QByteArray("");
    // Names are neither deduplicated nor case-folded; both entries are kept in file order.
    row("duplicate names all kept")
        << QByteArray("[a.png]\r\n1\r\n1\r\n[A.PNG]\r\n2\r\n2\r\n")
        << QByteArrayList{"a.png|1|1", "A.PNG|2|2"} << false << QByteArray("");
    // Negative offsets and sizes parse and are kept without a range check.
    row("negative numbers kept") << QByteArray("[a]\r\n-1\r\n-2\r\n") << QByteArrayList{"a|-1|-2"}
                                 << false << QByteArray("");
}

// Loads the row three ways: whole through LoadIndex, streamed through ScanIndex, and windowed
// through TwzIndexReader::Parse. All three must give the same entries.
void TestTwzIndexFormat::parse()
{
    QFETCH(QByteArray, index);
    QFETCH(QByteArrayList, entries);
    QFETCH(bool, hasDataFile);
    QFETCH(QByteArray, dataFileLine);

    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString path = WriteFile(dir, QStringLiteral("test.cmb"), index);
    TwzCMB archive;
    // LoadIndex returns true for every row here, even an empty file; whether the file is an index
    // is reported by IsIndex.
    QVERIFY(archive.LoadIndex(path));
    QCOMPARE(Describe(archive), entries);
    // DataFileName is the index's folder, a "/", then the line; it is an empty QString when no
    // header with a following line exists.
    QCOMPARE(archive.DataFileName(),
             hasDataFile ? dir.path() + QLatin1Char('/') + QString::fromUtf8(dataFileLine)
                         : QString());

    // Streaming the index sees the same entries, and refuses a file that
    // loads as an archive that is no index.
    QByteArrayList scanned;
    // Starts true and is cleared only when ScanIndex throws TwzNotAnIndexError. Rows that are no
    // index have no entries, so scanned stays empty and still matches.
    bool scannedAsIndex = true;
    try {
        TwzCMB::ScanIndex(path, TwzEncoding::Auto, [&scanned](const TwzEntryView &Entry) {
            scanned += Entry.NameUtf8.toByteArray() + '|' + QByteArray::number(Entry.Offset) + '|' +
                       QByteArray::number(Entry.Size);
        });
    } catch (const TwzNotAnIndexError &e) {
        scannedAsIndex = false;
        QCOMPARE(e.FileName(), path);
    }
    QCOMPARE(scanned, entries);
    // ScanIndex throws exactly when LoadIndex reports the file as no index.
    QCOMPARE(scannedAsIndex, archive.IsIndex());

    // So does reading it in windows, wherever they cut, by one reader or
    // by two that split the text in the middle.
    const QByteArray nativeLine = QByteArray(dataFileLine).replace('/', '\\');
    for (const qsizetype size : WindowSizes) {
        // Every window size is run with splitAbove at DefaultSplit and at 0. These are the
        // one-reader and two-halves cases that the comment above names.
        for (const qint64 splitAbove : {TwzIndexReader::DefaultSplit, qint64(0)}) {
            // Serves the same bytes in windows of the given size, so with size 1 every line and
            // multi-byte character is cut.
            TwzIndexText text(index, size);
            const TwzIndexContent content =
                TwzIndexReader::Parse(text, TwzEncoding::Auto, splitAbove);
            QCOMPARE(Describe(content.Entries), entries);
            QCOMPARE(content.DataFileLine.has_value(), hasDataFile);
            if (hasDataFile)
                QCOMPARE(content.DataFileLine->toUtf8(), nativeLine);
        }
    }
}

// A file with no section line at all (empty, binary, a data file opened by
// mistake) is no index; a single section line of any kind makes it one,
// wherever windows and halves cut the text.
void TestTwzIndexFormat::sectionLines_data()
{
    // Each row gives a whole file's bytes and whether it counts as an index.
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<bool>("isIndex");
    QTest::newRow("empty") << QByteArray() << false;
    QTest::newRow("only breaks") << QByteArray("\r\n\n\r") << false;
    QTest::newRow("binary") << QByteArray("\x89PNG\r\n\x1a\n\0\0\0\rIHDR", 16) << false;
    QTest::newRow("text file") << QByteArray("root:x:0:0:root:/root:/bin/bash\n") << false;
    QTest::newRow("bracket not first") << QByteArray("x[a]\n1\n2\n") << false;
    QTest::newRow("bracket not closed") << QByteArray("[abc\n1\n2\n") << false;
    // The NUL ends the text, so the section after it is never seen and the file is no index.
    QTest::newRow("section after a NUL") << QByteArray("abc\0[a]\n1\n2\n", 13) << false;
    QTest::newRow("header alone") << QByteArray("[BinaryCombineData]\r\n") << true;
    QTest::newRow("header, no entries") << QByteArray("[BinaryCombineData]\r\nd.bin\r\n") << true;
    QTest::newRow("empty section name") << QByteArray("[]\n") << true;
    // An incomplete entry yields no entry, but its section line alone makes the file an index.
    QTest::newRow("entry cut short") << QByteArray("[a]\n1\n") << true;
    // The 40 repeats give 200 bytes of plain text before the section, so when the text is split
    // the only section lies in the later half and must still count.
    QTest::newRow("section in the second half") << QByteArray("text\n").repeated(40) + "[a]\n1\n2\n"
                                                << true;
}

// IsIndex from a full load and HasSection from every windowed parse must both match the row.
void TestTwzIndexFormat::sectionLines()
{
    QFETCH(QByteArray, text);
    QFETCH(bool, isIndex);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    TwzCMB archive;
    // LoadIndex succeeds even on binary or plain text; the verdict comes only from IsIndex.
    QVERIFY(archive.LoadIndex(WriteFile(dir, QStringLiteral("x.cmb"), text)));
    QCOMPARE(archive.IsIndex(), isIndex);
    for (const qsizetype size : WindowSizes) {
        for (const qint64 splitAbove : {TwzIndexReader::DefaultSplit, qint64(0)}) {
            TwzIndexText window(text, size);
            QCOMPARE(TwzIndexReader::Parse(window, TwzEncoding::Auto, splitAbove).HasSection,
                     isIndex);
        }
    }
}

void TestTwzIndexFormat::integers_data()
{
    // Each row gives one number line and the qint32 it must parse to.
    QTest::addColumn<QByteArray>("line");
    QTest::addColumn<qint32>("value");

    QTest::newRow("zero") << QByteArray("0") << 0;
    QTest::newRow("decimal") << QByteArray("120") << 120;
    QTest::newRow("between spaces") << QByteArray("  120 \t") << 120;
    QTest::newRow("plus") << QByteArray("+120") << 120;
    QTest::newRow("minus") << QByteArray("-120") << -120;
    QTest::newRow("minus zero") << QByteArray("-0") << 0;
    // Leading zeros may run past ten digits without counting toward overflow.
    QTest::newRow("leading zeros") << QByteArray("000000000000000000120") << 120;
    QTest::newRow("largest") << QByteArray("2147483647") << 2147483647;
    QTest::newRow("largest with plus") << QByteArray("+2147483647") << 2147483647;
    // Written as -2147483647 - 1 because the literal 2147483648 does not fit in int, and negating
    // it would not give a qint32.
    QTest::newRow("smallest") << QByteArray("-2147483648") << qint32(-2147483647 - 1);
    // The prefixes "$", "x", "X", "0x" and "0X" all mark hexadecimal: 0x78 is 7*16 + 8 = 120.
    QTest::newRow("dollar") << QByteArray("$78") << 120;
    QTest::newRow("x") << QByteArray("x78") << 120;
    QTest::newRow("X") << QByteArray("X78") << 120;
    QTest::newRow("0x") << QByteArray("0x78") << 120;
    QTest::newRow("0X") << QByteArray("0X78") << 120;
    QTest::newRow("hex digits in both cases") << QByteArray("$aBcDeF") << 0xabcdef;
    QTest::newRow("hex leading zeros") << QByteArray("$0000000000ff") << 255;
    QTest::newRow("hex largest positive") << QByteArray("$7FFFFFFF") << 2147483647;
    // Hex takes any 32-bit pattern and reads it as two's complement: FFFFFFFF gives -1 and
    // 80000000 gives the smallest qint32.
    QTest::newRow("hex two's complement") << QByteArray("$FFFFFFFF") << -1;
    QTest::newRow("hex smallest") << QByteArray("0x80000000") << qint32(-2147483647 - 1);
}

void TestTwzIndexFormat::integers()
{
    QFETCH(QByteArray, line);
    QFETCH(qint32, value);

    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    // The same text as offset and as size: both lines follow one syntax.
    const QString path = WriteFile(dir, QStringLiteral("test.cmb"), JoinLines({"[a]", line, line}));
    TwzCMB archive;
    QVERIFY(archive.LoadIndex(path));
    QCOMPARE(archive.Items().size(), 1);
    QCOMPARE(archive.Items()[0].Offset, value);
    QCOMPARE(archive.Items()[0].Size, value);
}

void TestTwzIndexFormat::badNumbers_data()
{
    // Each row gives index bytes that must fail and the exact message expected.
    QTest::addColumn<QByteArray>("index");
    QTest::addColumn<QString>("message");

    // Puts the bad text in the offset line, with a valid size of 1. The expected message quotes
    // the line trimmed, e.g. "  12a\t" is quoted as 12a.
    auto bad = [](const char *name, const QByteArray &offsetLine, const QString &shown) {
        QTest::newRow(name) << JoinLines({"[a]", offsetLine, "1"})
                            << QStringLiteral("'%1' は整数ではありません").arg(shown);
    };
    // Read in two halves, the first fault in the file is the one reported.
    QTest::newRow("fault late in the file")
        << JoinLines({"[a]", "1", "2", "[b]", "3", "4", "[c]", "5", "6", "[d]", "x", "7"})
        << QStringLiteral("'x' は整数ではありません");
    // Both halves hold a fault; the earlier "y" must be reported even if the later half is read
    // first.
    QTest::newRow("first of two faults")
        << JoinLines({"[a]", "y", "2", "[b]", "3", "4", "[c]", "5", "6", "[d]", "x", "7"})
        << QStringLiteral("'y' は整数ではありません");
    bad("trailing letter", "12a", QStringLiteral("12a"));
    bad("trailing letter between spaces", "  12a\t", QStringLiteral("12a"));
    // An empty or all-space line is an error that quotes nothing.
    bad("empty", "", QString());
    bad("spaces only", "  \t ", QString());
    bad("above the range", "2147483648", QStringLiteral("2147483648"));
    bad("below the range", "-2147483649", QStringLiteral("-2147483649"));
    bad("far above the range", "99999999999999999999999",
        QStringLiteral("99999999999999999999999"));
    // Hex is limited to 32 bits; one digit more is rejected rather than wrapped.
    bad("hex above 32 bits", "$100000000", QStringLiteral("$100000000"));
    bad("prefix only $", "$", QStringLiteral("$"));
    bad("prefix only 0x", "0x", QStringLiteral("0x"));
    bad("prefix only X", "X", QStringLiteral("X"));
    bad("sign only", "-", QStringLiteral("-"));
    bad("two signs", "+-1", QStringLiteral("+-1"));
    // A sign and a hex prefix never combine, in either order.
    bad("signed hex", "-$1", QStringLiteral("-$1"));
    bad("signed 0x", "-0x1", QStringLiteral("-0x1"));
    bad("sign after prefix", "$-1", QStringLiteral("$-1"));
    bad("non-hex digit", "$1g", QStringLiteral("$1g"));
    bad("inner space", "1 2", QStringLiteral("1 2"));
    bad("fraction", "1.0", QStringLiteral("1.0"));
    bad("exponent", "1e3", QStringLiteral("1e3"));
    bad("full-width digits", "１２", QStringLiteral("１２"));
    // A section line where an offset is expected is an error, not the start of a new entry.
    bad("section line", "[b]", QStringLiteral("[b]"));
    QTest::newRow("size line") << JoinLines({"[a]", "1", "zz"})
                               << QStringLiteral("'zz' は整数ではありません");
    // LF then CR makes the size line empty, which fails and is quoted as empty.
    QTest::newRow("LF CR empty size line")
        << QByteArray("[a]\r\n1\n\r2\r\n") << QStringLiteral("'' は整数ではありません");
    // The quote shows the line decoded in the file's encoding, here detected as CP932, not the raw
    // bytes.
    QTest::newRow("shift-jis text") << JoinLines({"[a]", "\x83\x5c\x95\x5c", "1"})
                                    << QStringLiteral("'ソ表' は整数ではありません");
    // Good entries before the fault do not prevent the error.
    QTest::newRow("after good entries") << JoinLines({"[a]", "1", "2", "[b]", "3", "4x"})
                                        << QStringLiteral("'4x' は整数ではありません");

    // A long line is quoted by its first 200 characters and "…", so that a
    // line of megabytes makes neither a huge message nor a long wait.
    auto repeated = [](const QString &Unit, int Count) {
        QString text;
        for (int i = 0; i < Count; ++i)
            text += Unit;
        return text;
    };
    // 200 characters is the limit: exactly 200 are quoted whole, and 201 are cut to 200 plus "…".
    const QString digits200 = repeated(QStringLiteral("9"), 200);
    bad("200 characters quoted whole", digits200.toUtf8(), digits200);
    bad("201 characters cut", repeated(QStringLiteral("9"), 201).toUtf8(),
        digits200 + QStringLiteral("…"));
    // 10 << 20 is 10,485,760 bytes of '7', quoted as 200 sevens and "…".
    bad("10 MB line cut", QByteArray(10 << 20, '7'),
        repeated(QStringLiteral("7"), 200) + QStringLiteral("…"));
    // The cut counts characters: 300 full-width digits of three UTF-8 bytes each are cut to 200
    // characters, not 200 bytes.
    bad("UTF-8 line cut by characters", repeated(QStringLiteral("１"), 300).toUtf8(),
        repeated(QStringLiteral("１"), 200) + QStringLiteral("…"));
    // Each emoji is a surrogate pair in QString, so 200 characters are 400 UTF-16 units and no
    // pair is split.
    bad("surrogate pairs kept whole", repeated(QStringLiteral("😀"), 201).toUtf8(),
        repeated(QStringLiteral("😀"), 200) + QStringLiteral("…"));
    // The 250 two-byte CP932 characters are counted as characters too, so 200 are quoted.
    QTest::newRow("CP932 line cut by characters")
        << JoinLines({"[a]", QByteArray("\x83\x5c").repeated(250), "1"})
        << QStringLiteral("'%1…' は整数ではありません").arg(repeated(QStringLiteral("ソ"), 200));
}

// The load, the streamed scan and every windowed parse must all throw TwzConvertError carrying the
// same message; what() must give it as UTF-8.
void TestTwzIndexFormat::badNumbers()
{
    QFETCH(QByteArray, index);
    QFETCH(QString, message);

    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString path = WriteFile(dir, QStringLiteral("test.cmb"), index);
    TwzCMB archive;
    try {
        archive.LoadIndex(path);
        // Reached only if LoadIndex returns instead of throwing.
        QFAIL("no conversion error");
    } catch (const TwzConvertError &e) {
        QCOMPARE(QString::fromUtf8(e.what()), message);
        QCOMPARE(e.Message(), message);
        QCOMPARE(e.FileName(), path);
    }
    // The callback does nothing; the scan must fail on the number alone.
    QVERIFY_THROWS_EXCEPTION(
        TwzConvertError, TwzCMB::ScanIndex(path, TwzEncoding::Auto, [](const TwzEntryView &) {}));
    for (const qsizetype size : WindowSizes) {
        for (const qint64 splitAbove : {TwzIndexReader::DefaultSplit, qint64(0)}) {
            TwzIndexText text(index, size);
            try {
                TwzIndexReader::Parse(text, TwzEncoding::Auto, splitAbove);
                QFAIL("no conversion error");
            } catch (const TwzConvertError &e) {
                QCOMPARE(e.Message(), message);
            }
        }
    }
}

void TestTwzIndexFormat::encodings_data()
{
    // Each row gives the raw name bytes, the encoding asked for, the name expected and the
    // encoding the load settles on.
    QTest::addColumn<QByteArray>("name"); // bytes between the brackets
    QTest::addColumn<TwzEncoding>("requested");
    QTest::addColumn<QString>("expected");
    QTest::addColumn<TwzEncoding>("resolved");

    // ソ and 表 end in 0x5C, the byte of "\".
    const QByteArray sjis = "\x95\x5c\\\x83\x5c.txt"; // 表\ソ.txt
    // The same name as UTF-8 bytes, so both encodings must yield the same text.
    const QByteArray utf8 = "表\\ソ.txt";
    const QString text = QStringLiteral("表\\ソ.txt");

    // With Auto, bytes that are not valid UTF-8 resolve to Cp932; valid UTF-8, and plain ASCII,
    // resolve to Utf8.
    QTest::newRow("shift-jis, auto") << sjis << TwzEncoding::Auto << text << TwzEncoding::Cp932;
    QTest::newRow("shift-jis, told") << sjis << TwzEncoding::Cp932 << text << TwzEncoding::Cp932;
    QTest::newRow("utf-8, auto") << utf8 << TwzEncoding::Auto << text << TwzEncoding::Utf8;
    QTest::newRow("utf-8, told") << utf8 << TwzEncoding::Utf8 << text << TwzEncoding::Utf8;
    QTest::newRow("ascii, auto") << QByteArray("a.txt") << TwzEncoding::Auto
                                 << QStringLiteral("a.txt") << TwzEncoding::Utf8;
    // Half-width katakana are single bytes in CP932, which still fail the UTF-8 check.
    QTest::newRow("half-width katakana") << QByteArray("\xb1\xb2.txt") << TwzEncoding::Auto
                                         << QStringLiteral("ｱｲ.txt") << TwzEncoding::Cp932;
    // Windows' own table, not plain Shift_JIS: its wave dash and NEC signs.
    QTest::newRow("windows extensions")
        << QByteArray("\x81\x60\x87\x40\x87\x5c") << TwzEncoding::Auto << QStringLiteral("～①Ⅸ")
        << TwzEncoding::Cp932;
    // Valid UTF-8 read as told, byte by byte through the Shift-JIS table.
    QTest::newRow("utf-8 bytes told shift-jis")
        << QByteArray("ソ") << TwzEncoding::Cp932 << QStringLiteral("繧ｽ") << TwzEncoding::Cp932;
    // Told UTF-8, the CP932 lead byte becomes U+FFFD, and 0x5C stays a plain backslash.
    QTest::newRow("shift-jis bytes told utf-8") << QByteArray("\x83\x5c") << TwzEncoding::Utf8
                                                << QStringLiteral("\ufffd\\") << TwzEncoding::Utf8;
    // Bytes with no character decode as Windows decodes them, not as U+001A.
    QTest::newRow("shift-jis A0 and FD") << QByteArray("\x83\x5c\xa0\xfd") << TwzEncoding::Auto
                                         << QStringLiteral("ソ\uf8f0\uf8f1") << TwzEncoding::Cp932;
    // Told Cp932, the lone byte 0x80 decodes to U+0080.
    QTest::newRow("shift-jis 80") << QByteArray("a\x80") << TwzEncoding::Cp932
                                  << QStringLiteral("a\u0080") << TwzEncoding::Cp932;
    // A trail byte 0x5D is not the closing bracket.
    QTest::newRow("shift-jis trail byte ]") << QByteArray("\x83\x5d]") << TwzEncoding::Auto
                                            << QStringLiteral("ゾ]") << TwzEncoding::Cp932;
    // A byte-order mark is no mark here: it is the name's first character.
    QTest::newRow("utf-8 name led by U+FEFF")
        << QByteArray("\xef\xbb\xbf\\b.png") << TwzEncoding::Auto << QStringLiteral("\ufeff\\b.png")
        << TwzEncoding::Utf8;
}

// Builds an index with a header, the row's entry and an ASCII entry "plain". It then checks the
// resolved encoding, both listed names and the lookup, once through TwzCMB and once through
// windowed parses.
void TestTwzIndexFormat::encodings()
{
    QFETCH(QByteArray, name);
    QFETCH(TwzEncoding, requested);
    QFETCH(QString, expected);
    QFETCH(TwzEncoding, resolved);

    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    // The ASCII entry after the row's name keeps it from being last and has no effect on the
    // encoding chosen.
    const QByteArray bytes = JoinLines(
        {"[BinaryCombineData]", "d.bin", "", "[" + name + "]", "0", "1", "", "[plain]", "1", "1"});
    const QString path = WriteFile(dir, QStringLiteral("test.cmb"), bytes);
    TwzCMB archive;
    QVERIFY(archive.LoadIndex(path, requested));
    QCOMPARE(archive.Encoding(), resolved);
    QStringList names;
    // GetItemNames fills names and returns how many it wrote.
    QCOMPARE(archive.GetItemNames(names), 2);
    QCOMPARE(names, (QStringList{expected, QStringLiteral("plain")}));
    // The lookup finds the entry by the name it lists.
    QCOMPARE(archive.FindItem(expected), 0);

    for (const qsizetype size : WindowSizes) {
        TwzIndexText text(bytes, size);
        // Called without splitAbove, so the reader's default split applies.
        const TwzIndexContent content = TwzIndexReader::Parse(text, requested);
        QCOMPARE(content.Encoding, resolved);
        QCOMPARE(content.Entries.Count(), 2);
        QCOMPARE(content.Entries.Name(0), expected);
    }
}

// A folder named in Shift-JIS with a 0x5C trail byte keeps its character;
// only the real separator becomes "/".
void TestTwzIndexFormat::backslashTrailByteInDataFileLine()
{
    // The data file line holds a two-byte character ending in 0x5C, a real backslash, and another
    // such character; only the middle byte is a separator.
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString path = WriteFile(
        dir, QStringLiteral("test.cmb"),
        JoinLines({"[BinaryCombineData]", "\x83\x5c\\\x95\x5c.bin", "", "[\x83\x5c]", "0", "1"}));
    TwzCMB archive;
    QVERIFY(archive.LoadIndex(path));
    // The expected path decodes both names and turns only the real separator into "/".
    QCOMPARE(archive.DataFileName(), dir.path() + QStringLiteral("/ソ/表.bin"));
}

void TestTwzIndexFormat::utf8Check_data()
{
    // Each row gives a byte sequence and whether it is valid UTF-8.
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<bool>("valid");

    QTest::newRow("ASCII") << QByteArray("a.txt") << true;
    QTest::newRow("two bytes") << QByteArray("\xc2\x80\xdf\xbf") << true;
    QTest::newRow("three bytes") << QByteArray("\xe0\xa0\x80\xef\xbf\xbf") << true;
    QTest::newRow("four bytes") << QByteArray("\xf0\x90\x80\x80\xf4\x8f\xbf\xbf") << true;
    QTest::newRow("lone continuation") << QByteArray("\x80") << false;
    // C0 and C1 leads only encode values below 0x80, so any two-byte form with them is overlong.
    QTest::newRow("overlong two") << QByteArray("\xc1\xbf") << false;
    // E0 with a second byte below A0, and F0 with one below 90, encode values that fit in fewer
    // bytes.
    QTest::newRow("overlong three") << QByteArray("\xe0\x9f\xbf") << false;
    QTest::newRow("overlong four") << QByteArray("\xf0\x8f\xbf\xbf") << false;
    // ED A0 80 encodes a UTF-16 surrogate, which UTF-8 may not carry.
    QTest::newRow("surrogate") << QByteArray("\xed\xa0\x80") << false;
    QTest::newRow("last before surrogates") << QByteArray("\xed\x9f\xbf") << true;
    // F4 with a second byte of 90 or more goes past U+10FFFF.
    QTest::newRow("above U+10FFFF") << QByteArray("\xf4\x90\x80\x80") << false;
    QTest::newRow("F5") << QByteArray("\xf5\x80\x80\x80") << false;
    QTest::newRow("FF") << QByteArray("\xff") << false;
    QTest::newRow("cut short") << QByteArray("\xe3\x82") << false;
    // E3 82 BD is complete, so the 0x80 after it is a stray continuation byte.
    QTest::newRow("five continuations") << QByteArray("\xe3\x82\xbd\x80") << false;
    QTest::newRow("Shift-JIS") << QByteArray("\x83\x5c") << false;
}

// Every row at every place in a text long enough for the wide check,
// including across the edges of its blocks and at the very end.
void TestTwzIndexFormat::utf8Check()
{
    QFETCH(QByteArray, bytes);
    QFETCH(bool, valid);
    // before runs 0 to 70 so the row's bytes start at every offset in that range, and the after
    // lengths put them at the very end or well inside.
    for (int before = 0; before <= 70; ++before) {
        for (const int after : {0, 1, 2, 3, 31, 64}) {
            const QByteArray text = QByteArray(before, 'a') + bytes + QByteArray(after, 'b');
            const QString where = QStringLiteral("%1 before, %2 after").arg(before).arg(after);
            QVERIFY2(TwzLineDecoder::IsValidUtf8(text) == valid, qPrintable(where));
            // The check that also screens for control bytes agrees.
            bool control = true;
            QVERIFY2(TwzLineDecoder::IsValidUtf8(text, control) == valid, qPrintable(where));
            if (valid)
                QVERIFY2(control == TwzLineDecoder::MayHoldControl(text), qPrintable(where));
        }
    }
}

namespace {

// UTF-8 read as code points, written plainly from its definition.
bool ValidByCodePoints(QByteArrayView Bytes)
{
    // Reference check used only to test IsValidUtf8 against; it walks one encoded character per
    // step.
    for (qsizetype i = 0; i < Bytes.size();) {
        const auto lead = static_cast<unsigned char>(Bytes[i]);
        if (lead < 0x80) {
            ++i;
            continue;
        }
        // Continuation count from the lead byte: C0–DF take 1, E0–EF take 2, F0–F7 take 3; 80–BF
        // and F8–FF cannot lead.
        const int more = lead >= 0xF8   ? -1
                         : lead >= 0xF0 ? 3
                         : lead >= 0xE0 ? 2
                         : lead >= 0xC0 ? 1
                                        : -1;
        // Fails when the character would run past the end; e.g. E3 82 at the end has i + 2 equal
        // to the size.
        if (more < 0 || i + more >= Bytes.size())
            return false;
        // 0x3F >> more leaves the lead's payload bits: 0x1F, 0x0F or 0x07. E.g. E3 & 0x0F = 3.
        char32_t c = lead & (0x3F >> more);
        for (int k = 1; k <= more; ++k) {
            const auto b = static_cast<unsigned char>(Bytes[i + k]);
            if ((b & 0xC0) != 0x80)
                return false;
            // Appends each continuation's six low bits, so E3 81 82 gives (3 << 12) | (1 << 6) | 2
            // = 0x3042.
            c = c << 6 | (b & 0x3F);
        }
        // The smallest value each length may encode; anything lower is overlong, e.g. C1 BF gives
        // 0x7F, below 0x80.
        const char32_t least[] = {0, 0x80, 0x800, 0x10000};
        if (c < least[more] || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF))
            return false;
        i += more + 1;
    }
    return true;
}

} // namespace

// Four bytes from the values where the rules change, in every order, cut by
// a block edge and not.
void TestTwzIndexFormat::utf8CheckAgreesWithCodePoints()
{
    // 22 byte values where the validity rules change. The four nested loops try 22^4 = 234,256
    // sequences at each of three places.
    const unsigned char values[] = {0x00, 0x7f, 0x80, 0x8f, 0x90, 0x9f, 0xa0, 0xbf,
                                    0xc0, 0xc1, 0xc2, 0xdf, 0xe0, 0xe1, 0xed, 0xef,
                                    0xf0, 0xf1, 0xf4, 0xf5, 0xf8, 0xff};
    QByteArray text(96, 'a');
    // At 92 the four bytes end on index 95, the last byte of the 96-byte text.
    for (const int at : {30, 61, 92}) {
        for (const unsigned char a : values) {
            for (const unsigned char b : values) {
                for (const unsigned char c : values) {
                    for (const unsigned char d : values) {
                        // Resets the whole text so bytes from the previous sequence never remain.
                        text.fill('a');
                        text[at] = char(a);
                        text[at + 1] = char(b);
                        text[at + 2] = char(c);
                        text[at + 3] = char(d);
                        // On mismatch, reports the four bytes in hex and their position.
                        if (TwzLineDecoder::IsValidUtf8(text) != ValidByCodePoints(text))
                            QFAIL(
                                qPrintable(QStringLiteral("%1 at %2")
                                               .arg(QString::fromLatin1(text.mid(at, 4).toHex(' ')),
                                                    QString::number(at))));
                    }
                }
            }
        }
    }
}

void TestTwzIndexFormat::controlScreen_data()
{
    // Each row gives bytes and whether MayHoldControl must report them.
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<bool>("control");
    QTest::newRow("ESC") << QByteArray("\x1b") << true;
    // TAB counts as a control here, unlike CR and LF.
    QTest::newRow("TAB") << QByteArray("\t") << true;
    QTest::newRow("NUL") << QByteArray("\0", 1) << true;
    QTest::newRow("DEL") << QByteArray("\x7f") << true;
    QTest::newRow("C1 control") << QByteArray("\xc2\x9b") << true;
    // The row expects this 0xC2-led pair to be flagged too, though U+00A0 is not a control.
    QTest::newRow("no-break space (C2 lead)") << QByteArray("\xc2\xa0") << true;
    // E2 80 AE encodes U+202E, a format character that is flagged.
    QTest::newRow("right-to-left override") << QByteArray("\xe2\x80\xae") << true;
    // Line breaks alone never trigger the screen.
    QTest::newRow("line breaks") << QByteArray("\r\n\r\n") << false;
    QTest::newRow("space and tilde") << QByteArray(" ~") << false;
    QTest::newRow("accented letter") << QByteArray("\xc3\xa9") << false;
    QTest::newRow("hiragana") << QByteArray("\xe3\x81\x82") << false;
    QTest::newRow("emoji") << QByteArray("\xf0\x9f\x98\x80") << false;
}

// A byte a name needs escaped for is found at every place of a text, in
// the same pass as the UTF-8 check, or by itself.
void TestTwzIndexFormat::controlScreen()
{
    QFETCH(QByteArray, bytes);
    QFETCH(bool, control);
    for (int before = 0; before <= 70; ++before) {
        for (const int after : {0, 1, 31, 64}) {
            // Every text carries CR LF before and LF after the bytes, so breaks are always present
            // and must not raise the flag.
            const QByteArray text =
                QByteArray(before, 'a') + "\r\n" + bytes + "\n" + QByteArray(after, 'b');
            const QString where = QStringLiteral("%1 before, %2 after").arg(before).arg(after);
            // Starts at the opposite of the expected answer, so a pass shows the call assigned the
            // flag rather than leaving it.
            bool found = !control;
            QVERIFY2(TwzLineDecoder::IsValidUtf8(text, found), qPrintable(where));
            QVERIFY2(found == control, qPrintable(where));
            QVERIFY2(TwzLineDecoder::MayHoldControl(text) == control, qPrintable(where));
        }
    }
}

// Provides main without a GUI application; the moc include is needed because Q_OBJECT is declared
// in this .cpp file.
QTEST_GUILESS_MAIN(TestTwzIndexFormat)
#include "tst_twzindexformat.moc"
