/*
 * Builds a reverse map from UTF-16 units to CP932 codes by decoding every single byte, then every
 * lead and trail pair, through TwzCp932Table, and keeping the first code that comes back as
 * exactly one character. Encode and FirstUnencodable then look up each unit in FCodes, where 0
 * means no form and U+0000 is treated as byte 0.
 */
#include "twzcp932encoder.h"

#include "twzcp932table.h"

#include <QList>
#include <QString>

const TwzCp932Encoder &TwzCp932Encoder::Instance()
{
    // A function-local static: the 255 single bytes and 60 × 189 pairs are decoded once, on first
    // use.
    static const TwzCp932Encoder encoder;
    return encoder;
}

TwzCp932Encoder::TwzCp932Encoder()
{
    const TwzCp932Table &table = TwzCp932Table::Instance();
    QString text;
    // The first form found wins, so the order of the lead bytes decides
    // between duplicates.
    auto take = [&](QByteArrayView Bytes, quint16 Code) {
        // A false Decode, a result that is not exactly one unit, or U+FFFD leaves the code out.
        // The zero check keeps the first code found.
        if (table.Decode(Bytes, text) && text.size() == 1 && text[0].unicode() != 0xFFFD &&
            FCodes[text[0].unicode()] == 0)
            FCodes[text[0].unicode()] = Code;
    };
    // Single bytes go first, so a character with a one-byte form never takes a pair. Byte 0 is
    // skipped because code 0 means none.
    for (int b = 1; b < 256; ++b) {
        const char c = static_cast<char>(b);
        take(QByteArrayView(&c, 1), static_cast<quint16>(b));
    }
    QList<int> leads;
    for (int b = 0x81; b <= 0x9F; ++b)
        leads << b;
    for (int b = 0xE0; b <= 0xEC; ++b)
        leads << b;
    for (int b = 0xEF; b <= 0xFC; ++b)
        leads << b;
    // Placing 0xED and 0xEE after 0xEF to 0xFC lets a character found in both ranges keep its 0xFA
    // to 0xFC code.
    leads << 0xED << 0xEE; // NEC's copy of the IBM extension: last
    for (const int lead : std::as_const(leads)) {
        for (int trail = 0x40; trail <= 0xFC; ++trail) {
            const char pair[2] = {static_cast<char>(lead), static_cast<char>(trail)};
            // The lead goes in the high byte: lead 0x82 with trail 0xA0 gives 0x82A0.
            take(QByteArrayView(pair, 2), static_cast<quint16>(lead << 8 | trail));
        }
    }
}

qsizetype TwzCp932Encoder::FirstUnencodable(QStringView Text) const
{
    for (qsizetype i = 0; i < Text.size(); ++i) {
        const char16_t c = Text[i].unicode();
        // U+0000 always encodes, as byte 0, though FCodes[0] is 0.
        if (c != 0 && FCodes[c] == 0)
            return i;
    }
    return -1;
}

bool TwzCp932Encoder::Encode(QStringView Text, QByteArray &Bytes) const
{
    const qsizetype start = Bytes.size();
    // Room for two bytes per unit, the most one unit can need. Bytes is truncated to what was
    // written.
    Bytes.resize(start + Text.size() * 2);
    char *out = Bytes.data() + start;
    for (const QChar c : Text) {
        const quint16 code = c.unicode() == 0 ? 0 : FCodes[c.unicode()];
        if (c.unicode() != 0 && code == 0) {
            Bytes.truncate(start);
            return false;
        }
        // A code above 0xFF writes lead then trail, so 0x82A0 writes 0x82, 0xA0. A code of 0x41
        // writes one byte.
        if (code > 0xFF)
            *out++ = static_cast<char>(code >> 8);
        *out++ = static_cast<char>(code & 0xFF);
    }
    Bytes.truncate(out - Bytes.constData());
    return true;
}
