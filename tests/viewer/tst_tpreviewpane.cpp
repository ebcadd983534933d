/*
 * Tests the preview decoder's functions directly and the preview pane that runs them off the
 * window's thread. Decode, DecodeText and HexDump are fed bytes built in memory: pictures written
 * with QImageWriter, text encoded with QStringEncoder, a hand-built PNG that only declares its
 * size. The returned TPreviewContent is checked for kind, encoding, text and sizes. The pane tests
 * write an index and data file into a temporary folder, load them into FArchive, hand that to the
 * pane and wait for the Shown signal, which carries the entry's index. Request sequence numbers
 * let tests check that late results are dropped, and a replaceable loader lets one test stall a
 * load until the pane asks it to stop.
 */
#include "telidinglabel.h"
#include "tpreviewdecoder.h"
#include "tpreviewpane.h"
#include "tviewerfixture.h"
#include "twzcmb.h"

#include <QApplication>
#include <QBuffer>
#include <QComboBox>
#include <QDeadlineTimer>
#include <QImage>
#include <QImageReader>
#include <QImageWriter>
#include <QLabel>
#include <QSignalSpy>
#include <QStackedWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>

#include <atomic>

using TKind = TPreviewContent::TKind;
// Registered so that both enums can be data-table columns and QFETCH targets.
Q_DECLARE_METATYPE(TKind)
Q_DECLARE_METATYPE(TPreviewEncoding)

namespace {

// A small picture in Format, made here so that no fixture file is needed.
QByteArray Picture(const char *Format, QSize Size = QSize(3, 2))
{
    QImage image(Size, QImage::Format_RGB32);
    image.fill(Qt::darkCyan);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    // A format the writer lacks stops the whole run instead of handing a test empty bytes.
    if (!QImageWriter(&buffer, Format).write(image))
        qFatal("cannot write a %s picture", Format);
    return bytes;
}

// The smallest GIF: 1 x 1, one colour (Qt reads GIF but does not write it).
const QByteArray TinyGif = QByteArray::fromHex(
    "47494638396101000100800000000000ffffff21f90401000000002c00000000010001000002024401003b");

// A picture of noise: it compresses badly, so its decoder reads many times.
QByteArray NoisePicture(QSize Size)
{
    QImage image(Size, QImage::Format_RGB32);
    // The fixed seed makes the same noise on every run.
    quint32 state = 12345;
    for (int y = 0; y < Size.height(); ++y) {
        auto *line = reinterpret_cast<quint32 *>(image.scanLine(y));
        for (int x = 0; x < Size.width(); ++x) {
            // A linear congruential step; the upper 24 bits become the colour, under an opaque
            // alpha byte.
            state = state * 1664525u + 1013904223u;
            line[x] = 0xff000000u | (state >> 8);
        }
    }
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    if (!QImageWriter(&buffer, "png").write(image))
        qFatal("cannot write a png picture");
    return bytes;
}

// A PNG that says it is Width x Height and holds hardly any pixels.
QByteArray PngHeader(quint32 Width, quint32 Height)
{
    // Bitwise CRC-32 over a chunk's type and data, which every PNG chunk carries and which readers
    // check.
    const auto crc32 = [](const QByteArray &Bytes) {
        quint32 crc = 0xffffffffu;
        for (const char byte : Bytes) {
            crc ^= quint8(byte);
            for (int k = 0; k < 8; ++k)
                crc = (crc >> 1) ^ (0xedb88320u & (0u - (crc & 1u)));
        }
        return ~crc;
    };
    // PNG stores lengths and sizes big-endian, with the most significant byte first.
    const auto be32 = [](quint32 Value) {
        QByteArray bytes(4, Qt::Uninitialized);
        for (int i = 0; i < 4; ++i)
            bytes[i] = char(Value >> (24 - 8 * i));
        return bytes;
    };
    // A chunk is its data length, type, data, then the CRC over type and data.
    const auto chunk = [&](const QByteArray &Type, const QByteArray &Data) {
        return be32(quint32(Data.size())) + Type + Data + be32(crc32(Type + Data));
    };
    const QByteArray header = be32(Width) + be32(Height) + QByteArray::fromHex("0806000000");
    // qCompress puts a four-byte length in front of the zlib stream; mid(4) drops it. The 64 zero
    // bytes are far fewer than the declared size needs, so only the header gives the size.
    const QByteArray pixels = qCompress(QByteArray(64, '\0')).mid(4); // a zlib stream
    return QByteArray::fromHex("89504e470d0a1a0a") + chunk("IHDR", header) + chunk("IDAT", pixels) +
           chunk("IEND", {});
}

// 28 bytes in UTF-8: eight Japanese characters at three bytes each, the newline and abc, the
// figure the pane's text row expects.
const QString Japanese = QStringLiteral("日本語のテキスト\nabc");

QByteArray Encoded(const char *Name, const QString &Text)
{
    // Produces the legacy-encoded bytes that the decoder tests feed in.
    QStringEncoder encoder(Name);
    return encoder.encode(Text);
}

} // namespace

