#pragma once

#include <QByteArrayView>
#include <QString>

// CP932 decoding by table, to UTF-16 or straight to UTF-8 bytes. The system's
// converter costs a call per line, which dominates loading an index of a
// million names; the table is filled from that converter once, so both decode
// characters alike, with two exceptions where Windows is followed instead:
// bytes below 0x80 are ASCII (the converter's IBM table swaps 0x1A, 0x1C and
// 0x7F), and the single bytes that have no character (0x80, 0xA0, 0xFD to
// 0xFF) become U+0080, U+F8F0 and U+F8F1 to U+F8F3 rather than U+001A.
class TwzCp932Table
{
public:
    static const TwzCp932Table &Instance();

    // Unknown sequences decode as the converter decodes them; a lead byte
    // that ends the text becomes U+FFFD. The result is false when either
    // happened.
    bool Decode(QByteArrayView Line, QString &Text) const;

    // The same as UTF-8 into Out, which has room for MaxUtf8Size(Line.size())
    // bytes; returns the end of what was written. The byte after the end may
    // be overwritten.
    char *ToUtf8(QByteArrayView Line, char *Out) const { return ToUtf8(Line, Out, nullptr); }
    // The same, telling in Marked whether a character from 0x80 on came out
    // as UTF-8 led by 0xC2 or 0xE2, or as a control character (C1, and the
    // bidirectional controls, are among them).
    char *ToUtf8(QByteArrayView Line, char *Out, bool *Marked) const;
    static constexpr qsizetype MaxUtf8Size(qsizetype Bytes) { return Bytes * 3 + 1; }

private:
    TwzCp932Table();

    // A character as UTF-8: its length in the low byte, then up to 3 bytes.
    // The low byte has Mark added for the characters ToUtf8 tells of.
    static quint32 PackUtf8(char16_t C);
    static constexpr quint32 Mark = 0x80;

    char16_t FSingle[256] = {}; // 0: a lead byte
    quint32 FSingleUtf8[256] = {};
    signed char FLeadIndex[256] = {}; // -1: not a lead byte
    char16_t FPairs[60][256] = {};    // 0: the two bytes are not one character
    quint32 FPairsUtf8[60][256] = {};
    char16_t FBrokenLead = 0; // a lead byte whose trail does not pair with it
};
