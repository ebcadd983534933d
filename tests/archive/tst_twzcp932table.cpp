// CP932 decoding by table against the system's converter, byte pair by byte
// pair, and the single bytes where Windows is followed instead.
#include "twzcp932table.h"

#include <QStringDecoder>
#include <QTest>

// Checks TwzCp932Table's two decoding paths, Decode into a QString and ToUtf8 into raw UTF-8,
// against Qt's windows-31j converter. PairsDecodeAsTheConverter walks every second byte after each
// first byte of four ranges. It takes its expected text from the converter, except where single
// bytes follow the table's own rules: ASCII, the bytes with no character, and a lead byte left
// without its trail. BytesWithoutCharacter pins those single-byte values and shows that 0x80 and
// 0xA0 still act as trail bytes.
class TstTwzCp932Table : public QObject
{
    Q_OBJECT

private slots:
    void PairsDecodeAsTheConverter_data();
    void PairsDecodeAsTheConverter();
    void BytesWithoutCharacter_data();
    void BytesWithoutCharacter();

private:
    static QString Utf8Of(QByteArrayView Bytes);
};

QString TstTwzCp932Table::Utf8Of(QByteArrayView Bytes)
{
    // Zero-filled room for the longest output the table allows for this input length; ToUtf8
    // returns the end of what it wrote, and the buffer is truncated to that length.
    QByteArray out(TwzCp932Table::MaxUtf8Size(Bytes.size()), '\0');
    out.truncate(TwzCp932Table::Instance().ToUtf8(Bytes, out.data()) - out.data());
    return QString::fromUtf8(out);
}

void TstTwzCp932Table::PairsDecodeAsTheConverter_data()
{
    QTest::addColumn<int>("firstFrom");
    QTest::addColumn<int>("firstTo");
    QTest::newRow("ASCII first") << 0x00 << 0x7F;
    QTest::newRow("lead bytes 81-9F") << 0x81 << 0x9F;
    QTest::newRow("half-width katakana first") << 0xA1 << 0xDF;
    QTest::newRow("lead bytes E0-FC") << 0xE0 << 0xFC;
}

void TstTwzCp932Table::PairsDecodeAsTheConverter()
{
    QFETCH(int, firstFrom);
    QFETCH(int, firstTo);
    // Stateless, so a lead byte left over from one pair is not carried into the next decode call.
    QStringDecoder converter("windows-31j", QStringDecoder::Flag::Stateless);
    // A byte read on its own: the converter's answer, but ASCII stays ASCII,
    // the bytes with no character are Windows's, and a lead byte that ends
    // the text is U+FFFD (the converter drops it without a trace).
    auto alone = [&converter](int Byte) -> QString {
        if ((Byte >= 0x81 && Byte <= 0x9F) || (Byte >= 0xE0 && Byte <= 0xFC))
            return QString(QChar(0xFFFD));
        // Bytes up to 0x80, and 0xA0 and 0xFD-0xFF, come from the table itself, so this test
        // checks only how they combine; BytesWithoutCharacter pins their values.
        if (Byte < 0x80 || Byte == 0x80 || Byte == 0xA0 || Byte >= 0xFD) {
            const QByteArray one(1, static_cast<char>(Byte));
            QString text;
            TwzCp932Table::Instance().Decode(one, text);
            return text;
        }
        // What is left here is 0xA1-0xDF, the half-width katakana, which stand alone.
        return converter.decode(QByteArray(1, static_cast<char>(Byte)));
    };
    int checked = 0;
    for (int first = firstFrom; first <= firstTo; ++first) {
        for (int second = 0; second < 256; ++second) {
            const char bytes[2] = {static_cast<char>(first), static_cast<char>(second)};
            const QByteArrayView pair(bytes, 2);
            QString expected = converter.decode(pair);
            // The same lead-byte ranges as in the lambda above.
            const bool lead = (first >= 0x81 && first <= 0x9F) || (first >= 0xE0 && first <= 0xFC);
            // A non-lead first byte never joins its neighbour. For example, 41 82 is expected as
            // "A" followed by U+FFFD, because 82 then ends the text as a lone lead byte.
            if (!lead)
                expected = alone(first) + alone(second);
            else if (expected.size() == 2) // the lead byte broken, the second read alone
                expected = expected.left(1) + alone(second);
            QString actual;
            TwzCp932Table::Instance().Decode(pair, actual);
            // The two paths must both match: UTF-8 is decoded back through QString::fromUtf8 to
            // compare.
            if (actual != expected || Utf8Of(pair) != expected) {
                QFAIL(qPrintable(QStringLiteral("%1 %2: table %3, UTF-8 %4, expected %5")
                                     .arg(first, 2, 16)
                                     .arg(second, 2, 16)
                                     .arg(QString::number(actual.at(0).unicode(), 16),
                                          Utf8Of(pair).toHtmlEscaped(),
                                          QString::number(expected.at(0).unicode(), 16))));
            }
            ++checked;
        }
    }
    // Shows that no pair was skipped. For example, lead bytes 81-9F give 31 * 256 = 7936 pairs.
    QCOMPARE(checked, (firstTo - firstFrom + 1) * 256);
}

void TstTwzCp932Table::BytesWithoutCharacter_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("text");
    QTest::newRow("80") << QByteArray("a\x80z") << QStringLiteral("a\u0080z");
    QTest::newRow("A0") << QByteArray("a\xA0z") << QStringLiteral("a\uF8F0z");
    QTest::newRow("FD") << QByteArray("a\xFDz") << QStringLiteral("a\uF8F1z");
    QTest::newRow("FE") << QByteArray("a\xFEz") << QStringLiteral("a\uF8F2z");
    QTest::newRow("FF") << QByteArray("a\xFFz") << QStringLiteral("a\uF8F3z");
    // As trail bytes they belong to their character.
    QTest::newRow("80 as a trail byte") << QByteArray("\x81\x80") << QStringLiteral("÷");
    QTest::newRow("A0 as a trail byte") << QByteArray("\x82\xA0") << QStringLiteral("あ");
    // The same U+FFFD as the pair test's rule for a lead byte that ends the text.
    QTest::newRow("lead byte at the end") << QByteArray("a\x82") << QStringLiteral("a\uFFFD");
}

void TstTwzCp932Table::BytesWithoutCharacter()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QString, text);
    QString decoded;
    TwzCp932Table::Instance().Decode(bytes, decoded);
    QCOMPARE(decoded, text);
    QCOMPARE(Utf8Of(bytes), text);
}

QTEST_GUILESS_MAIN(TstTwzCp932Table)
#include "tst_twzcp932table.moc"