class TstTPreviewPane : public QObject
{
    Q_OBJECT

private slots:
    void init();

    void DetectsTheKind_data();
    void DetectsTheKind();
    void TextCutInsideACharacter_data();
    void TextCutInsideACharacter();
    void ScalesPicturesDownNeverUp_data();
    void ScalesPicturesDownNeverUp();
    void HexDump_data();
    void HexDump();

    void ShowsEachKindInThePane_data();
    void ShowsEachKindInThePane();
    void UnreadableEntryShowsTheReason();
    void LongNameKeepsItsEnds();
    void StaleResultIsDropped();
    void EncodingBoxChangesTheDecoding();
    void LongTextIsCutWithANote();
    void ReloadedArchiveIsNotReadBehindTheWindow();
    void NewEntryNeverShowsTheOldOne();
    void DecodingStopsWhenNoLongerWanted();
    void HugePictureIsNotDecoded();

private:
    // Opens an archive of Entries in the pane and waits until Index shows.
    bool Show(const QList<TFixtureEntry> &Entries, int Index);
    QString Info() const
    {
        return FPane->findChild<QLabel *>(QStringLiteral("lblPreviewInfo"))->text();
    }
    QWidget *Page() const
    {
        return FPane->findChild<QStackedWidget *>(QStringLiteral("stkPreview"))->currentWidget();
    }

    std::unique_ptr<QTemporaryDir> FDir;
    std::unique_ptr<TPreviewPane> FPane;
    // One archive is reused across tests and passed to the pane by address in Show, so it outlives
    // every pane.
    TwzCMB FArchive;
};

void TstTPreviewPane::init()
{
    // Resetting the pane before the folder is replaced lets a read from the previous test end
    // before that folder's files are deleted.
    FPane.reset(); // waits for its worker
    FDir = std::make_unique<QTemporaryDir>();
    QVERIFY(FDir->isValid());
    FPane = std::make_unique<TPreviewPane>();
    FPane->resize(400, 300);
    // Shown and sized so that the layout and eliding checks use real geometry.
    FPane->show();
}

bool TstTPreviewPane::Show(const QList<TFixtureEntry> &Entries, int Index)
{
    const QString index = WriteEntries(FDir->path(), QStringLiteral("a.cmb"), Entries);
    // An empty path or a failed load makes Show return false without touching the pane.
    if (index.isEmpty() || !FArchive.LoadIndex(index))
        return false;
    FPane->SetArchive(&FArchive);
    // The spy exists before ShowEntry, so a Shown emitted during the call is caught too.
    QSignalSpy shown(FPane.get(), &TPreviewPane::Shown);
    FPane->ShowEntry(Index);
    // Waits up to five seconds only if nothing has been recorded yet; the last emission must name
    // Index, so a result for another entry does not count.
    return (!shown.isEmpty() || shown.wait(5000)) && shown.last().at(0).toInt() == Index;
}

