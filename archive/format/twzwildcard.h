#pragma once

#include <QByteArrayView>
#include <QString>
#include <QStringView>

#include <string>
#include <vector>

// A wildcard pattern over entry names, compared as the archive compares
// names: each character folded by TwzNameFold, "/" the same as "\". "*"
// matches any run of characters and "?" one character; the pattern matches
// the whole name. The window's filter is "*text*".
//
// Works on the UTF-8 the archive stores, folding into buffers it keeps
// between calls, so that testing a million names makes no string per name
// (Matches is therefore not const). Linear in the name for every pattern:
// each part between two "*" is taken where it first appears.
class TwzWildcard
{
public:
    // An empty pattern matches the empty name only.
    explicit TwzWildcard(const QString &Pattern = QString());
    // Names that contain Text; an empty text lets every name pass.
    static TwzWildcard Containing(const QString &Text);

    // True for a pattern that every name matches ("", "*", "**").
    bool MatchesAll() const { return FAll; }
    // The pattern holds "*" or "?".
    bool HasWildcards() const { return FWildcards; }

    bool Matches(QByteArrayView NameUtf8);
    bool Matches(QStringView Name);

    // A part of the pattern between two "*", folded; Any: it holds a "?".
    template <typename TChar> struct TPart
    {
        std::basic_string<TChar> Text;
        bool Any = false;
    };

private:
    enum class TWay {
        Raw,   // every character of the pattern is found in the stored
               // bytes, ASCII folded, where the folded name holds it
        Ascii, // the pattern is ASCII: a name folds to a byte per
               // character, and one that folds out of ASCII matches only
               // "?" and "*"
        Wide,  // a name folds to a unit per character
    };

    bool FAll = false;
    bool FWildcards = false;
    // The first part must stand at the start, the last at the end.
    bool FAnchorStart = true;
    bool FAnchorEnd = true;
    TWay FWay = TWay::Raw;
    std::vector<TPart<char>> FByteParts; // Raw: UTF-8; Ascii: bytes
    std::vector<TPart<char32_t>> FWideParts;
    std::string FAsciiName; // the folded name, reused
    std::u32string FWideName;
    QByteArray FUtf8; // a name given as text, reused
};
