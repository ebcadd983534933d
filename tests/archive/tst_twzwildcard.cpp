// Names compare through one folding and one wildcard matcher, on the UTF-8
// the archive stores, without making strings: the window's filter
// ("*text*"), cmbtool's patterns and its --exclude.
#include "twznamefold.h"
#include "twzwildcard.h"

#include <QTest>

using namespace Qt::StringLiterals;

namespace {

// The byte sort key, built straight from the UTF-8 that the archive stores; the tests compare it
// with the key made from the folded UTF-16 text.
std::string SortKey(const QString &Name)
{
    std::string key;
    TwzNameFold::AppendSortKey(Name.toUtf8(), key);
    return key;
}

// The key as UTF-16 units, two bytes each, high byte first.
std::string TextSortKey(const QString &Name)
{
    std::string key;
    for (const QChar c : TwzNameFold::Key(Name)) {
        // High byte first, so that std::string's comparison of bytes as unsigned values orders
        // keys the way their UTF-16 units compare.
        key += char(c.unicode() >> 8);
        key += char(c.unicode() & 0xFF);
    }
    return key;
}

int Sign(int Value)
{
    // Reduces a comparison to -1, 0 or 1, so that results of different size can be compared:
    // Sign(-7) is -1.
    return (Value > 0) - (Value < 0);
}

} // namespace