void TstTPreviewPane::DetectsTheKind_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<TPreviewEncoding>("chosen");
    QTest::addColumn<TKind>("kind");
    QTest::addColumn<TPreviewEncoding>("used");
    QTest::addColumn<QString>("text"); // the decoded text, or the picture's format

    const auto guess = TPreviewEncoding::Auto;
    const auto sjis = TPreviewEncoding::ShiftJis;
    const auto utf8 = TPreviewEncoding::Utf8;
    const auto utf16 = TPreviewEncoding::Utf16Le;
    const auto euc = TPreviewEncoding::EucJp;

    // For pictures the last column is the format name, and the encoding used stays Auto for
    // pictures and binaries.
    QTest::newRow("png") << Picture("png") << guess << TKind::Image << guess << "png";
    QTest::newRow("jpeg") << Picture("jpeg") << guess << TKind::Image << guess << "jpeg";
    QTest::newRow("bmp") << Picture("bmp") << guess << TKind::Image << guess << "bmp";
    QTest::newRow("gif") << TinyGif << guess << TKind::Image << guess << "gif";
    if (QImageReader::supportedImageFormats().contains("webp") &&
        QImageWriter::supportedImageFormats().contains("webp"))
        QTest::newRow("webp") << Picture("webp") << guess << TKind::Image << guess << "webp";
    // A chosen text encoding does not stop a picture from being recognised.
    QTest::newRow("picture whatever the encoding")
        << Picture("png") << euc << TKind::Image << guess << "png";

    QTest::newRow("ascii") << QByteArray("plain\r\ntext") << guess << TKind::Text << utf8
                           << "plain\r\ntext";
    // Empty bytes count as text and are reported as UTF-8.
    QTest::newRow("empty") << QByteArray() << guess << TKind::Text << utf8 << "";
    QTest::newRow("utf-8") << Japanese.toUtf8() << guess << TKind::Text << utf8 << Japanese;
    QTest::newRow("utf-8 with bom")
        << "\xEF\xBB\xBF" + Japanese.toUtf8() << guess << TKind::Text << utf8 << Japanese;
    QTest::newRow("shift_jis by itself")
        << Encoded("Shift_JIS", Japanese) << guess << TKind::Text << sjis << Japanese;
    // With Auto, the UTF-16LE byte-order mark selects that encoding and is not part of the text.
    QTest::newRow("utf-16le after its mark")
        << "\xFF\xFE" + Encoded("UTF-16LE", Japanese) << guess << TKind::Text << utf16 << Japanese;
    QTest::newRow("utf-16le chosen")
        << Encoded("UTF-16LE", Japanese) << utf16 << TKind::Text << utf16 << Japanese;
    QTest::newRow("euc-jp chosen")
        << Encoded("EUC-JP", Japanese) << euc << TKind::Text << euc << Japanese;
    QTest::newRow("shift_jis chosen")
        << Encoded("Shift_JIS", Japanese) << sjis << TKind::Text << sjis << Japanese;
    // Text-like formats that image plugins claim stay text.
    QTest::newRow("xpm header") << QByteArray("/* XPM */\nstatic char *x[] = {};\n") << guess
                                << TKind::Text << utf8 << "/* XPM */\nstatic char *x[] = {};\n";
    QTest::newRow("pbm header") << QByteArray("P1\n1 1\n0\n") << guess << TKind::Text << utf8
                                << "P1\n1 1\n0\n";

    // A NUL among the first bytes makes the data binary.
    QTest::newRow("nul early") << QByteArray("text\0more", 9) << guess << TKind::Binary << guess
                               << "";
    // The NUL sits after 9000 bytes, past the first 8 KiB (8192), so the data stays text and the
    // NUL comes through as QChar(0).
    QTest::newRow("nul after the first 8 KiB")
        << QByteArray(9000, 'a') + QByteArray(1, '\0') << guess << TKind::Text << utf8
        << QString(9000, QLatin1Char('a')) + QChar(0);
    // With UTF-16LE chosen the second unit is zero, which makes the data binary.
    QTest::newRow("utf-16 zero unit early")
        << QByteArray("a\0\0\0b\0", 6) << utf16 << TKind::Binary << guess << "";
    QTest::newRow("invalid in utf-8 and shift_jis")
        << QByteArray("\xE9\xFF\x82\x20 text") << guess << TKind::Binary << guess << "";
    QTest::newRow("shift_jis chosen as utf-8")
        << Encoded("Shift_JIS", Japanese) << utf8 << TKind::Binary << guess << "";
    // Five bytes cannot be whole 16-bit units, and at the entry's end the odd byte is not dropped
    // as a cut.
    QTest::newRow("utf-16le, odd length")
        << QByteArray("a\0b\0c", 5) << utf16 << TKind::Binary << guess << "";
    // The middle unit is a high surrogate with no low one after it.
    QTest::newRow("utf-16le, lone surrogate") << QByteArray("a\0\x00\xD8"
                                                            "b\0",
                                                            6)
                                              << utf16 << TKind::Binary << guess << "";
    // The signature alone is not enough: a cut-off PNG fails to decode and falls back to binary.
    QTest::newRow("png signature, broken body")
        << Picture("png").left(40) << guess << TKind::Binary << guess << "";
}

