#include "tsafetext.h"

#include <cstring>

namespace {

// 1 for the bytes that are a control character or may begin one (0xC2
// leads the C1 range, 0xE2 the bidirectional controls and the line and
// paragraph separators): one table load per byte on the fast path.
constexpr auto MayBeControl = [] {
    struct TTable
    {
        bool Byte[256] = {};
    } table;
    for (int c = 0; c < 0x20; ++c)
        table.Byte[c] = true;
    table.Byte[0x7F] = true;
    table.Byte[0xC2] = true;
    table.Byte[0xE2] = true;
    return table;
}();

const char HexDigits[] = "0123456789abcdef";

} // namespace

int TSafeText::ControlLength(QByteArrayView Utf8, qsizetype Index)
{
    const auto c = static_cast<unsigned char>(Utf8[Index]);
    if (!MayBeControl.Byte[c])
        return 0;
    if (c < 0x80)
        return 1;
    if (Index + 1 >= Utf8.size())
        return 0;
    const auto next = static_cast<unsigned char>(Utf8[Index + 1]);
    if (c == 0xC2)
        return next >= 0x80 && next <= 0x9F ? 2 : 0;
    // E2 80 A8-AE: U+2028-U+202E; E2 81 A6-A9: U+2066-U+2069.
    if (Index + 2 >= Utf8.size())
        return 0;
    const auto last = static_cast<unsigned char>(Utf8[Index + 2]);
    if (next == 0x80)
        return last >= 0xA8 && last <= 0xAE ? 3 : 0;
    if (next == 0x81)
        return last >= 0xA6 && last <= 0xA9 ? 3 : 0;
    return 0;
}

bool TSafeText::HasControl(QByteArrayView Utf8)
{
    // Eight bytes at a time: a word is looked at byte by byte only when one
    // of its bytes is below 0x20, DEL, 0xC2 or 0xE2 (rare in names).
    constexpr quint64 ones = 0x0101010101010101, highs = 0x8080808080808080;
    auto hasZeroByte = [](quint64 X) { return (X - ones) & ~X & highs; };
    const qsizetype size = Utf8.size();
    qsizetype i = 0;
    for (; i + 8 <= size; i += 8) {
        quint64 word;
        std::memcpy(&word, Utf8.data() + i, sizeof word);
        const quint64 suspect =
            ((word - ones * 0x20) & ~word & highs) | hasZeroByte(word ^ (ones * 0x7F)) |
            hasZeroByte(word ^ (ones * 0xC2)) | hasZeroByte(word ^ (ones * 0xE2));
        if (!suspect)
            continue;
        for (qsizetype k = i; k < i + 8; ++k) {
            if (ControlLength(Utf8, k) > 0)
                return true;
        }
    }
    for (; i < size; ++i) {
        if (ControlLength(Utf8, i) > 0)
            return true;
    }
    return false;
}

void TSafeText::AppendEscaped(QByteArrayView Utf8, QByteArray &Out)
{
    for (qsizetype i = 0; i < Utf8.size();) {
        const int length = ControlLength(Utf8, i);
        if (length == 0) {
            Out += Utf8[i++];
            continue;
        }
        for (int k = 0; k < length; ++k, ++i) {
            const auto c = static_cast<unsigned char>(Utf8[i]);
            Out += '\\';
            switch (c) {
            case '\a':
                Out += 'a';
                break;
            case '\b':
                Out += 'b';
                break;
            case '\f':
                Out += 'f';
                break;
            case '\n':
                Out += 'n';
                break;
            case '\r':
                Out += 'r';
                break;
            case '\t':
                Out += 't';
                break;
            case '\v':
                Out += 'v';
                break;
            default:
                Out += char('0' + (c >> 6));
                Out += char('0' + ((c >> 3) & 7));
                Out += char('0' + (c & 7));
            }
        }
    }
}

QByteArray TSafeText::Escaped(const QString &Text)
{
    QByteArray utf8 = Text.toUtf8();
    if (!HasControl(utf8))
        return utf8;
    QByteArray escaped;
    escaped.reserve(utf8.size() + 16);
    AppendEscaped(utf8, escaped);
    return escaped;
}

void TSafeText::AppendJson(QByteArrayView Utf8, QByteArray &Out)
{
    for (qsizetype i = 0; i < Utf8.size();) {
        const char c = Utf8[i];
        if (c == '"' || c == '\\') {
            Out += '\\';
            Out += c;
            ++i;
            continue;
        }
        const int length = ControlLength(Utf8, i);
        if (length == 0) {
            Out += c;
            ++i;
            continue;
        }
        // The code point: the byte itself, or the one its UTF-8 bytes encode.
        const auto byte = [&](int k) { return static_cast<unsigned char>(Utf8[i + k]); };
        const int code =
            length == 1   ? byte(0)
            : length == 2 ? ((byte(0) & 0x1F) << 6) | (byte(1) & 0x3F)
                          : ((byte(0) & 0x0F) << 12) | ((byte(1) & 0x3F) << 6) | (byte(2) & 0x3F);
        Out += "\\u";
        for (int shift = 12; shift >= 0; shift -= 4)
            Out += HexDigits[(code >> shift) & 15];
        i += length;
    }
}
