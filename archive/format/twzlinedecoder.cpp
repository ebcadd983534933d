#include "twzlinedecoder.h"

#include "twzcp932table.h"

#include <cstring>

#if defined(__x86_64__) && defined(__GNUC__)
#include <immintrin.h>
#endif

TwzLineDecoder::TwzLineDecoder(QByteArrayView Text, TwzEncoding Encoding)
    : TwzLineDecoder(Encoding != TwzEncoding::Auto ? Encoding
                     : IsValidUtf8(Text)           ? TwzEncoding::Utf8
                                                   : TwzEncoding::Cp932)
{
}

bool TwzLineDecoder::IsAscii(QByteArrayView Bytes)
{
    for (char c : Bytes) {
        if (static_cast<unsigned char>(c) >= 0x80)
            return false;
    }
    return true;
}

TwzLineDecoder::TwzLineDecoder(TwzEncoding Encoding)
    : FEncoding(Encoding == TwzEncoding::Cp932 ? Encoding : TwzEncoding::Utf8),
      // No BOM is recognised: an initial U+FEFF stays part of the line.
      FUtf8(QStringDecoder::Utf8,
            QStringDecoder::Flag::Stateless | QStringDecoder::Flag::ConvertInitialBom)
{
    if (FEncoding == TwzEncoding::Cp932)
        FCp932 = &TwzCp932Table::Instance();
}

QString TwzLineDecoder::Decode(QByteArrayView Line)
{
    QString text;
    DecodeInto(Line, text);
    return text;
}

void TwzLineDecoder::DecodeInto(QByteArrayView Line, QString &Text)
{
    if (FEncoding == TwzEncoding::Cp932) {
        // The table passes ASCII through itself.
        FCp932->Decode(Line, Text);
        return;
    }
    // Every byte gives at most one UTF-16 unit.
    Text.resize(Line.size());
    QChar *const begin = Text.data();
    if (IsAscii(Line)) {
        for (qsizetype i = 0; i < Line.size(); ++i)
            begin[i] = QLatin1Char(Line[i]);
        return;
    }
    Text.truncate(FUtf8.appendToBuffer(begin, Line) - begin);
}