void TstTPreviewPane::DetectsTheKind()
{
    QFETCH(QByteArray, bytes);
    QFETCH(TPreviewEncoding, chosen);
    QFETCH(TKind, kind);
    QFETCH(TPreviewEncoding, used);
    QFETCH(QString, text);

    const TPreviewContent content =
        TPreviewDecoder::Decode(bytes, bytes.size(), chosen, QSize(100, 100));
    QCOMPARE(content.Kind, kind);
    switch (kind) {
    case TKind::Image:
        QCOMPARE(QString::fromLatin1(content.Format), text);
        QVERIFY(!content.Image.isNull());
        break;
    case TKind::Text:
        QCOMPARE(content.Encoding, used);
        QCOMPARE(content.Text, text);
        break;
    case TKind::Binary:
        // Binary content carries the hex dump of the same bytes as its text.
        QCOMPARE(content.Text, TPreviewDecoder::HexDump(bytes));
        break;
    default:
        QFAIL("unexpected kind");
    }
    // Shown is how many bytes were taken, all of them for these small inputs.
    QCOMPARE(content.Shown, bytes.size());
}

void TstTPreviewPane::TextCutInsideACharacter_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<TPreviewEncoding>("encoding");
    QTest::addColumn<QString>("text");

    // Each of these two hiragana takes two bytes in Shift_JIS and EUC-JP, so three bytes end
    // inside the second character; in UTF-16LE, three bytes are one unit plus an odd byte.
    const QString two = QStringLiteral("あい");
    // 日 takes three UTF-8 bytes, so four bytes end one byte into 本.
    QTest::newRow("utf-8") << Japanese.toUtf8().left(4) << TPreviewEncoding::Utf8
                           << QStringLiteral("日");
    QTest::newRow("shift_jis") << Encoded("Shift_JIS", two).left(3) << TPreviewEncoding::ShiftJis
                               << QStringLiteral("あ");
    QTest::newRow("euc-jp") << Encoded("EUC-JP", two).left(3) << TPreviewEncoding::EucJp
                            << QStringLiteral("あ");
    QTest::newRow("utf-16le, odd byte")
        << Encoded("UTF-16LE", two).left(3) << TPreviewEncoding::Utf16Le << QStringLiteral("あ");
    // a takes one unit and the emoji a surrogate pair, so four bytes hold a and the high half
    // only.
    QTest::newRow("utf-16le, half a pair") << Encoded("UTF-16LE", QStringLiteral("a😀")).left(4)
                                           << TPreviewEncoding::Utf16Le << QStringLiteral("a");
    // Five bytes end two bytes into 本; Auto still yields 日.
    QTest::newRow("auto") << Japanese.toUtf8().left(5) << TPreviewEncoding::Auto
                          << QStringLiteral("日");
}

// Cut inside the entry, a broken last character is dropped; at the entry's
// end it makes the bytes no text.
void TstTPreviewPane::TextCutInsideACharacter()
{
    QFETCH(QByteArray, bytes);
    QFETCH(TPreviewEncoding, encoding);
    QFETCH(QString, text);

    QString decoded;
    TPreviewEncoding used;
    // true: the bytes stop inside the entry, so the broken tail is dropped.
    QVERIFY(TPreviewDecoder::DecodeText(bytes, true, encoding, decoded, used));
    QCOMPARE(decoded, text);
    // false: the bytes are the whole entry, so the broken tail makes the fixed encodings fail.
    QVERIFY(!TPreviewDecoder::DecodeText(bytes, false, encoding, decoded, used) ||
            encoding == TPreviewEncoding::Auto); // auto falls back to Shift_JIS
}

