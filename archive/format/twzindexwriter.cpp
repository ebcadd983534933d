/*
 * Builds an index as bytes in memory. Begin or BeginRaw discards what was written before and
 * writes the header section and the data file line. Each Append or AppendRaw then adds a bracketed
 * name, its offset and its size as decimal lines, and an empty line. Names go through the CP932 or
 * UTF-8 encoding fixed at construction, while the raw forms copy their bytes unchanged.
 */
#include "twzindexwriter.h"

#include "twzcp932encoder.h"

#include <charconv>

const QString TwzIndexWriter::HeaderName = QStringLiteral("BinaryCombineData");

namespace {

void AppendNumber(QByteArray &Bytes, qint32 Value)
{
    // Sixteen characters hold any qint32 in decimal, since the longest, "-2147483648", takes
    // eleven, so to_chars cannot run out of room.
    char digits[16];
    const auto end = std::to_chars(digits, digits + sizeof digits, Value).ptr;
    Bytes.append(digits, end - digits);
    Bytes.append("\r\n", 2);
}

} // namespace

TwzIndexWriter::TwzIndexWriter(TwzEncoding Encoding)
    : FEncoding(Encoding == TwzEncoding::Utf8 ? TwzEncoding::Utf8 : TwzEncoding::Cp932)
{
}

QString TwzIndexWriter::EncodingName() const
{
    return FEncoding == TwzEncoding::Utf8 ? QStringLiteral("UTF-8") : QStringLiteral("CP932");
}

bool TwzIndexWriter::CanEncode(QStringView Text) const
{
    if (FEncoding == TwzEncoding::Cp932)
        return TwzCp932Encoder::Instance().FirstUnencodable(Text) < 0;
    // A lone surrogate has no UTF-8 form.
    for (qsizetype i = 0; i < Text.size(); ++i) {
        // A high surrogate followed by a low one is a valid pair and is skipped as one; any other
        // surrogate fails.
        if (Text[i].isHighSurrogate() && i + 1 < Text.size() && Text[i + 1].isLowSurrogate())
            ++i;
        else if (Text[i].isSurrogate())
            return false;
    }
    return true;
}

bool TwzIndexWriter::Encode(QStringView Text, QByteArray &Bytes) const
{
    if (FEncoding == TwzEncoding::Cp932)
        return TwzCp932Encoder::Instance().Encode(Text, Bytes);
    if (!CanEncode(Text))
        return false;
    Bytes.append(Text.toUtf8());
    return true;
}

bool TwzIndexWriter::Begin(const QString &DataFileName)
{
    FBytes.clear();
    FBytes.append('[');
    Encode(HeaderName, FBytes);
    FBytes.append("]\r\n", 3);
    if (!Encode(DataFileName, FBytes))
        return false;
    FBytes.append("\r\n\r\n", 4);
    return true;
}

void TwzIndexWriter::BeginRaw(QByteArrayView DataFileLine)
{
    FBytes.clear();
    FBytes.append('[');
    Encode(HeaderName, FBytes);
    FBytes.append("]\r\n", 3);
    FBytes.append(DataFileLine);
    FBytes.append("\r\n\r\n", 4);
}

void TwzIndexWriter::Reserve(qsizetype More)
{
    // Room for the longest entry, growing by half: resizing by what each
    // entry needs would copy the whole index every time.
    const qsizetype most = FBytes.size() + More + 32;
    // The 32 covers the rest of an entry: '[' and "]\r\n" (4), two numbers of up to 11 digits with
    // CR LF (26), and the closing CR LF (2).
    if (FBytes.capacity() < most)
        FBytes.reserve(qMax(most, FBytes.capacity() + FBytes.capacity() / 2));
}

void TwzIndexWriter::AppendRaw(QByteArrayView Name, qint32 Offset, qint32 Size)
{
    Reserve(Name.size());
    FBytes.append('[');
    FBytes.append(Name);
    FBytes.append("]\r\n", 3);
    AppendNumber(FBytes, Offset);
    AppendNumber(FBytes, Size);
    FBytes.append("\r\n", 2);
}

bool TwzIndexWriter::Append(QStringView Name, qint32 Offset, qint32 Size)
{
    const qsizetype start = FBytes.size();
    // Three bytes per UTF-16 unit is the most either encoding produces.
    Reserve(Name.size() * 3);
    FBytes.append('[');
    if (!Encode(Name, FBytes)) {
        // Removes the '[' already appended, so a failed name leaves the index as it was.
        FBytes.truncate(start);
        return false;
    }
    FBytes.append("]\r\n", 3);
    AppendNumber(FBytes, Offset);
    AppendNumber(FBytes, Size);
    FBytes.append("\r\n", 2);
    return true;
}