namespace {

// Strict UTF-8, one character at a time, with ASCII skipped eight bytes at
// a time. Serves short texts and processors without AVX2.
bool IsValidUtf8Plain(const unsigned char *p, const unsigned char *end)
{
    while (p < end) {
        while (end - p >= 8) {
            quint64 word;
            std::memcpy(&word, p, 8);
            if (word & 0x8080808080808080ULL)
                break;
            p += 8;
        }
        if (p >= end)
            break;
        const unsigned char c = *p;
        if (c < 0x80) {
            ++p;
            continue;
        }
        int length;
        unsigned char low = 0x80, high = 0xBF; // allowed range of the second byte
        if (c >= 0xC2 && c <= 0xDF) {
            length = 2;
        } else if (c >= 0xE0 && c <= 0xEF) {
            length = 3;
            if (c == 0xE0)
                low = 0xA0;
            else if (c == 0xED)
                high = 0x9F;
        } else if (c >= 0xF0 && c <= 0xF4) {
            length = 4;
            if (c == 0xF0)
                low = 0x90;
            else if (c == 0xF4)
                high = 0x8F;
        } else {
            return false;
        }
        if (end - p < length)
            return false;
        if (p[1] < low || p[1] > high)
            return false;
        for (int i = 2; i < length; ++i) {
            if (p[i] < 0x80 || p[i] > 0xBF)
                return false;
        }
        p += length;
    }
    return true;
}

#if defined(__x86_64__) && defined(__GNUC__)

// The lookup method of Keiser and Lemire: every error in a pair of bytes is
// a bit set in all three of three small tables, indexed by the high and low
// half of the first byte and the high half of the second; the third and
// fourth bytes of long characters are checked by where the lead bytes are.
// 32 bytes take a dozen instructions, without a branch per character.
namespace Avx2 {

constexpr quint8 TooShort = 1 << 0;     // lead, then no continuation
constexpr quint8 TooLong = 1 << 1;      // ASCII, then continuation
constexpr quint8 Overlong3 = 1 << 2;    // E0, then 80..9F
constexpr quint8 TooLarge = 1 << 3;     // F4 and above, then 90..BF
constexpr quint8 Surrogate = 1 << 4;    // ED, then A0..BF
constexpr quint8 Overlong2 = 1 << 5;    // C0 or C1, then continuation
constexpr quint8 TooLarge1000 = 1 << 6; // F5 and above, then 80..8F
constexpr quint8 Overlong4 = 1 << 6;    // F0, then 80..8F
constexpr quint8 TwoConts = 1 << 7;     // continuation, then continuation
constexpr quint8 Carry = TooShort | TooLong | TwoConts;

#define CMB_AVX2 __attribute__((target("avx2")))

CMB_AVX2 inline __m256i Table(quint8 A0, quint8 A1, quint8 A2, quint8 A3, quint8 A4, quint8 A5,
                              quint8 A6, quint8 A7, quint8 A8, quint8 A9, quint8 A10, quint8 A11,
                              quint8 A12, quint8 A13, quint8 A14, quint8 A15)
{
    return _mm256_setr_epi8(A0, A1, A2, A3, A4, A5, A6, A7, A8, A9, A10, A11, A12, A13, A14, A15,
                            A0, A1, A2, A3, A4, A5, A6, A7, A8, A9, A10, A11, A12, A13, A14, A15);
}

// The bytes of Input moved N places later, the first N taken from the end
// of Previous.
template <int N> CMB_AVX2 inline __m256i Earlier(__m256i Input, __m256i Previous)
{
    return _mm256_alignr_epi8(Input, _mm256_permute2x128_si256(Previous, Input, 0x21), 16 - N);
}

CMB_AVX2 inline __m256i HighNibbles(__m256i Bytes)
{
    return _mm256_and_si256(_mm256_srli_epi16(Bytes, 4), _mm256_set1_epi8(0x0F));
}

CMB_AVX2 inline __m256i Errors(__m256i Input, __m256i Previous)
{
    const __m256i prev1 = Earlier<1>(Input, Previous);
    const __m256i byte1High = _mm256_shuffle_epi8(
        Table(TooLong, TooLong, TooLong, TooLong, TooLong, TooLong, TooLong, TooLong, TwoConts,
              TwoConts, TwoConts, TwoConts, TooShort | Overlong2, TooShort,
              TooShort | Overlong3 | Surrogate, TooShort | TooLarge | TooLarge1000 | Overlong4),
        HighNibbles(prev1));
    const __m256i byte1Low = _mm256_shuffle_epi8(
        Table(Carry | Overlong3 | Overlong2 | Overlong4, Carry | Overlong2, Carry, Carry,
              Carry | TooLarge, Carry | TooLarge | TooLarge1000, Carry | TooLarge | TooLarge1000,
              Carry | TooLarge | TooLarge1000, Carry | TooLarge | TooLarge1000,
              Carry | TooLarge | TooLarge1000, Carry | TooLarge | TooLarge1000,
              Carry | TooLarge | TooLarge1000, Carry | TooLarge | TooLarge1000,
              Carry | TooLarge | TooLarge1000 | Surrogate, Carry | TooLarge | TooLarge1000,
              Carry | TooLarge | TooLarge1000),
        _mm256_and_si256(prev1, _mm256_set1_epi8(0x0F)));
    const __m256i byte2High = _mm256_shuffle_epi8(
        Table(TooShort, TooShort, TooShort, TooShort, TooShort, TooShort, TooShort, TooShort,
              TooLong | Overlong2 | TwoConts | Overlong3 | TooLarge1000 | Overlong4,
              TooLong | Overlong2 | TwoConts | Overlong3 | TooLarge,
              TooLong | Overlong2 | TwoConts | Surrogate | TooLarge,
              TooLong | Overlong2 | TwoConts | Surrogate | TooLarge, TooShort, TooShort, TooShort,
              TooShort),
        HighNibbles(Input));
    const __m256i special = _mm256_and_si256(_mm256_and_si256(byte1High, byte1Low), byte2High);

    // A third byte must follow E0..FF two places back, a fourth F0..FF three
    // places back; such a byte is the only pair error "two continuations".
    const __m256i third =
        _mm256_subs_epu8(Earlier<2>(Input, Previous), _mm256_set1_epi8(char(0xE0 - 0x80)));
    const __m256i fourth =
        _mm256_subs_epu8(Earlier<3>(Input, Previous), _mm256_set1_epi8(char(0xF0 - 0x80)));
    const __m256i must =
        _mm256_and_si256(_mm256_or_si256(third, fourth), _mm256_set1_epi8(char(0x80)));
    return _mm256_xor_si256(must, special);
}

// Non-zero where the last bytes of Input start a character that needs more.
CMB_AVX2 inline __m256i Unfinished(__m256i Input)
{
    const __m256i most = _mm256_setr_epi8(
        char(0xFF), char(0xFF), char(0xFF), char(0xFF), char(0xFF), char(0xFF), char(0xFF),
        char(0xFF), char(0xFF), char(0xFF), char(0xFF), char(0xFF), char(0xFF), char(0xFF),
        char(0xFF), char(0xFF), char(0xFF), char(0xFF), char(0xFF), char(0xFF), char(0xFF),
        char(0xFF), char(0xFF), char(0xFF), char(0xFF), char(0xFF), char(0xFF), char(0xFF),
        char(0xFF), char(0xF0 - 1), char(0xE0 - 1), char(0xC0 - 1));
    return _mm256_subs_epu8(Input, most);
}

// Non-zero where Input holds a byte MayHoldControl looks for: a class bit
// set both in the table of its high half and in that of its low half. Two
// lookups, not a comparison per kind of byte: this runs on every block.
CMB_AVX2 inline __m256i Controls(__m256i Input)
{
    constexpr quint8 C0 = 1 << 0;   // 0x00..0x0F but LF and CR
    constexpr quint8 C0b = 1 << 1;  // 0x10..0x1F
    constexpr quint8 Del = 1 << 2;  // 0x7F
    constexpr quint8 Lead = 1 << 3; // 0xC2 and 0xE2
    const __m256i byHigh =
        _mm256_shuffle_epi8(Table(C0, C0b, 0, 0, 0, 0, 0, Del, 0, 0, 0, 0, Lead, 0, Lead, 0),
                            HighNibbles(Input));
    const __m256i byLow = _mm256_shuffle_epi8(
        Table(C0 | C0b, C0 | C0b, C0 | C0b | Lead, C0 | C0b, C0 | C0b, C0 | C0b, C0 | C0b,
              C0 | C0b, C0 | C0b, C0 | C0b, C0b, C0 | C0b, C0 | C0b, C0b, C0 | C0b,
              C0 | C0b | Del),
        _mm256_and_si256(Input, _mm256_set1_epi8(0x0F)));
    return _mm256_and_si256(byHigh, byLow);
}

template <bool Screen>
CMB_AVX2 bool IsValid(const unsigned char *p, const unsigned char *end, bool *Control)
{
    __m256i error = _mm256_setzero_si256();
    __m256i previous = _mm256_setzero_si256();
    __m256i unfinished = _mm256_setzero_si256();
    __m256i control = _mm256_setzero_si256();
    for (; end - p >= 32; p += 32) {
        const __m256i input = _mm256_loadu_si256(reinterpret_cast<const __m256i *>(p));
        if constexpr (Screen)
            control = _mm256_or_si256(control, Controls(input));
        if (_mm256_movemask_epi8(input) == 0) {
            // ASCII: only a character cut off by the block before is wrong.
            error = _mm256_or_si256(error, unfinished);
        } else {
            error = _mm256_or_si256(error, Errors(input, previous));
            unfinished = Unfinished(input);
        }
        previous = input;
        // Checked every block: invalid text is found early.
        if (!_mm256_testz_si256(error, error))
            return false;
    }
    // The rest, padded with ASCII, which also finishes nothing left open.
    alignas(32) unsigned char last[32];
    std::memset(last, ' ', sizeof last);
    std::memcpy(last, p, static_cast<size_t>(end - p));
    const __m256i input = _mm256_load_si256(reinterpret_cast<const __m256i *>(last));
    error = _mm256_or_si256(error, Errors(input, previous));
    error = _mm256_or_si256(error, Unfinished(input));
    if constexpr (Screen) {
        control = _mm256_or_si256(control, Controls(input));
        *Control = !_mm256_testz_si256(control, control);
    }
    return _mm256_testz_si256(error, error);
}

#undef CMB_AVX2

} // namespace Avx2

bool HasAvx2()
{
    static const bool has = __builtin_cpu_supports("avx2");
    return has;
}

#endif

} // namespace

