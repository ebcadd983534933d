/*
 * Tests how the index writer encodes names, lays out its text and checks names, reading each
 * result back. The encoder rows check that Encode appends the CP932 bytes or refuses without
 * touching its output, and that FirstUnencodable agrees. A sweep over every BMP character checks
 * that each one it accepts decodes back to itself. The layout rows compare a writer's exact bytes
 * after Begin and four Appends, then parse them with TwzIndexReader::Parse. The name-rule rows
 * check TwzEntryNameRules, and every accepted entry name must survive a write and a parse
 * unchanged.
 */
#include "twzcp932encoder.h"
#include "twzentrynamerules.h"
#include "twzindexreader.h"
#include "twzindexwriter.h"

#include <QTest>

class TstTwzIndexWriter : public QObject
{
    Q_OBJECT

private slots:
    void Cp932_data();
    void Cp932();
    void Cp932RoundTripsEveryCharacter();
    void Layout_data();
    void Layout();
    void EntryNames_data();
    void EntryNames();
    void DataFileNames_data();
    void DataFileNames();
};

void TstTwzIndexWriter::Cp932_data()
{
    QTest::addColumn<QString>("text");
    // Refusal is told by isNull, so refused rows use a default-constructed QByteArray rather than
    // an empty literal.
    QTest::addColumn<QByteArray>("bytes"); // null: refused
    QTest::newRow("ascii") << QStringLiteral("a\\b.txt") << QByteArray("a\\b.txt");
    // Second bytes 0x5C, which must not turn into a folder separator.
    QTest::newRow("so, hyo") << QStringLiteral("ソ表") << QByteArray("\x83\x5c\x95\x5c");
    QTest::newRow("half-width kana") << QStringLiteral("ｱ") << QByteArray("\xb1");
    // Duplicates: JIS X 0208 before NEC row 13, NEC row 13 before IBM.
    QTest::newRow("nearly equal, JIS") << QStringLiteral("≒") << QByteArray("\x81\xe0");
    QTest::newRow("not sign, JIS") << QStringLiteral("￢") << QByteArray("\x81\xca");
    QTest::newRow("roman one, NEC") << QStringLiteral("Ⅰ") << QByteArray("\x87\x54");
    QTest::newRow("small roman one, IBM") << QStringLiteral("ⅰ") << QByteArray("\xfa\x40");
    QTest::newRow("IBM kanji") << QStringLiteral("髙") << QByteArray("\xfb\xfc");
    QTest::newRow("IBM kanji, not NEC's copy") << QStringLiteral("纊") << QByteArray("\xfa\x5c");
    QTest::newRow("e acute") << QStringLiteral("café") << QByteArray();
    QTest::newRow("euro") << QStringLiteral("€") << QByteArray();
    QTest::newRow("emoji") << QStringLiteral("😀") << QByteArray();
    QTest::newRow("lone surrogate") << QString(QChar(0xD800)) << QByteArray();
    QTest::newRow("hangul") << QStringLiteral("한") << QByteArray();
}

void TstTwzIndexWriter::Cp932()
{
    QFETCH(QString, text);
    QFETCH(QByteArray, bytes);
    // Starting from "x" shows that Encode appends instead of replacing, and that a refused text
    // adds nothing, not even the bytes before the bad character.
    QByteArray out("x");
    const bool ok = TwzCp932Encoder::Instance().Encode(text, out);
    QCOMPARE(ok, !bytes.isNull());
    QCOMPARE(out, ok ? "x" + bytes : QByteArray("x"));
    // Each row also checks that FirstUnencodable returns a negative index exactly when Encode
    // succeeds.
    QCOMPARE(TwzCp932Encoder::Instance().FirstUnencodable(text) < 0, ok);
}

