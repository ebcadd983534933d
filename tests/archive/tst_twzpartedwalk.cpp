// Walking an index in parts on two threads gives what walking it in one
// go gives, in the same order: the parts' edges, a NUL, errors, encodings.
#include "cmbpartrecorder.h"
#include "twzerrors.h"
#include "twzindexreader.h"
#include "twzindextext.h"
#include "twzpartedwalk.h"

#include <QTest>

namespace {

using CmbPartRecorder::Describe;
using CmbPartRecorder::TRecorder;

// An index of Count entries with every kind of line break, blank lines and
// padding, lines that are no sections, a long name and a second header.
QByteArray MixedIndex(int Count)
{
    const char *const breaks[] = {"\r\n", "\n", "\r"};
    QByteArray text = "[BinaryCombineData]\r\nfirst.bin\r\n";
    for (int i = 0; i < Count; ++i) {
        const char *eol = breaks[i % 3];
        if (i % 17 == 0)
            text += QByteArray("text [not a section]") + eol;
        if (i == Count / 2)
            text += QByteArray("[binarycombinedata]") + eol + "second.bin" + eol;
        text += (i % 5 == 0 ? " \t[" : "[") + QByteArray("dir\\名前") + QByteArray::number(i);
        if (i == Count / 3)
            text += QByteArray(3000, 'x');
        // A number line padded past what a reader reads beyond its part at once.
        const QByteArray padding = i == 2 * Count / 3 ? QByteArray(5000, ' ') : QByteArray();
        text += QByteArray("]") + eol + padding + QByteArray::number(i * 10) + eol +
                QByteArray::number(i % 7) + eol + (i % 2 ? eol : "");
    }
    return text;
}

// What walking Bytes in one go visits; Failed tells whether it threw.
QByteArray InOneGo(const QByteArray &Bytes, TwzEncoding Encoding, bool &Failed)
{
    QByteArray seen;
    Failed = false;
    try {
        TwzIndexReader::Walk(Bytes, Encoding, [&](const TwzEntryView &E) { seen += Describe(E); });
    } catch (const TwzConvertError &) {
        Failed = true;
    }
    return seen;
}

} // namespace

class TestTwzPartedWalk : public QObject
{
    Q_OBJECT

private slots:
    void sameAsInOneGo_data();
    void sameAsInOneGo();
    void encodingOfALongText_data();
    void encodingOfALongText();
};

void TestTwzPartedWalk::sameAsInOneGo_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<TwzEncoding>("encoding");
    const QByteArray mixed = MixedIndex(1000);
    const QByteArray bad = "[c]\r\nten\r\n1\r\n";
    QTest::newRow("mixed") << mixed << TwzEncoding::Auto;
    QTest::newRow("mixed, Shift-JIS")
        << QByteArray(mixed).replace("名前", "\x83\x5c\x95\x5c") << TwzEncoding::Auto;
    QTest::newRow("a NUL in the middle")
        << mixed.left(mixed.size() / 3) + '\0' + mixed.mid(mixed.size() / 3) << TwzEncoding::Auto;
    // The part after the NUL, walked meanwhile, fails: that does not count.
    QTest::newRow("a bad number after a NUL")
        << mixed.left(mixed.size() / 3) + '\0' + "\r\n" + bad + mixed.mid(mixed.size() / 3)
        << TwzEncoding::Utf8;
    QTest::newRow("a bad number in the middle")
        << mixed.left(mixed.size() / 2) + "\r\n" + bad + mixed.mid(mixed.size() / 2)
        << TwzEncoding::Utf8;
    // Auto is found part by part: UTF-8 only if every part up to the
    // text's end is; a part after a NUL does not count.
    const QByteArray sjis = "[\x83\x5c\x95\x5c]\r\n1\r\n2\r\n";
    QTest::newRow("Shift-JIS in the last line only") << mixed + sjis << TwzEncoding::Auto;
    QTest::newRow("Shift-JIS in the first line only") << sjis + mixed << TwzEncoding::Auto;
    QTest::newRow("Shift-JIS after a NUL") << mixed.left(mixed.size() / 3) + '\0' + "\r\n" +
                                                  sjis.repeated(50) + mixed.mid(mixed.size() / 3)
                                           << TwzEncoding::Auto;
    QTest::newRow("no line feed") << QByteArray(mixed).replace("\r\n", "\r").replace('\n', '\r')
                                  << TwzEncoding::Auto;
    // Each part checks the names up to where the next begins: names to be
    // escaped, or not valid UTF-8, here and there up to the parts' edges.
    const QByteArray controls = QByteArray(mixed).replace("名前1", "名\x1b前1");
    QTest::newRow("control characters in names") << controls << TwzEncoding::Auto;
    QTest::newRow("control characters and bad bytes in names")
        << QByteArray(controls).replace("名前2", "名\xff前2") << TwzEncoding::Utf8;
}