class TestTwzWildcard : public QObject
{
    Q_OBJECT

private slots:
    // The list's filter: names that contain the text.
    void Matches_data()
    {
        QTest::addColumn<QString>("Text");
        QTest::addColumn<QString>("Name");
        QTest::addColumn<bool>("Expected");
        QTest::newRow("empty text") << QString() << u"a.txt"_s << true;
        QTest::newRow("part, case ignored") << u"README"_s << u"docs\\Readme.txt"_s << true;
        QTest::newRow("not there") << u"zip"_s << u"docs\\Readme.txt"_s << false;
        QTest::newRow("longer than the name") << u"readme.txt!"_s << u"readme.txt"_s << false;
        QTest::newRow("slash finds backslash") << u"docs/r"_s << u"docs\\readme"_s << true;
        QTest::newRow("backslash finds slash") << u"docs\\r"_s << u"docs/readme"_s << true;
        QTest::newRow("star") << u"*.png"_s << u"img\\a.PNG"_s << true;
        QTest::newRow("star, nothing after") << u"a*z"_s << u"abc"_s << false;
        QTest::newRow("star backtracks") << u"a*b*c"_s << u"xaxbxbxcx"_s << true;
        QTest::newRow("question mark") << u"a?c"_s << u"xabcx"_s << true;
        QTest::newRow("question mark needs a character") << u"abc?"_s << u"abc"_s << false;
        // A character outside ASCII is one character for "?", in both paths.
        QTest::newRow("? takes a kanji") << u"a?c"_s << u"a画c"_s << true;
        QTest::newRow("? takes one kanji only") << u"a?c"_s << u"a画像c"_s << false;
        QTest::newRow("? takes a character beyond 16 bits") << u"a?c"_s << u"a😀c"_s << true;
        QTest::newRow("? beyond 16 bits, text not ASCII") << u"画?c"_s << u"画😀c"_s << true;
        QTest::newRow("star over kanji") << u"a*c"_s << u"a画像c"_s << true;
        // Characters outside ASCII that fold into it.
        QTest::newRow("Kelvin sign found by k") << u"k.txt"_s << u"\u212A.txt"_s << true;
        QTest::newRow("long s found by S") << u"S"_s << u"\u017F"_s << true;
        QTest::newRow("long s, wildcard") << u"?s?"_s << u"a\u017Fb"_s << true;
        QTest::newRow("Kelvin sign in the text") << u"\u212A"_s << u"K"_s << true;
        QTest::newRow("full width folded") << u"Ａ.TXT"_s << u"ａ.txt"_s << true;
        QTest::newRow("full width is not ASCII") << u"a.txt"_s << u"ａ.txt"_s << false;
        QTest::newRow("Greek final sigma") << u"Σ"_s << u"ς"_s << true;
        QTest::newRow("Cyrillic") << u"ДОК"_s << u"документ"_s << true;
        QTest::newRow("sharp s is not ss") << u"ss"_s << u"straße"_s << false;
        QTest::newRow("Japanese") << u"画像"_s << u"素材\\画像\\a.png"_s << true;
        QTest::newRow("Japanese, not there") << u"画像"_s << u"素材\\動画\\a.png"_s << false;
        QTest::newRow("Japanese and wildcard") << u"素材*a.PNG"_s << u"素材\\画像\\A.png"_s << true;
        QTest::newRow("ASCII text, Japanese name")
            << u"file1"_s << u"フォルダ\\FILE12.dat"_s << true;
        QTest::newRow("only stars") << u"**"_s << u"a"_s << true;
        QTest::newRow("parts in order") << u"b*a"_s << u"a.b"_s << false;
        QTest::newRow("a place is not taken twice") << u"画*画"_s << u"x画"_s << false;
        QTest::newRow("parts, double star") << u"a**b?d"_s << u"xaxbcdx"_s << true;
        QTest::newRow("? over a part's first place") << u"?.b*b"_s << u"aa.b"_s << false;
        QTest::newRow("full width small f from capital") << u"ｆ"_s << u"Ｆ.txt"_s << true;
        QTest::newRow("as stored, case and slash folded") << u"Dir/A"_s << u"x\\dIR\\a"_s << true;
        QTest::newRow("as stored, kanji and a capital") << u"画A"_s << u"画a"_s << true;
        QTest::newRow("as stored, part at the very end") << u"画.png"_s << u"画.PNG"_s << true;
        QTest::newRow("kanji and digits as stored") << u"画12"_s << u"画12.png"_s << true;
        QTest::newRow("kana, not a part of another character") << u"ア"_s << u"アイ"_s << true;
        QTest::newRow("kanji parts in order") << u"像*画"_s << u"画像"_s << false;
        QTest::newRow("backslash text finds slash") << u"画\\1"_s << u"画/1"_s << true;
        QTest::newRow("deseret capital and small") << u"𐐀"_s << u"x𐐨y"_s << true;
    }
    void Matches()
    {
        QFETCH(QString, Text);
        QFETCH(QString, Name);
        QFETCH(bool, Expected);
        // Containing finds the text anywhere in the name, unlike the plain constructor used by
        // WholeName, which must match the whole name.
        TwzWildcard filter = TwzWildcard::Containing(Text);
        // The same name is matched from its UTF-8 bytes and from UTF-16, and both paths must give
        // the expected result.
        QCOMPARE(filter.Matches(QByteArrayView(Name.toUtf8())), Expected);
        QCOMPARE(filter.Matches(QStringView(Name)), Expected);
        // The buffers kept between calls leave nothing behind.
        filter.Matches(QByteArrayView(QByteArray(300, 'q')));
        // A 300-byte name matched in between must not change the result for the same name.
        QCOMPARE(filter.Matches(QByteArrayView(Name.toUtf8())), Expected);
    }