void TstTPreviewPane::ScalesPicturesDownNeverUp_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QSize>("box");
    QTest::addColumn<QSize>("shown");

    QTest::newRow("small stays") << Picture("png", {30, 20}) << QSize(300, 300) << QSize(30, 20);
    // 400 x 100 into 200 x 200: the width gives a factor of 0.5, so 200 x 50.
    QTest::newRow("wide fits the width")
        << Picture("png", {400, 100}) << QSize(200, 200) << QSize(200, 50);
    // 100 x 400: the height gives the factor of 0.5, so 50 x 200.
    QTest::newRow("tall fits the height")
        << Picture("bmp", {100, 400}) << QSize(200, 200) << QSize(50, 200);
    // 800 x 400 into 100 x 100 gives 100 x 50.
    QTest::newRow("jpeg scaled while read")
        << Picture("jpeg", {800, 400}) << QSize(100, 100) << QSize(100, 50);
}

void TstTPreviewPane::ScalesPicturesDownNeverUp()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QSize, box);
    QFETCH(QSize, shown);

    const TPreviewContent content =
        TPreviewDecoder::Decode(bytes, bytes.size(), TPreviewEncoding::Auto, box);
    QCOMPARE(content.Kind, TKind::Image);
    QCOMPARE(content.Image.size(), shown);
    // PixelSize keeps the picture's own size, not the scaled one.
    QCOMPARE(content.PixelSize, QImage::fromData(bytes).size());
}

void TstTPreviewPane::HexDump_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("dump");

    QTest::newRow("empty") << QByteArray() << QString();
    // Eight hex digits of offset, the bytes in hex padded out to a full line's width, then the
    // printable bytes with a dot for each other byte.
    QTest::newRow("short line")
        << QByteArray("AB\x00\x7f\xff", 5)
        << QStringLiteral("00000000  41 42 00 7f ff                                    |AB...|");
    // Sixteen bytes to a line, with an extra space after the eighth; the second line starts at
    // offset 0x10.
    QTest::newRow("full line, then one byte")
        << QByteArray("0123456789abcdef~")
        << QStringLiteral("00000000  30 31 32 33 34 35 36 37  38 39 61 62 63 64 65 66  "
                          "|0123456789abcdef|\n"
                          "00000010  7e                                                |~|");
}

void TstTPreviewPane::HexDump()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QString, dump);
    QCOMPARE(TPreviewDecoder::HexDump(bytes), dump);
}

void TstTPreviewPane::ShowsEachKindInThePane_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("page");
    QTest::addColumn<QString>("info");

    QTest::newRow("picture") << Picture("png", {40, 30}) << "imgPreview"
                             << QStringLiteral("PNG  40 × 30 ピクセル");
    QTest::newRow("text") << Japanese.toUtf8() << "txtPreview"
                          << QStringLiteral("UTF-8  28 バイト");
    // 70,000 zero bytes: the info line says the first 64 KiB are shown and gives the total with a
    // thousands separator.
    QTest::newRow("binary") << QByteArray(70000, '\0') << "hexPreview"
                            << QStringLiteral(
                                   "16 進ダンプ  先頭 64 KiB を表示 (全体 70,000 バイト)");
}

void TstTPreviewPane::ShowsEachKindInThePane()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QString, page);
    QFETCH(QString, info);

    // Entry 1 is shown after a dummy entry 0, so name and page must come from the requested entry.
    QVERIFY(Show({{QStringLiteral("other"), "x"}, {QStringLiteral("e"), bytes}}, 1));
    QCOMPARE(Page()->objectName(), page);
    QCOMPARE(Info(), info);
    QCOMPARE(FPane->findChild<QLabel *>(QStringLiteral("lblPreviewName"))->text(),
             QStringLiteral("e"));
}

void TstTPreviewPane::LongNameKeepsItsEnds()
{
    // Eight repeats of a long folder part make the name far wider than the 400-pixel pane.
    const QString folder = QStringLiteral("とても長いフォルダの名前\\").repeated(8);
    const QString name = folder + QStringLiteral("script_001.txt");
    QVERIFY(Show({{name, "text"}}, 0));
    auto *label = FPane->findChild<TElidingLabel *>(QStringLiteral("lblPreviewName"));
    auto *box = FPane->findChild<QComboBox *>(QStringLiteral("cbPreviewEncoding"));
    QVERIFY(label && box);
    QCOMPARE(label->text(), name);
    // The start and the extension show, the box beside it keeps its place.
    const QString shown = label->ShownText();
    QVERIFY2(shown.contains(QChar(0x2026)) && shown.startsWith(QStringLiteral("とても")) &&
                 shown.endsWith(QStringLiteral(".txt")),
             qPrintable(shown));
    // The label ends before the encoding box begins, and the box stays inside the pane.
    QVERIFY(label->geometry().right() < box->geometry().left());
    QVERIFY(box->geometry().right() < FPane->width());
}

