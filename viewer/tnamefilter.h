#pragma once

#include <QByteArrayView>
#include <QString>

#include <string>
#include <vector>

// The list's filter and name order, compared as the archive compares names:
// each character case folded, "/" the same as "\". A name passes the filter
// when it contains the text, where "*" in the text matches any run of
// characters and "?" one character. Works on the UTF-8 the archive stores,
// folding into buffers it keeps between calls, so that testing a million
// names makes no string per name.
class TNameFilter
{
public:
    // An empty text lets everything pass.
    explicit TNameFilter(const QString &Text = QString());

    bool IsEmpty() const { return FEmpty; }

    // Not const: the folded name goes into a buffer kept for the next call.
    bool Matches(QByteArrayView NameUtf8);
    bool Matches(const QString &Name);

    // Appends the key that orders names as the archive compares them: the
    // folded name in UTF-16 code units, each as two bytes, high byte first,
    // so that a plain byte comparison of two keys orders them.
    static void AppendSortKey(QByteArrayView NameUtf8, std::string &Key);

    // A part of the text between two "*", folded; Any: it holds a "?".
    template <typename TChar> struct TPart
    {
        std::basic_string<TChar> Text;
        bool Any = false;
    };

private:
    enum class TWay {
        Raw,   // every character of the text is found in the stored bytes,
               // ASCII folded, where the folded name holds it
        Ascii, // the text is ASCII: a name folds to a byte per character,
               // and one that folds out of ASCII matches only "?" and "*"
        Wide,  // a name folds to a unit per character
    };

    bool FEmpty = true;
    TWay FWay = TWay::Raw;
    std::vector<TPart<char>> FByteParts; // Raw: UTF-8; Ascii: bytes
    std::vector<TPart<char32_t>> FWideParts;
    std::string FAsciiName; // the folded name, reused
    std::u32string FWideName;
};
