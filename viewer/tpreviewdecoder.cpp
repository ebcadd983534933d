/*
 * Builds what the preview shows from an entry's leading bytes. Load opens the entry through
 * TwzEntryReader and reads the first HexLimit bytes. It reads further only when those bytes look
 * like a supported picture (up to ImageLimit) or decode as text (up to TextLimit). Decode tries
 * the picture path, then the text path, and falls back to a hex dump of at most HexLimit bytes.
 * Stop is asked after reading and while a picture decodes, and a stop yields kind None, which the
 * caller drops. Line starts are worked out here, off the window's thread, so the views only index
 * into them.
 */
#include "tpreviewdecoder.h"

#include "tstoppablebuffer.h"
#include "twzentryreader.h"

#include <QBuffer>
#include <QImageReader>
#include <QStringDecoder>

namespace {

using TKind = TPreviewContent::TKind;

// The converter's name for an encoding, or null when this system has none.
// Decoders are built where they are used: one backed by ICU must not be
// moved, as ICU keeps a pointer to its state for reporting errors.
const char *ConverterName(TPreviewEncoding Encoding)
{
    switch (Encoding) {
    case TPreviewEncoding::Utf8:
        return "UTF-8";
    case TPreviewEncoding::Utf16Le:
        return "UTF-16LE";
    case TPreviewEncoding::ShiftJis:
        // CP932 as Japanese Windows writes it; the plain name where the
        // converter lacks that alias.
        for (const char *name : {"windows-31j", "Shift_JIS"}) {
            if (QStringDecoder(name).isValid())
                return name;
        }
        break;
    case TPreviewEncoding::EucJp:
        if (QStringDecoder("EUC-JP").isValid())
            return "EUC-JP";
        break;
    case TPreviewEncoding::Auto:
        break;
    }
    return nullptr;
}

bool HasNul(QByteArrayView Bytes, TPreviewEncoding Encoding)
{
    // Only the first NulWindow bytes are looked at. In UTF-16LE a zero byte is normal in ASCII
    // text ('A' is 41 00), so only an aligned pair of zero bytes, a zero code unit, counts.
    const QByteArrayView window =
        Bytes.first(qMin<qsizetype>(Bytes.size(), TPreviewDecoder::NulWindow));
    if (Encoding != TPreviewEncoding::Utf16Le)
        return window.contains('\0');
    for (qsizetype i = 0; i + 1 < window.size(); i += 2) {
        if (window[i] == '\0' && window[i + 1] == '\0')
            return true;
    }
    return false;
}

// Line starts, breaking lines longer than the limit into pieces.
void SplitLines(TPreviewContent &Content)
{
    const QString &text = Content.Text;
    Content.LineStarts.clear();
    Content.LongestLine = 0;
    qsizetype start = 0;
    const qsizetype size = text.size();
    while (start < size) {
        Content.LineStarts.append(start);
        // A piece ends at a newline or after LineLimit characters, whichever comes first. A
        // 2500-character line with no newline gives starts 0, 1024 and 2048, and LongestLine 1024.
        const qsizetype limit = qMin(size, start + TPreviewDecoder::LineLimit);
        qsizetype end = start;
        while (end < limit && text[end] != QLatin1Char('\n'))
            ++end;
        Content.LongestLine = qMax(Content.LongestLine, static_cast<int>(end - start));
        // The newline is skipped, while a piece cut at the limit goes on at the next character. A
        // trailing newline adds no empty last line, since the loop ends once start reaches size.
        start = (end < size && text[end] == QLatin1Char('\n')) ? end + 1 : end;
    }
}

// Decodes a picture no larger than Box (when valid), bounded in memory;
// Stop ends the decoding in the middle.
QImage DecodeImage(const QByteArray &Bytes, QSize Box, TPreviewContent &Content, QString &Reason,
                   const std::function<bool()> &Stop)
{
    TStoppableBuffer buffer(Bytes, Stop);
    QImageReader reader(&buffer);
    reader.setAllocationLimit(TPreviewDecoder::ImageAllocationLimit);
    Content.Format = reader.format();
    QSize size = reader.size();
    // Said here rather than as the decoder's refusal, with the size.
    if (size.isValid() && qint64(size.width()) * size.height() * 4 >
                              qint64(TPreviewDecoder::ImageAllocationLimit) << 20) {
        Reason =
            TPreviewDecoder::tr("%1 × %2 pixels is too large").arg(size.width()).arg(size.height());
        return QImage();
    }
    // Read at the size shown: decoders that can (JPEG) never build the
    // whole picture.
    const bool fits =
        !Box.isValid() || (size.width() <= Box.width() && size.height() <= Box.height());
    // The aspect ratio is kept: a 4000 × 3000 picture in a 1000 × 1000 box is read at 1000 × 750.
    if (size.isValid() && !fits)
        reader.setScaledSize(size.scaled(Box, Qt::KeepAspectRatio));
    QImage image = reader.read();
    if (image.isNull()) {
        Reason = reader.errorString();
        return image;
    }
    // A reader that cannot tell the size up front reports an invalid one; the decoded image's size
    // is taken instead.
    if (!size.isValid())
        size = image.size();
    Content.PixelSize = size;
    // When the size was unknown before reading, no scaled size was set, and the picture may arrive
    // larger than Box; it is scaled down here.
    if (Box.isValid() && (image.width() > Box.width() || image.height() > Box.height()))
        image = image.scaled(Box, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    return image;
}

TPreviewContent Failed(qint64 EntrySize, const QString &Reason)
{
    TPreviewContent content;
    content.Kind = TKind::Error;
    content.EntrySize = EntrySize;
    content.Reason = Reason;
    return content;
}

} // namespace

TPreviewContent TPreviewDecoder::Load(const TwzEntryRange &Range, TPreviewEncoding Encoding,
                                      QSize Box, const std::function<bool()> &Stop)
{
    using TwzStatus = TwzEntryReader::TwzStatus;
    TwzEntryReader reader;
    TwzEntryReader::TwzResult read = reader.Open(Range);
    if (!read.Ok())
        return Failed(Range.Size, read.Text());
    QByteArray bytes;
    read = reader.ReadHead(HexLimit, bytes, Stop);
    // Read on only for what will be shown: the whole picture, or more text.
    if (read.Ok() && bytes.size() < Range.Size) {
        if (!ImageFormat(bytes).isEmpty()) {
            if (Range.Size <= ImageLimit)
                read = reader.ReadHead(ImageLimit, bytes, Stop);
        } else {
            QString text;
            TPreviewEncoding used;
            if (DecodeText(bytes, true, Encoding, text, used))
                read = reader.ReadHead(TextLimit, bytes, Stop);
        }
    }
    reader.Close();
    // A failure is reported before a stop is looked at, so its reason is shown. Stop is asked once
    // more because the read may have finished just as a newer request came.
    if (read.Status == TwzStatus::Failed)
        return Failed(Range.Size, read.Text());
    if (read.Status == TwzStatus::Stopped || (Stop && Stop()))
        return TPreviewContent();
    return Decode(bytes, Range.Size, Encoding, Box, Stop);
}

TPreviewContent TPreviewDecoder::Decode(const QByteArray &Bytes, qint64 EntrySize,
                                        TPreviewEncoding Encoding, QSize Box,
                                        const std::function<bool()> &Stop)
{
    TPreviewContent content;
    content.EntrySize = EntrySize;
    // The bytes end before the entry does: a picture cannot be decoded whole, and text may end in
    // a broken character.
    const bool cut = Bytes.size() < EntrySize;

    if (!ImageFormat(Bytes).isEmpty()) {
        // A picture cut short or over ImageLimit falls through to the hex dump, carrying this
        // reason.
        if (EntrySize > ImageLimit || cut) {
            content.Reason = tr("The picture is larger than 64 MiB and is not shown");
        } else {
            QString reason;
            content.Image = DecodeImage(Bytes, Box, content, reason, Stop);
            // Stop is asked before the null test, so a stopped decode is dropped rather than shown
            // as a picture that failed.
            if (Stop && Stop())
                return TPreviewContent();
            if (!content.Image.isNull()) {
                content.Kind = TKind::Image;
                content.Shown = Bytes.size();
                return content;
            }
            content.Reason = tr("Cannot read it as a picture: %1").arg(reason);
            // The Binary result carries no picture format.
            content.Format.clear();
        }
    } else {
        const QByteArrayView text =
            QByteArrayView(Bytes).first(qMin<qsizetype>(Bytes.size(), TextLimit));
        // Bytes beyond TextLimit are left out, and the text then counts as cut even when the whole
        // entry was given.
        const bool textCut = cut || text.size() < Bytes.size();
        if (DecodeText(text, textCut, Encoding, content.Text, content.Encoding)) {
            content.Kind = TKind::Text;
            content.Shown = text.size();
            SplitLines(content);
            return content;
        }
    }
    // Both a picture that could not be shown and bytes that are not text end here, as a dump of at
    // most 64 KiB.
    const QByteArrayView head =
        QByteArrayView(Bytes).first(qMin<qsizetype>(Bytes.size(), HexLimit));
    content.Kind = TKind::Binary;
    content.Text = HexDump(head);
    content.Shown = head.size();
    SplitLines(content);
    return content;
}

QByteArray TPreviewDecoder::ImageFormat(const QByteArray &Head)
{
    QBuffer buffer;
    buffer.setData(Head);
    buffer.open(QIODevice::ReadOnly);
    // The buffer has no file name, so QImageReader can only go by the content.
    const QByteArray format = QImageReader(&buffer).format();
    // Only the picture formats people keep in archives; the others' plugins
    // claim plain text too eagerly (XPM, PBM, SVG).
    for (const char *wanted : {"png", "jpeg", "bmp", "gif", "webp"}) {
        if (format == wanted)
            return format;
    }
    return QByteArray();
}

bool TPreviewDecoder::DecodeText(QByteArrayView Bytes, bool Cut, TPreviewEncoding Encoding,
                                 QString &Text, TPreviewEncoding &Used)
{
    // UTF-16LE is tried only after the byte-order mark FF FE; otherwise UTF-8 first, then
    // Shift_JIS. Used names the last encoding tried, so a failed Auto leaves Shift_JIS or UTF-16LE
    // in it.
    if (Encoding == TPreviewEncoding::Auto) {
        if (Bytes.startsWith("\xFF\xFE"))
            return DecodeText(Bytes, Cut, TPreviewEncoding::Utf16Le, Text, Used);
        return DecodeText(Bytes, Cut, TPreviewEncoding::Utf8, Text, Used) ||
               DecodeText(Bytes, Cut, TPreviewEncoding::ShiftJis, Text, Used);
    }
    Used = Encoding;
    Text.clear();
    if (HasNul(Bytes, Encoding))
        return false;
    // A stateful decoder keeps a character broken at the cut instead of
    // calling it an error; a stateless one reports it.
    const char *name = ConverterName(Encoding);
    if (!name)
        return false;
    // Stateless turns an incomplete character at the end into an error, as a whole entry must not
    // end in one; the default flags keep it as pending state with no error.
    QStringDecoder decoder(name,
                           Cut ? QStringDecoder::Flag::Default : QStringDecoder::Flag::Stateless);
    QString text = decoder.decode(Bytes);
    if (decoder.hasError())
        return false;
    if (Encoding == TPreviewEncoding::Utf16Le) {
        // Qt's UTF-16 decoder lets odd bytes and lone surrogates through.
        if (!Cut && Bytes.size() % 2 != 0)
            return false;
        // A cut entry may end in the first half of a surrogate pair; dropping it lets the check
        // below pass.
        if (Cut && !text.isEmpty() && text.back().isHighSurrogate())
            text.chop(1);
        if (!QStringView(text).isValidUtf16())
            return false;
    }
    Text = std::move(text);
    return true;
}

QString TPreviewDecoder::HexDump(QByteArrayView Bytes)
{
    static constexpr char digits[] = "0123456789abcdef";
    // "00000000  00 11 22 33 44 55 66 77  88 99 aa bb cc dd ee ff  |................|\n"
    constexpr int asciiColumn = 8 + 2 + 16 * 3 + 2;
    constexpr int lineLength = asciiColumn + 1 + 16 + 1 + 1;
    const qsizetype lines = (Bytes.size() + 15) / 16;
    // The string is sized for full lines, filled with spaces, and written in place through its
    // buffer.
    QString text(lines * lineLength, QLatin1Char(' '));
    char16_t *out = reinterpret_cast<char16_t *>(text.data());
    for (qsizetype line = 0; line < lines; ++line) {
        char16_t *row = out + line * lineLength;
        const qsizetype offset = line * 16;
        for (int i = 0; i < 8; ++i)
            row[i] = digits[(offset >> (28 - 4 * i)) & 0xf];
        const qsizetype count = qMin<qsizetype>(16, Bytes.size() - offset);
        char16_t *ascii = row + asciiColumn;
        ascii[0] = u'|';
        for (qsizetype i = 0; i < count; ++i) {
            const auto byte = static_cast<unsigned char>(Bytes[offset + i]);
            char16_t *hex = row + 10 + i * 3 + (i >= 8 ? 1 : 0);
            hex[0] = digits[byte >> 4];
            hex[1] = digits[byte & 0xf];
            // Printable ASCII, 0x20 to 0x7E, is shown as is; any other byte as a dot.
            ascii[1 + i] = (byte >= 0x20 && byte < 0x7f) ? byte : u'.';
        }
        ascii[1 + count] = u'|';
        row[lineLength - 1] = u'\n';
        // A short last line ends right after its ASCII column.
        if (count < 16)
            text.truncate(line * lineLength + (ascii - row) + 2 + count);
    }
    return text;
}

bool TPreviewDecoder::IsAvailable(TPreviewEncoding Encoding)
{
    return Encoding == TPreviewEncoding::Auto || ConverterName(Encoding) != nullptr;
}

QString TPreviewDecoder::EncodingName(TPreviewEncoding Encoding)
{
    switch (Encoding) {
    case TPreviewEncoding::Auto:
        return tr("Automatic");
    case TPreviewEncoding::ShiftJis:
        return QStringLiteral("Shift_JIS");
    case TPreviewEncoding::Utf8:
        return QStringLiteral("UTF-8");
    case TPreviewEncoding::Utf16Le:
        return QStringLiteral("UTF-16LE");
    case TPreviewEncoding::EucJp:
        return QStringLiteral("EUC-JP");
    }
    return QString();
}