// Every part size, from a part a line to one part for the whole text, and
// the text served whole or window by window.
void TestTwzPartedWalk::sameAsInOneGo()
{
    QFETCH(QByteArray, bytes);
    QFETCH(TwzEncoding, encoding);
    bool failed = false;
    const QByteArray expected = InOneGo(bytes, encoding, failed);
    QVERIFY(expected.count('\n') > 100);
    for (const qint64 partSize : {1, 100, 4096, 50000, 1 << 30}) {
        // A window larger than a part: a reader reads little past its part.
        for (const qsizetype window : {-1, 512, 1 << 16}) {
            const QString where =
                QStringLiteral("part size %1, window %2").arg(partSize).arg(window);
            TwzIndexText text(bytes, window);
            QByteArray handed;
            TRecorder first(handed), second(handed);
            bool threw = false;
            try {
                TwzPartedWalk::Walk(text, encoding, first, second, partSize);
            } catch (const TwzConvertError &) {
                threw = true;
            }
            QVERIFY2(threw == failed, qPrintable(where));
            // After a failure, what was handed comes before it.
            if (failed)
                QVERIFY2(expected.startsWith(handed), qPrintable(where));
            else
                QVERIFY2(handed == expected, qPrintable(where));
        }
    }
}

void TestTwzPartedWalk::encodingOfALongText_data()
{
    QTest::addColumn<QByteArray>("tail"); // after a long valid UTF-8 text
    QTest::addColumn<TwzEncoding>("encoding");
    QTest::newRow("valid to the end") << QByteArray("[末尾]\r\n1\r\n2\r\n") << TwzEncoding::Utf8;
    QTest::newRow("Shift-JIS at the end")
        << QByteArray("[\x83\x5c]\r\n1\r\n2\r\n") << TwzEncoding::Cp932;
    // The text ends at the NUL: what follows does not count.
    QTest::newRow("Shift-JIS after a NUL")
        << QByteArray("\0[\x83\x5c]\r\n1\r\n2\r\n", 13) << TwzEncoding::Utf8;
}

// A text long enough to be checked in two halves, or in parts, by two threads.
void TestTwzPartedWalk::encodingOfALongText()
{
    QFETCH(QByteArray, tail);
    QFETCH(TwzEncoding, encoding);
    QByteArray bytes = MixedIndex(3000);
    while (bytes.size() <= TwzIndexReader::DefaultSplit * 2)
        bytes += bytes;
    for (const bool nulFirst : {false, true}) {
        // A NUL in the first half ends the text before the tail, whatever it holds.
        QByteArray text = bytes + tail;
        if (nulFirst)
            text[bytes.size() / 4] = '\0';
        const TwzEncoding expected = nulFirst ? TwzEncoding::Utf8 : encoding;
        TwzIndexText whole(text);
        QCOMPARE(TwzIndexReader::Parse(whole, TwzEncoding::Auto).Encoding, expected);
        TwzIndexText windows(text, 1 << 16);
        QCOMPARE(TwzIndexReader::Parse(windows, TwzEncoding::Auto).Encoding, expected);
        // Found part by part by the walk in parts.
        TwzIndexText parted(text, 1 << 16);
        QByteArray handed;
        TRecorder first(handed), second(handed);
        QCOMPARE(TwzPartedWalk::Walk(parted, TwzEncoding::Auto, first, second).Encoding, expected);
    }
}

QTEST_GUILESS_MAIN(TestTwzPartedWalk)
#include "tst_twzpartedwalk.moc"
