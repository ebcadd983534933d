#pragma once

#include <QByteArrayView>
#include <QString>

#include <string>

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

private:
    bool FEmpty = true;
    // The folded text is ASCII: names fold to one byte per character, and
    // a character that does not fold into ASCII cannot match any of it.
    bool FAscii = true;
    bool FWildcard = false;
    std::string FAsciiText;   // folded; with "*" around it when FWildcard
    std::u32string FWideText; // the same when the text is not ASCII
    std::string FAsciiName;   // the folded name, reused
    std::u32string FWideName;
};
