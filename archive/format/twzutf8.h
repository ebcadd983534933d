#pragma once

#include <QByteArrayView>
#include <QString>
#include <QtGlobal>

#include <string>

// UTF-8 bytes as text, every character kept. QString::fromUtf8 drops a
// leading byte-order mark, which in an entry or file name is a character
// of the name like any other.
inline QString TwzFromUtf8(QByteArrayView Bytes)
{
    if (Bytes.startsWith("\xEF\xBB\xBF"))
        return QChar(0xFEFF) + QString::fromUtf8(Bytes.sliced(3));
    return QString::fromUtf8(Bytes);
}

// One code point as UTF-8: its bytes in the low bytes of Bytes, the first
// lowest, and their number. The core's one encoder of single code points;
// text is encoded with QStringEncoder.
struct TwzUtf8Char
{
    quint32 Bytes;
    int Count;
};

constexpr TwzUtf8Char TwzEncodeUtf8(char32_t C)
{
    if (C < 0x80)
        return {quint32(C), 1};
    if (C < 0x800)
        return {quint32(0xC0 | C >> 6) | quint32(0x80 | (C & 0x3F)) << 8, 2};
    if (C < 0x10000)
        return {quint32(0xE0 | C >> 12) | quint32(0x80 | ((C >> 6) & 0x3F)) << 8 |
                    quint32(0x80 | (C & 0x3F)) << 16,
                3};
    return {quint32(0xF0 | C >> 18) | quint32(0x80 | ((C >> 12) & 0x3F)) << 8 |
                quint32(0x80 | ((C >> 6) & 0x3F)) << 16 | quint32(0x80 | (C & 0x3F)) << 24,
            4};
}

inline void TwzAppendUtf8(char32_t C, std::string &Out)
{
    const TwzUtf8Char utf8 = TwzEncodeUtf8(C);
    for (int i = 0; i < utf8.Count; ++i)
        Out += char(utf8.Bytes >> (8 * i));
}