void TstTPreviewPane::UnreadableEntryShowsTheReason()
{
    // The entry written with false cannot be read; the message below names it as running past the
    // data file's end.
    QVERIFY(Show({{QStringLiteral("ok"), "x"}, {QStringLiteral("gone"), "abc", false}}, 1));
    QCOMPARE(Page()->objectName(), QStringLiteral("lblPreviewError"));
    const QString text = FPane->findChild<QLabel *>(QStringLiteral("lblPreviewError"))->text();
    QCOMPARE(text, QStringLiteral("このエントリは読み込めません。\n"
                                  "エントリがデータファイルの終わりを越えています"));
    // In the pane, never in a box.
    for (QWidget *window : QApplication::topLevelWidgets())
        QVERIFY2(window == FPane.get() || !window->isVisible(), qPrintable(window->objectName()));

    // A missing data file names it.
    QVERIFY(QFile::remove(FDir->filePath(QStringLiteral("a.cmb.bin"))));
    FPane->Reload();
    // QTRY because the new read finishes later, off the window's thread.
    QTRY_VERIFY(FPane->Content().Reason.contains(QStringLiteral("a.cmb.bin: ")));
    QCOMPARE(Page()->objectName(), QStringLiteral("lblPreviewError"));
}

void TstTPreviewPane::StaleResultIsDropped()
{
    QList<TFixtureEntry> entries;
    for (int i = 0; i < 50; ++i)
        entries.append(
            {QStringLiteral("e%1").arg(i), QByteArray("entry ") + QByteArray::number(i)});
    QVERIFY(Show(entries, 0));

    // Moving on quickly: only the last entry is shown, the ones between are
    // read at most once and never shown.
    QSignalSpy shown(FPane.get(), &TPreviewPane::Shown);
    // The sequence before the burst, used below to build a request number that is already stale.
    const quint64 before = FPane->RequestSequence();
    // 49 requests in a row without running events in between; only the last may reach the screen.
    for (int i = 1; i < 50; ++i)
        FPane->ShowEntry(i);
    QTRY_VERIFY(!shown.isEmpty());
    // A short wait catches any further Shown that a stale result might still emit.
    QTest::qWait(50);
    QCOMPARE(shown.size(), 1);
    QCOMPARE(shown.at(0).at(0).toInt(), 49);
    QCOMPARE(FPane->Content().Text, QStringLiteral("entry 49"));

    // A result that arrives after the focus moved on changes nothing.
    TPreviewContent late;
    late.Kind = TKind::Text;
    late.Text = QStringLiteral("late");
    // A sequence from inside the burst, older than the latest request, so Apply refuses it.
    QVERIFY(!FPane->Apply(before + 1, 1, late));
    QCOMPARE(FPane->Content().Text, QStringLiteral("entry 49"));
    // With the current sequence and entry, Apply accepts the same content, so the refusal above
    // came from the stale number.
    QVERIFY(FPane->Apply(FPane->RequestSequence(), 49, late));
    QCOMPARE(FPane->Content().Text, QStringLiteral("late"));
}

void TstTPreviewPane::EncodingBoxChangesTheDecoding()
{
    // EUC-JP bytes are valid Shift_JIS too (as half-width kana): the box decides.
    const QString text = QStringLiteral("あい");
    QVERIFY(Show({{QStringLiteral("t.txt"), Encoded("EUC-JP", text)}}, 0));
    // Auto reads these bytes as Shift_JIS, so the text differs from the original.
    QCOMPARE(FPane->Content().Encoding, TPreviewEncoding::ShiftJis);
    QVERIFY(FPane->Content().Text != text);

    auto *box = FPane->findChild<QComboBox *>(QStringLiteral("cbPreviewEncoding"));
    QVERIFY(box);
    QStringList names;
    for (int i = 0; i < box->count(); ++i)
        names << box->itemText(i);
    QCOMPARE(names, QStringList({QStringLiteral("自動"), QStringLiteral("Shift_JIS"),
                                 QStringLiteral("UTF-8"), QStringLiteral("UTF-16LE"),
                                 QStringLiteral("EUC-JP")}));

    QSignalSpy shown(FPane.get(), &TPreviewPane::Shown);
    box->setCurrentIndex(box->findText(QStringLiteral("EUC-JP")));
    // setCurrentIndex emits no activated signal; it is emitted here as a user's choice would emit
    // it.
    emit box->activated(box->currentIndex());
    QVERIFY(shown.wait(5000));
    QCOMPARE(FPane->Content().Kind, TKind::Text);
    QCOMPARE(FPane->Content().Text, text);
    QVERIFY(Info().startsWith(QStringLiteral("EUC-JP")));

    // Not valid UTF-8: shown as bytes.
    box->setCurrentIndex(box->findText(QStringLiteral("UTF-8")));
    emit box->activated(box->currentIndex());
    QVERIFY(shown.wait(5000));
    QCOMPARE(FPane->Content().Kind, TKind::Binary);
    QCOMPARE(Page()->objectName(), QStringLiteral("hexPreview"));
    // The box's choice is kept even when the bytes cannot be decoded that way.
    QCOMPARE(FPane->Encoding(), TPreviewEncoding::Utf8);
}