    // The fast folding (ASCII, caseless blocks, stored bytes) is Qt's
    // folding of each character, and the three ways of matching agree on it.
    void EveryCharacterFoldsAsQtFolds()
    {
        // anyOne matches "x", any one character and "y"; letterK matches only when that character
        // folds to k.
        TwzWildcard anyOne(u"*x?y*"_s);
        TwzWildcard letterK(u"*xky*"_s);
        int wrong = 0;
        // Every character of the planes that have cases; a sample of the rest.
        for (char32_t c = 1; c <= 0x10FFFF && wrong < 5; c += c < 0x20000 ? 1 : 0x101) {
            // Surrogate code points are no characters on their own and are not tried.
            if (c >= 0xD800 && c <= 0xDFFF)
                continue;
            // Not fromUcs4, which takes U+FEFF for a byte order mark.
            QString character;
            if (QChar::requiresSurrogates(c))
                character = QString(QChar(QChar::highSurrogate(c))) + QChar(QChar::lowSurrogate(c));
            else
                character = QChar(char16_t(c));
            const QString name = u"x"_s + character + u"y"_s;
            const QByteArray utf8 = name.toUtf8();
            // A slash is expected to fold to a backslash, as in the "slash finds backslash" row;
            // every other character folds as Qt folds it.
            const char32_t folded = c == '/' ? U'\\' : QChar::toCaseFolded(c);
            const QString foldedText = TwzNameFold::Key(character);
            // In the same plane too: a key is as long as its name, which
            // the key is written by and the name matcher looks up by.
            const bool same = TwzNameFold::KeyOf(c) == folded &&
                              QChar::requiresSurrogates(folded) == QChar::requiresSurrogates(c) &&
                              foldedText == (QChar::requiresSurrogates(folded)
                                                 ? QString::fromUcs4(&folded, 1)
                                                 : QString(QChar(char16_t(folded)))) &&
                              SortKey(name) == TextSortKey(name) &&
                              anyOne.Matches(QByteArrayView(utf8)) &&
                              letterK.Matches(QByteArrayView(utf8)) == (folded == U'k') &&
                              TwzWildcard::Containing(foldedText).Matches(QByteArrayView(utf8));
            if (!same) {
                qWarning("U+%04X folds differently", unsigned(c));
                ++wrong;
            }
        }
        QCOMPARE(wrong, 0);
    }

    // A pattern matches the whole name: cmbtool's NAME and --exclude.
    void WholeName_data()
    {
        QTest::addColumn<QString>("Pattern");
        QTest::addColumn<QString>("Name");
        QTest::addColumn<bool>("Expected");
        QTest::newRow("literal, case folded")
            << u"Docs/ReadMe.TXT"_s << u"docs\\readme.txt"_s << true;
        QTest::newRow("literal is not a part") << u"readme"_s << u"readme.txt"_s << false;
        // An empty pattern matches only an empty name.
        QTest::newRow("empty matches empty") << QString() << QString() << true;
        QTest::newRow("empty is not a name") << QString() << u"a"_s << false;
        QTest::newRow("star alone") << u"*"_s << u"any\\thing"_s << true;
        QTest::newRow("star at the end") << u"img\\*"_s << u"IMG/a.png"_s << true;
        QTest::newRow("star at the start") << u"*.png"_s << u"a.PNG"_s << true;
        QTest::newRow("star at the start, more after") << u"*.png"_s << u"a.png.bak"_s << false;
        QTest::newRow("start anchored") << u"a*"_s << u"ba"_s << false;
        QTest::newRow("end part repeats") << u"*ab"_s << u"abab"_s << true;
        // The leading "ab" and the trailing "ba" would both need the middle b of "aba", so this is
        // no match.
        QTest::newRow("ends may not overlap") << u"ab*ba"_s << u"aba"_s << false;
        // Both a's of "a*a" need a character of their own, so one "a" is too short.
        QTest::newRow("a*a is two") << u"a*a"_s << u"a"_s << false;
        QTest::newRow("middle parts in order") << u"a*b*c"_s << u"axcxbxc"_s << true;
        QTest::newRow("? one character") << u"?.txt"_s << u"画.txt"_s << true;
        QTest::newRow("? not two") << u"?.txt"_s << u"画像.txt"_s << false;
        QTest::newRow("? beyond 16 bits") << u"x?"_s << u"x😀"_s << true;
        QTest::newRow("? needs one") << u"abc?"_s << u"abc"_s << false;
        QTest::newRow("kanji, case of the rest") << u"素材\\*.PNG"_s << u"素材/画像.png"_s << true;
        QTest::newRow("full width stays") << u"a*"_s << u"ａb"_s << false;
        QTest::newRow("Kelvin sign") << u"k*"_s << u"\u212Ax"_s << true;
    }
    void WholeName()
    {
        QFETCH(QString, Pattern);
        QFETCH(QString, Name);
        QFETCH(bool, Expected);
        // Built from the whole pattern, which is anchored at both ends, so "readme" does not match
        // "readme.txt".
        TwzWildcard pattern(Pattern);
        QCOMPARE(pattern.Matches(QByteArrayView(Name.toUtf8())), Expected);
        QCOMPARE(pattern.Matches(QStringView(Name)), Expected);
    }

