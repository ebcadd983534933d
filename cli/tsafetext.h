#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

// Text from an archive made safe for a terminal or a pipe. Control
// characters (C0, DEL and C1) are escaped as GNU tar escapes them: \t \n \r
// \a \b \f \v by name, the others as the octal of their UTF-8 bytes (ESC is
// \033, U+009B is \302\233). So are the bidirectional controls (U+202A-
// U+202E, U+2066-U+2069) and the line and paragraph separators (U+2028,
// U+2029): they would make a name show as another (U+202E turns
// "txt.exe" round). A backslash stays as it is: entry names use it to
// separate folders.
class TSafeText
{
public:
    // True when Utf8 holds a control character. Cheap: a name without one
    // goes out as it is, with no copy.
    static bool HasControl(QByteArrayView Utf8);
    // Appends Utf8 to Out, its control characters escaped.
    static void AppendEscaped(QByteArrayView Utf8, QByteArray &Out);
    // Text as UTF-8, its control characters escaped.
    static QByteArray Escaped(const QString &Text);

    // Appends Utf8 to Out as the inside of a JSON string: quote, backslash
    // and the characters escaped above escaped, as \uXXXX for the latter.
    static void AppendJson(QByteArrayView Utf8, QByteArray &Out);

    // The length in bytes of the character to escape at Utf8[Index], 0 when
    // there is none: one byte for C0 and DEL, two for C1 (0xC2 0x80-0x9F),
    // three for the bidirectional controls and separators (0xE2 ...).
    static int ControlLength(QByteArrayView Utf8, qsizetype Index);
};
