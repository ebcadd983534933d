/*
 * Fills lookup tables once from the windows-31j converter: one entry per single byte, a compact
 * index for the 60 lead bytes, and for each lead a row of 256 trail results, held both as UTF-16
 * and as packed UTF-8. Decode and ToUtf8 walk the bytes with the same rules. A byte below 0x80 is
 * copied as ASCII. A lead byte with a pairing trail consumes two bytes. Otherwise the lead alone
 * becomes FBrokenLead, or U+FFFD when it is the last byte, and the next byte is read on its own.
 * ToUtf8 also ORs the packed entries together, so the caller learns whether any character carried
 * Mark.
 */
#include "twzcp932table.h"

#include "twzutf8.h"

#include <QStringDecoder>
#include <QtEndian>

#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace {

constexpr char16_t Replacement = 0xFFFD;

bool IsLead(int Byte)
{
    // 0x81 to 0x9F is 31 bytes and 0xE0 to 0xFC is 29, giving the 60 rows of FPairs.
    return (Byte >= 0x81 && Byte <= 0x9F) || (Byte >= 0xE0 && Byte <= 0xFC);
}

// The single bytes with no character, as Windows decodes them.
char16_t WindowsUnassigned(int Byte)
{
    switch (Byte) {
    case 0x80:
        return 0x0080;
    case 0xA0:
        return 0xF8F0;
    case 0xFD:
        return 0xF8F1;
    case 0xFE:
        return 0xF8F2;
    case 0xFF:
        return 0xF8F3;
    }
    return 0;
}

} // namespace

const TwzCp932Table &TwzCp932Table::Instance()
{
    static const TwzCp932Table table;
    return table;
}

quint32 TwzCp932Table::PackUtf8(char16_t C)
{
    const TwzUtf8Char utf8 = TwzEncodeUtf8(C);
    const auto first = static_cast<unsigned char>(utf8.Bytes);
    // Marked means the first UTF-8 byte is an ASCII control, DEL, 0xC2 (U+0080 to U+00BF) or 0xE2
    // (U+2000 to U+2FFF). For U+0041 the result is count 1 with 0x41 above it: 0x4101. Mark (0x80)
    // never collides with a count of at most 3.
    const bool marked = first < 0x20 || first == 0x7F || first == 0xC2 || first == 0xE2;
    return quint32(utf8.Count) | (marked ? Mark : 0) | utf8.Bytes << 8;
}

TwzCp932Table::TwzCp932Table()
{
    // Stateless, so each decode call starts fresh and no byte carries over into the next probe.
    QStringDecoder decoder("windows-31j", QStringDecoder::Flag::Stateless);
    int leads = 0;
    for (int b = 0; b < 256; ++b) {
        const bool lead = IsLead(b);
        // Leads are numbered 0 to 59 in byte order. Every other byte gets -1.
        FLeadIndex[b] = lead ? static_cast<signed char>(leads++) : -1;
        if (lead)
            continue;
        char16_t c = static_cast<char16_t>(b);
        if (b >= 0x80) {
            c = WindowsUnassigned(b);
            if (!c) {
                const char byte = static_cast<char>(b);
                const QString text = decoder.decode(QByteArrayView(&byte, 1));
                c = text.size() == 1 ? text.at(0).unicode() : Replacement;
            }
        }
        FSingle[b] = c;
        FSingleUtf8[b] = PackUtf8(c);
    }
    // A pair the converter does not read as one character costs it the lead
    // byte alone; the trail byte is then read on its own.
    const QString broken = decoder.decode(QByteArrayView("\x81 ", 2));
    FBrokenLead = broken.size() == 2 ? broken.at(0).unicode() : Replacement;
    for (int b = 0; b < 256; ++b) {
        if (FLeadIndex[b] < 0)
            continue;
        for (int t = 0; t < 256; ++t) {
            const char pair[2] = {static_cast<char>(b), static_cast<char>(t)};
            const QString text = decoder.decode(QByteArrayView(pair, 2));
            // A pair that does not decode to exactly one unit is stored as 0 in both tables.
            // Decode and ToUtf8 then take their fallback path for it.
            const char16_t c = text.size() == 1 ? text.at(0).unicode() : 0;
            FPairs[FLeadIndex[b]][t] = c;
            FPairsUtf8[FLeadIndex[b]][t] = c ? PackUtf8(c) : 0;
        }
    }
}

