#include "tsafetext.h"

namespace {

// 1 for the bytes that are a control character or may begin one (0xC2
// leads the C1 range): one table load per byte on the fast path.
constexpr auto MayBeControl = [] {
    struct TTable
    {
        bool Byte[256] = {};
    } table;
    for (int c = 0; c < 0x20; ++c)
        table.Byte[c] = true;
    table.Byte[0x7F] = true;
    table.Byte[0xC2] = true;
    return table;
}();

const char HexDigits[] = "0123456789abcdef";

} // namespace

int TSafeText::ControlLength(QByteArrayView Utf8, qsizetype Index)
{
    const auto c = static_cast<unsigned char>(Utf8[Index]);
    if (!MayBeControl.Byte[c])
        return 0;
    if (c != 0xC2)
        return 1;
    if (Index + 1 >= Utf8.size())
        return 0;
    const auto next = static_cast<unsigned char>(Utf8[Index + 1]);
    return next >= 0x80 && next <= 0x9F ? 2 : 0;
}

bool TSafeText::HasControl(QByteArrayView Utf8)
{
    const auto *bytes = reinterpret_cast<const unsigned char *>(Utf8.data());
    for (qsizetype i = 0; i < Utf8.size(); ++i) {
        if (MayBeControl.Byte[bytes[i]] && ControlLength(Utf8, i) > 0)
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
        // The code point: the byte itself, or the C1 one its two bytes encode.
        const int code =
            length == 1 ? static_cast<unsigned char>(c) : static_cast<unsigned char>(Utf8[i + 1]);
        Out += "\\u00";
        Out += HexDigits[code >> 4];
        Out += HexDigits[code & 15];
        i += length;
    }
}
