#pragma once

#include <QByteArrayView>
#include <QString>
#include <QStringDecoder>

// How the bytes of an index are turned into text.
enum class TwzEncoding {
    Auto,  // UTF-8 when the whole text is valid UTF-8, otherwise CP932
    Cp932, // Shift-JIS as written by Japanese Windows
    Utf8,
};

// Decodes index lines one at a time. Lines are split on bytes first, so a
// CP932 trail byte 0x5C never reaches a path split as "\".
class TwzLineDecoder
{
public:
    // Resolves Auto by looking at the whole text once.
    TwzLineDecoder(QByteArrayView Text, TwzEncoding Encoding);
    // For an encoding already resolved (not Auto).
    explicit TwzLineDecoder(TwzEncoding Encoding);

    QString Decode(QByteArrayView Line);
    // The same into Text, reusing its memory: no allocation per line when a
    // caller decodes many lines into one buffer.
    void DecodeInto(QByteArrayView Line, QString &Text);
    TwzEncoding Encoding() const { return FEncoding; }

    static bool IsAscii(QByteArrayView Text);
    static bool IsValidUtf8(QByteArrayView Text);
    // The same, also telling whether Text may hold a byte that a name needs
    // escaped for on a terminal (see MayHoldControl), in the same pass.
    static bool IsValidUtf8(QByteArrayView Text, bool &Control);
    // Whether Text holds a byte below 0x20 other than CR and LF, DEL, or
    // the lead byte of a C1 control (0xC2) or of the U+2000 block (0xE2),
    // where the bidirectional controls are.
    static bool MayHoldControl(QByteArrayView Text);

private:
    TwzEncoding FEncoding;
    QStringDecoder FUtf8;
    const class TwzCp932Table *FCp932 = nullptr; // set when decoding CP932
};