void TstTwzIndexWriter::Cp932RoundTripsEveryCharacter()
{
    // Whatever the encoder accepts must read back as itself.
    const TwzCp932Encoder &encoder = TwzCp932Encoder::Instance();
    int accepted = 0;
    // Starts at 1 to leave out NUL and stops below 0x10000, so only single-unit characters are
    // tried.
    for (char32_t c = 1; c < 0x10000; ++c) {
        // Code points from D800 to DFFF are surrogates and never a character on their own; the
        // lone-surrogate row tests their refusal.
        if (c >= 0xD800 && c < 0xE000)
            continue;
        const QString text = QString::fromUcs4(&c, 1);
        QByteArray bytes;
        if (!encoder.Encode(text, bytes))
            continue;
        ++accepted;
        TwzLineDecoder decoder(bytes, TwzEncoding::Cp932);
        QCOMPARE(decoder.Decode(bytes), text);
    }
    // A floor on the count catches an encoder that accepts almost nothing, which would pass the
    // round trip trivially.
    QVERIFY2(accepted > 7000, "the CP932 table is far too small");
}

void TstTwzIndexWriter::Layout_data()
{
    QTest::addColumn<int>("encoding");
    QTest::addColumn<QByteArray>("expected");
    // Each entry is a bracketed name, the offset, the size and a blank line, all ending in CRLF.
    // For "big", offset 5 plus size 2147483642 makes 2147483647, the largest 32-bit signed value,
    // which is also the offset of the last entry.
    const QByteArray entries = "[a.txt]\r\n0\r\n5\r\n\r\n"
                               "[b\\c]\r\n5\r\n0\r\n\r\n"
                               "[big]\r\n5\r\n2147483642\r\n\r\n";
    // The two rows differ only in the bytes of the last name: CP932 bytes in one, UTF-8 bytes in
    // the other.
    QTest::newRow("cp932") << int(TwzEncoding::Cp932)
                           << "[BinaryCombineData]\r\nd.bin\r\n\r\n" + entries +
                                  "[\x83\x5c\x95\x5c]\r\n2147483647\r\n0\r\n\r\n";
    QTest::newRow("utf-8") << int(TwzEncoding::Utf8)
                           << "[BinaryCombineData]\r\nd.bin\r\n\r\n" + entries + "[" +
                                  QStringLiteral("ソ表").toUtf8() + "]\r\n2147483647\r\n0\r\n\r\n";
}

void TstTwzIndexWriter::Layout()
{
    QFETCH(int, encoding);
    QFETCH(QByteArray, expected);
    TwzIndexWriter writer(static_cast<TwzEncoding>(encoding));
    QVERIFY(writer.Begin(QStringLiteral("d.bin")));
    QVERIFY(writer.Append(u"a.txt", 0, 5));
    QVERIFY(writer.Append(u"b\\c", 5, 0));
    QVERIFY(writer.Append(u"big", 5, 2147483642));
    QVERIFY(writer.Append(u"ソ表", 2147483647, 0));
    QCOMPARE(writer.Bytes(), expected);
    // An entry that cannot be encoded leaves the index as it was.
    QCOMPARE(writer.Append(u"😀", 0, 0), writer.Encoding() == TwzEncoding::Utf8);
    // In UTF-8 the emoji was appended, so the bytes no longer match expected and are left
    // unchecked.
    if (writer.Encoding() == TwzEncoding::Cp932)
        QCOMPARE(writer.Bytes(), expected);

    // Parsing expected instead of writer.Bytes() keeps the emoji entry out of the UTF-8 case, so
    // both rows give 4 entries.
    const TwzIndexContent content =
        TwzIndexReader::Parse(expected, static_cast<TwzEncoding>(encoding));
    QCOMPARE(content.DataFileLine, std::optional<QString>(QStringLiteral("d.bin")));
    QCOMPARE(content.Entries.Count(), 4);
    QCOMPARE(content.Entries.Name(3), QStringLiteral("ソ表"));
    QCOMPARE(content.Entries.Offset(3), 2147483647);
}