    void SortKeysOrderAsTheArchive_data()
    {
        QTest::addColumn<QString>("A");
        QTest::addColumn<QString>("B");
        QTest::newRow("case ignored") << u"ABC"_s << u"abd"_s;
        QTest::newRow("equal when folded") << u"Docs/A"_s << u"docs\\a"_s;
        QTest::newRow("prefix first") << u"abc"_s << u"abcd"_s;
        QTest::newRow("kana after ASCII") << u"あ"_s << u"z"_s;
        // UTF-16 order, as the archive compares: a character beyond 16 bits
        // comes before the last block of the basic plane.
        QTest::newRow("beyond 16 bits before full width") << u"😀"_s << u"ａ"_s;
        QTest::newRow("Kelvin sign is k") << u"\u212A1"_s << u"k2"_s;
    }
    void SortKeysOrderAsTheArchive()
    {
        QFETCH(QString, A);
        QFETCH(QString, B);
        // The reference order is a case-sensitive comparison of the two folded keys, that is, of
        // their UTF-16 units.
        const int archive =
            Sign(TwzNameFold::Key(A).compare(TwzNameFold::Key(B), Qt::CaseSensitive));
        QCOMPARE(Sign(SortKey(A).compare(SortKey(B))), archive);
        // Swapping the arguments must flip the sign, and leave 0 as it is.
        QCOMPARE(Sign(SortKey(B).compare(SortKey(A))), -archive);
        // Keys go one after another into one buffer.
        std::string both;
        TwzNameFold::AppendSortKey(A.toUtf8(), both);
        TwzNameFold::AppendSortKey(B.toUtf8(), both);
        // AppendSortKey adds to the buffer without clearing it, so two keys in a row equal the two
        // keys joined.
        QCOMPARE(both, SortKey(A) + SortKey(B));
    }

    // Bytes that are not UTF-8 read as one replacement character each and
    // never past the end.
    void BrokenUtf8StaysInside_data()
    {
        QTest::addColumn<QByteArray>("Name");
        QTest::newRow("cut-off lead byte") << QByteArray("ab\xE3\x81");
        QTest::newRow("lone continuation") << QByteArray("a\x80z");
        QTest::newRow("lead at the end") << QByteArray("abc\xF0");
    }
    void BrokenUtf8StaysInside()
    {
        QFETCH(QByteArray, Name);
        const QByteArrayView cut(Name);
        // Every row starts with "a", so "a" is found; the broken bytes never decode into a kanji.
        QVERIFY(TwzWildcard::Containing(u"a"_s).Matches(cut));
        QVERIFY(!TwzWildcard::Containing(u"画"_s).Matches(cut));
        // "a*?" needs one character after the "a", which the replacement character for a broken
        // byte supplies, both inside the name and for the whole name.
        QVERIFY(TwzWildcard::Containing(u"a*?"_s).Matches(cut));
        QVERIFY(TwzWildcard(u"a*?"_s).Matches(cut));
        std::string key;
        TwzNameFold::AppendSortKey(cut, key);
        // At most two key bytes per name byte: "a\x80z" has 3 bytes, so its key may have at most
        // 6.
        QVERIFY(key.size() <= size_t(2 * Name.size()));
    }
};

QTEST_GUILESS_MAIN(TestTwzWildcard)
#include "tst_twzwildcard.moc"