void TstTPreviewPane::LongTextIsCutWithANote()
{
    QByteArray text;
    // Adds 22-byte lines, seven Japanese characters at three bytes each plus a newline, until the
    // text passes TextLimit bytes.
    while (text.size() <= TPreviewDecoder::TextLimit)
        text += "一行のテキスト\n";
    QVERIFY(Show({{QStringLiteral("long.txt"), text}}, 0));
    QCOMPARE(FPane->Content().Kind, TKind::Text);
    // Exactly TextLimit bytes were taken.
    QCOMPARE(FPane->Content().Shown, TPreviewDecoder::TextLimit);
    // Fewer characters than bytes, since each Japanese character took three bytes.
    QVERIFY(FPane->Content().Text.size() < TPreviewDecoder::TextLimit);
    QVERIFY2(Info().contains(QStringLiteral("先頭 1 MiB を表示")), qPrintable(Info()));

    // A line without breaks is shown in pieces.
    QVERIFY(Show({{QStringLiteral("one line"), QByteArray(5000, 'x')}}, 0));
    // 5000 bytes without a newline are split every 1024 characters into five pieces, the last 904
    // long.
    QCOMPARE(FPane->Content().LineStarts, QList<qsizetype>({0, 1024, 2048, 3072, 4096}));
}

// The pane takes an entry's place on the window's thread, so a reload of the
// archive while a read runs cannot pull the entry away under the worker.
void TstTPreviewPane::ReloadedArchiveIsNotReadBehindTheWindow()
{
    QVERIFY(Show({{QStringLiteral("a"), "first"}}, 0));
    // Leaving the entry and coming back starts a new read of entry 0 from the first archive.
    FPane->ShowEntry(-1);
    FPane->ShowEntry(0);
    // The same archive object now holds a different index while that read may still run.
    QVERIFY(FArchive.LoadIndex(
        WriteEntries(FDir->path(), QStringLiteral("b.cmb"), {{QStringLiteral("b"), "second"}})));
    // The read still yields the first entry's bytes, since its place was taken before the reload.
    QTRY_COMPARE(FPane->Content().Text, QStringLiteral("first"));
    // Handing the archive over again resets the pane to no entry and the empty page.
    FPane->SetArchive(&FArchive);
    QCOMPARE(FPane->CurrentEntry(), -1);
    QCOMPARE(Page()->objectName(), QStringLiteral("pgPreviewEmpty"));
    FPane->ShowEntry(0);
    QTRY_COMPARE(FPane->Content().Text, QStringLiteral("second"));
}