bool TwzCp932Table::Decode(QByteArrayView Line, QString &Text) const
{
    const auto *p = reinterpret_cast<const unsigned char *>(Line.data());
    const auto *end = p + Line.size();
    // Each byte or pair yields one unit, so the output never exceeds the input's size and is
    // truncated afterwards.
    Text.resize(Line.size());
    char16_t *out = reinterpret_cast<char16_t *>(Text.data());
    char16_t *const begin = out;
    bool known = true;
    while (p < end) {
        const unsigned char b = *p;
        if (b < 0x80) {
            *out++ = b;
            ++p;
            continue;
        }
        const int lead = FLeadIndex[b];
        char16_t c;
        if (lead < 0) {
            c = FSingle[b];
            ++p;
        } else if (end - p >= 2 && (c = FPairs[lead][p[1]]) != 0) {
            p += 2;
        } else {
            c = end - p >= 2 ? FBrokenLead : Replacement;
            ++p;
            known = false;
        }
        *out++ = c;
    }
    Text.truncate(out - begin);
    return known;
}

char *TwzCp932Table::ToUtf8(QByteArrayView Line, char *Out, bool *Marked) const
{
    const auto *p = reinterpret_cast<const unsigned char *>(Line.data());
    const auto *end = p + Line.size();
    quint32 marks = 0;
    while (p < end) {
        // ASCII sixteen bytes at a time: all sixteen are stored, as many as
        // are ASCII count. Output never passes three bytes per input byte.
#if defined(__SSE2__)
        if (end - p >= 16) {
            // This 16-byte store stays in bounds: at least 16 input bytes remain, and at three
            // output bytes per input byte, at least 48 bytes of room are left.
            const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i *>(p));
            _mm_storeu_si128(reinterpret_cast<__m128i *>(Out), bytes);
            const unsigned high = static_cast<unsigned>(_mm_movemask_epi8(bytes));
            // The mask has a bit for each byte with its high bit set, so the count of trailing
            // zeros is the ASCII prefix. A mask of 0b100000 gives 5. The bytes stored beyond that
            // are overwritten later.
            const int ascii = high ? __builtin_ctz(high) : 16;
            p += ascii;
            Out += ascii;
            if (ascii == 16)
                continue;
        }
#endif
        while (end - p >= 8) {
            quint64 word;
            std::memcpy(&word, p, 8);
            if (word & 0x8080808080808080ULL)
                break;
            std::memcpy(Out, &word, 8);
            Out += 8;
            p += 8;
        }
        // A run of double-byte characters of three UTF-8 bytes each, the
        // common case: the loop does not wait for one table entry to know
        // where the next character goes.
        while (end - p >= 2) {
            const int lead = FLeadIndex[*p];
            if (lead < 0)
                break;
            const quint32 packed = FPairsUtf8[lead][p[1]];
            // Only an unmarked three-byte entry has a low byte of exactly 3. A marked one (0x83),
            // a shorter one, or 0 falls to the general path, which records marks.
            if ((packed & 0xFF) != 3) // a marked character too
                break;
            // Little-endian, so the first UTF-8 byte lands first. Four bytes are stored but Out
            // advances three, and the next character overwrites the spare byte.
            const quint32 bytes = qToLittleEndian(packed >> 8);
            std::memcpy(Out, &bytes, 4);
            Out += 3;
            p += 2;
        }
        if (p >= end)
            break;
        const unsigned char b = *p;
        if (b < 0x80) {
            *Out++ = static_cast<char>(b);
            ++p;
            continue;
        }
        const int lead = FLeadIndex[b];
        quint32 packed;
        if (lead < 0) {
            packed = FSingleUtf8[b];
            ++p;
        } else if (end - p >= 2 && (packed = FPairsUtf8[lead][p[1]]) != 0) {
            p += 2;
        } else {
            packed = PackUtf8(end - p >= 2 ? FBrokenLead : Replacement);
            ++p;
        }
        // Four bytes are always written, in one store; the length says how
        // many count.
        const quint32 bytes = qToLittleEndian(packed >> 8);
        std::memcpy(Out, &bytes, 4);
        // Mark - 1 is 0x7F, which strips Mark and leaves the byte count.
        Out += packed & (Mark - 1);
        marks |= packed;
    }
    if (Marked)
        *Marked = (marks & Mark) != 0;
    return Out;
}
