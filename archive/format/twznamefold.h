#pragma once

#include <QByteArrayView>
#include <QString>
#include <QStringView>

#include <string>

// The one case folding of entry names: every comparison of names (the
// lookup's hash, cmbtool's patterns and --exclude, the window's filter and
// name order) folds through it. Each character is case folded as Qt folds
// it (simple folding: width and kana differences stay); the keys used for
// matching and ordering also take "/" as "\". Names are read from the
// stored UTF-8, a broken sequence as U+FFFD, never past the end.
class TwzNameFold
{
public:
    // The character case folded.
    static char32_t Fold(char32_t C);
    // The character as a matching key: folded, "/" as "\".
    static char32_t KeyOf(char32_t C);
    // A byte of UTF-8 as a key: ASCII folded, other bytes as they are.
    static char KeyOfByte(unsigned char Byte);

    // The code point at Text[Pos], moving Pos past it.
    static char32_t NextCodePoint(const unsigned char *Text, qsizetype Size, qsizetype &Pos);

    // A folded character that a name holds, folded, exactly where its
    // stored bytes (each made KeyOfByte) hold it: ASCII that no other
    // character folds into, and characters that only themselves fold into
    // (kana, kanji). "?" is not: it stands for a character, not a byte.
    static bool ComparesAsStored(char32_t Folded);

    // The key of a whole name as text: as many UTF-16 units as the name.
    static QString Key(QStringView Name);
    // The same into Key, reusing its memory: one buffer for many names.
    static void KeyInto(QStringView Name, QString &Key);

    // Appends the key that orders names as they compare: the key in UTF-16
    // code units, each as two bytes, high byte first, so that a plain byte
    // comparison of two keys orders them.
    static void AppendSortKey(QByteArrayView NameUtf8, std::string &Key);
};