// Strict UTF-8: no overlong forms, no surrogates, nothing above U+10FFFF.
// Kept over QByteArrayView::isValidUtf8(), which checks a whole index about
// five times slower and single names no faster (bench: cmb-utf8-validate).
bool TwzLineDecoder::IsValidUtf8(QByteArrayView Text)
{
    const auto *p = reinterpret_cast<const unsigned char *>(Text.data());
    const auto *end = p + Text.size();
#if defined(__x86_64__) && defined(__GNUC__)
    if (Text.size() >= 64 && HasAvx2())
        return Avx2::IsValid<false>(p, end, nullptr);
#endif
    return IsValidUtf8Plain(p, end);
}

bool TwzLineDecoder::IsValidUtf8(QByteArrayView Text, bool &Control)
{
    const auto *p = reinterpret_cast<const unsigned char *>(Text.data());
    const auto *end = p + Text.size();
#if defined(__x86_64__) && defined(__GNUC__)
    if (Text.size() >= 64 && HasAvx2())
        return Avx2::IsValid<true>(p, end, &Control);
#endif
    Control = MayHoldControl(Text);
    return IsValidUtf8Plain(p, end);
}

bool TwzLineDecoder::MayHoldControl(QByteArrayView Text)
{
    for (const char c : Text) {
        const auto b = static_cast<unsigned char>(c);
        if ((b < 0x20 && b != '\n' && b != '\r') || b == 0x7F || b == 0xC2 || b == 0xE2)
            return true;
    }
    return false;
}