void TstTwzIndexWriter::EntryNames_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("refusal"); // empty: accepted
    QTest::newRow("plain") << QStringLiteral("a.txt") << QString();
    QTest::newRow("folders") << QStringLiteral("img\\sub\\a.png") << QString();
    QTest::newRow("spaces inside") << QStringLiteral("a b\\c d.txt") << QString();
    // Brackets inside a name are accepted, and because accepted rows are round-tripped they must
    // also read back unchanged.
    QTest::newRow("brackets") << QStringLiteral("[a]]") << QString();
    QTest::newRow("header name with more") << QStringLiteral("BinaryCombineData.txt") << QString();
    QTest::newRow("header name") << QStringLiteral("BinaryCombineData")
                                 << QStringLiteral("header name");
    // The header name is refused regardless of case, while a longer name that contains it is
    // accepted.
    QTest::newRow("header name, other case")
        << QStringLiteral("binarycombinedata") << QStringLiteral("header name");
    QTest::newRow("tab") << QStringLiteral("a\tb") << QStringLiteral("control character");
    QTest::newRow("line feed") << QStringLiteral("a\nb") << QStringLiteral("control character");
    QTest::newRow("delete") << QStringLiteral("a\x7f") << QStringLiteral("control character");
    QTest::newRow("leading space") << QStringLiteral(" a") << QStringLiteral("space");
    QTest::newRow("trailing space") << QStringLiteral("a ") << QStringLiteral("space");
    QTest::newRow("drive") << QStringLiteral("c:x") << QStringLiteral("drive letter");
    QTest::newRow("absolute") << QStringLiteral("\\x") << QStringLiteral("absolute");
    QTest::newRow("dot dot") << QStringLiteral("a\\..\\x") << QStringLiteral("..");
    QTest::newRow("empty") << QString() << QStringLiteral("name");
}

void TstTwzIndexWriter::EntryNames()
{
    QFETCH(QString, name);
    QFETCH(QString, refusal);
    // An empty result means accepted. Otherwise the row's keyword only has to appear somewhere in
    // the message, so the wording around it may change.
    const QString why = TwzEntryNameRules::EntryNameRefusal(name);
    if (refusal.isEmpty()) {
        QVERIFY2(why.isEmpty(), qPrintable(why));
        // And the reader gives it back unchanged.
        TwzIndexWriter writer(TwzEncoding::Utf8);
        writer.Begin(QStringLiteral("d.bin"));
        writer.Append(name, 0, 0);
        const TwzIndexContent content = TwzIndexReader::Parse(writer.Bytes(), TwzEncoding::Utf8);
        QCOMPARE(content.Entries.Count(), 1);
        QCOMPARE(content.Entries.Name(0), name);
    } else {
        QVERIFY2(why.contains(refusal), qPrintable(why));
    }
}

void TstTwzIndexWriter::DataFileNames_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("accepted");
    QTest::newRow("plain") << QStringLiteral("data.bin") << true;
    QTest::newRow("japanese") << QStringLiteral("データ.bin") << true;
    // Unlike entry names, a data file name may begin with a space.
    QTest::newRow("leading space") << QStringLiteral(" data.bin") << true;
    QTest::newRow("slash") << QStringLiteral("sub/data.bin") << false;
    QTest::newRow("backslash") << QStringLiteral("sub\\data.bin") << false;
    QTest::newRow("colon") << QStringLiteral("c:data.bin") << false;
    QTest::newRow("section") << QStringLiteral("[data]") << false;
    // Anything shaped like a section header is refused, even with spaces around it.
    QTest::newRow("section with spaces") << QStringLiteral(" [data] ") << false;
    QTest::newRow("control") << QStringLiteral("a\rb") << false;
    QTest::newRow("dot") << QStringLiteral(".") << false;
    QTest::newRow("empty") << QString() << false;
}

void TstTwzIndexWriter::DataFileNames()
{
    QFETCH(QString, name);
    QFETCH(bool, accepted);
    // Only acceptance is checked for data file names, not the wording of the refusal.
    QCOMPARE(TwzEntryNameRules::DataFileNameRefusal(name).isEmpty(), accepted);
}

QTEST_GUILESS_MAIN(TstTwzIndexWriter)
#include "tst_twzindexwriter.moc"