// Moving from one entry to the next shows the new name with 読み込み中… at
// once and nothing of the entry before; a slow load that is no longer
// wanted is stopped, and the small entry after it shows without waiting
// for it.
void TstTPreviewPane::NewEntryNeverShowsTheOldOne()
{
    const QByteArray big(5000, 'b'); // its load only ends when stopped
    std::atomic<bool> slowRunning{false};
    std::atomic<bool> slowStopped{false};
    // Entries of other sizes go to the real loader; the 5000-byte one spins until Stop says the
    // load is unwanted, with ten seconds as a cap.
    FPane->SetLoader([&](const TwzEntryRange &Range, TPreviewEncoding Encoding, QSize Box,
                         const std::function<bool()> &Stop) {
        if (Range.Size != big.size())
            return TPreviewDecoder::Load(Range, Encoding, Box, Stop);
        slowRunning = true;
        QDeadlineTimer limit(10000);
        while (!Stop() && !limit.hasExpired())
            QThread::msleep(1);
        // Records whether the loop ended through Stop rather than through the time limit.
        slowStopped = Stop();
        return TPreviewContent();
    });
    // Entry 0 has a PNG signature and a broken body, so it shows as binary at first.
    QVERIFY(Show({{QStringLiteral("broken.png"), QByteArray("\x89PNG\r\n\x1a\n broken", 16)},
                  {QStringLiteral("big.png"), big},
                  {QStringLiteral("icon.png"), Picture("png", {16, 16})}},
                 0));
    QCOMPARE(FPane->Content().Kind, TKind::Binary);
    auto *name = FPane->findChild<QLabel *>(QStringLiteral("lblPreviewName"));
    // Whatever shows, shows under its own name.
    QStringList shownUnder;
    // Logs the index and the name label at each Shown, to catch a result shown under another
    // entry's name.
    connect(FPane.get(), &TPreviewPane::Shown, this, [&](int Index) {
        shownUnder << QString::number(Index) + QLatin1Char(' ') + name->text();
    });

    // While loading: the new name, the loading note, the empty page and no content from the entry
    // before.
    const auto loading = [&](const QString &Name) {
        QCOMPARE(name->text(), Name);
        QCOMPARE(Info(), QStringLiteral("読み込み中…"));
        QCOMPARE(Page()->objectName(), QStringLiteral("pgPreviewEmpty"));
        QCOMPARE(FPane->Content().Kind, TKind::None);
    };
    FPane->ShowEntry(1);
    loading(QStringLiteral("big.png"));
    // Waits until the slow load is really running, so moving on stops it mid-load.
    QTRY_VERIFY(slowRunning);
    FPane->ShowEntry(2);
    loading(QStringLiteral("icon.png"));
    QTRY_COMPARE(FPane->Content().Kind, TKind::Image);
    // Only entry 2 was ever shown; the stopped load emitted nothing.
    QCOMPARE(shownUnder, QStringList{QStringLiteral("2 icon.png")});
    QTRY_VERIFY(slowStopped);
}

// A picture's decoder stops in the middle once the load is no longer wanted.
void TstTPreviewPane::DecodingStopsWhenNoLongerWanted()
{
    // 400 x 400 noise compresses poorly, so decoding reads in many steps and asks the stop
    // callback often.
    const QByteArray bytes = NoisePicture({400, 400});
    int asked = 0;
    const TPreviewContent content =
        TPreviewDecoder::Decode(bytes, bytes.size(), TPreviewEncoding::Auto, QSize(100, 100),
                                [&asked] { return ++asked > 8; });
    // A stopped decode gives kind None and no image.
    QCOMPARE(content.Kind, TKind::None);
    QVERIFY(content.Image.isNull());
    QVERIFY2(asked > 8, qPrintable(QString::number(asked)));
    // Wanted to the end, the same picture shows.
    QCOMPARE(TPreviewDecoder::Decode(bytes, bytes.size(), TPreviewEncoding::Auto, QSize(100, 100),
                                     [] { return false; })
                 .Kind,
             TKind::Image);
}

// A picture too large for memory is not decoded: its bytes are shown with why.
void TstTPreviewPane::HugePictureIsNotDecoded()
{
    // Declares 40000 x 30000, 1.2 billion pixels, while holding only a few bytes of pixel data.
    const QByteArray bytes = PngHeader(40000, 30000);
    // The test depends on QImageReader having an allocation limit, which is what makes this size
    // too large.
    QCOMPARE(QImageReader(QStringLiteral("x.png")).allocationLimit() > 0, true);
    const TPreviewContent content =
        TPreviewDecoder::Decode(bytes, bytes.size(), TPreviewEncoding::Auto, QSize(300, 300));
    QCOMPARE(content.Kind, TKind::Binary);
    QVERIFY2(content.Reason.contains(QStringLiteral("40000 × 30000 ピクセルは大きすぎます")),
             qPrintable(content.Reason));
}

// Builds a main with an application object, which the pane's widgets need.
QTEST_MAIN(TstTPreviewPane)
#include "tst_tpreviewpane.moc"
