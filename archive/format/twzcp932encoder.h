#pragma once

#include <QByteArray>
#include <QStringView>

// Text to CP932 bytes, the way back of TwzCp932Table and built from it, so
// that whatever is encoded decodes to the same text. Where CP932 has two
// forms of one character (the NEC and IBM rows), the one Windows writes is
// taken: JIS X 0208 first, then NEC row 13, then the IBM extension.
class TwzCp932Encoder
{
public:
    static const TwzCp932Encoder &Instance();

    // Appends the bytes of Text to Bytes. False, with Bytes as it was, when
    // a character has no CP932 form.
    bool Encode(QStringView Text, QByteArray &Bytes) const;
    // The first character without a CP932 form, or -1.
    qsizetype FirstUnencodable(QStringView Text) const;

private:
    TwzCp932Encoder();

    // UTF-16 unit -> one byte (0x00xx) or a lead and trail byte; 0: none.
    quint16 FCodes[0x10000] = {};
};
