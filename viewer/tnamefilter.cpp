#include "tnamefilter.h"

#include <QChar>
#include <QList>

#include <string_view>

namespace {

// ASCII as the archive folds it: capitals to small letters, "/" to "\".
struct TAsciiFold
{
    char Table[128] = {};
    constexpr TAsciiFold()
    {
        for (int C = 0; C < 128; ++C)
            Table[C] = C >= 'A' && C <= 'Z' ? char(C - 'A' + 'a') : C == '/' ? '\\' : char(C);
    }
};
constexpr TAsciiFold AsciiFold;

// A character of a name that folds to none in ASCII: "?" and "*" take it,
// no character of an ASCII text equals it.
constexpr char OtherChar = char(0x80);

// The code point at Text[Pos], moving Pos past it. A broken sequence reads
// as U+FFFD and never runs past the end.
char32_t NextCodePoint(const uchar *Text, qsizetype Size, qsizetype &Pos)
{
    const uchar Lead = Text[Pos++];
    if (Lead < 0x80)
        return Lead;
    int More = 0;
    char32_t C = 0;
    if (Lead >= 0xF0) {
        More = 3;
        C = Lead & 0x07;
    } else if (Lead >= 0xE0) {
        More = 2;
        C = Lead & 0x0F;
    } else if (Lead >= 0xC0) {
        More = 1;
        C = Lead & 0x1F;
    } else {
        return 0xFFFD;
    }
    for (; More > 0; --More) {
        if (Pos >= Size || (Text[Pos] & 0xC0) != 0x80)
            return 0xFFFD;
        C = (C << 6) | (Text[Pos++] & 0x3F);
    }
    return C;
}

// Which blocks of 128 characters of the basic plane folding leaves alone:
// kana and kanji, most of a Japanese name, then need no look-up.
struct TCaselessBlocks
{
    bool Caseless[0x10000 / 128] = {};
    TCaselessBlocks()
    {
        for (char32_t Block = 0; Block < 0x10000 / 128; ++Block) {
            bool Same = true;
            for (char32_t C = Block * 128; C < (Block + 1) * 128 && Same; ++C)
                Same = QChar::toCaseFolded(C) == C;
            Caseless[Block] = Same;
        }
    }
};
const TCaselessBlocks CaselessBlocks;

char32_t Fold(char32_t C)
{
    if (C < 0x80)
        return char32_t(AsciiFold.Table[C]);
    if (C < 0x10000 && CaselessBlocks.Caseless[C >> 7])
        return C;
    return QChar::toCaseFolded(C);
}

// Whole-name match, one unit per character: "*" any run, "?" one character.
// Backtracks only to the last "*": linear for the usual patterns.
template <typename TChar>
bool WildcardMatch(std::basic_string_view<TChar> Pattern, std::basic_string_view<TChar> Name)
{
    constexpr size_t None = std::basic_string_view<TChar>::npos;
    size_t P = 0, N = 0, StarP = None, StarN = 0;
    while (N < Name.size()) {
        if (P < Pattern.size() && Pattern[P] == TChar('*')) {
            StarP = P++;
            StarN = N;
        } else if (P < Pattern.size() && (Pattern[P] == TChar('?') || Pattern[P] == Name[N])) {
            ++P;
            ++N;
        } else if (StarP != None) {
            P = StarP + 1;
            N = ++StarN;
        } else {
            return false;
        }
    }
    while (P < Pattern.size() && Pattern[P] == TChar('*'))
        ++P;
    return P == Pattern.size();
}

template <typename TChar>
bool Contains(std::basic_string_view<TChar> Name, std::basic_string_view<TChar> Text, bool Wildcard)
{
    // A text with wildcards was given its "*" at both ends.
    return Wildcard ? WildcardMatch(Text, Name) : Name.find(Text) != Name.npos;
}

} // namespace

TNameFilter::TNameFilter(const QString &Text) : FEmpty(Text.isEmpty())
{
    std::u32string Folded;
    for (const char32_t C : Text.toUcs4()) {
        const char32_t F = Fold(C);
        FAscii = FAscii && F < 0x80;
        FWildcard = FWildcard || F == U'*' || F == U'?';
        Folded += F;
    }
    if (FWildcard)
        Folded = U'*' + Folded + U'*';
    if (FAscii)
        FAsciiText.assign(Folded.begin(), Folded.end());
    else
        FWideText = std::move(Folded);
}

bool TNameFilter::Matches(QByteArrayView NameUtf8)
{
    if (FEmpty)
        return true;
    const auto *Text = reinterpret_cast<const uchar *>(NameUtf8.data());
    const qsizetype Size = NameUtf8.size();
    qsizetype Pos = 0;
    if (FAscii) {
        if (FAsciiName.size() < size_t(Size))
            FAsciiName.resize(size_t(Size));
        char *Out = FAsciiName.data();
        while (Pos < Size) {
            if (Text[Pos] < 0x80) {
                *Out++ = AsciiFold.Table[Text[Pos++]];
            } else {
                const char32_t F = Fold(NextCodePoint(Text, Size, Pos));
                *Out++ = F < 0x80 ? char(F) : OtherChar;
            }
        }
        return Contains(std::string_view(FAsciiName.data(), size_t(Out - FAsciiName.data())),
                        std::string_view(FAsciiText), FWildcard);
    }
    if (FWideName.size() < size_t(Size))
        FWideName.resize(size_t(Size));
    char32_t *Out = FWideName.data();
    while (Pos < Size)
        *Out++ = Fold(NextCodePoint(Text, Size, Pos));
    return Contains(std::u32string_view(FWideName.data(), size_t(Out - FWideName.data())),
                    std::u32string_view(FWideText), FWildcard);
}

bool TNameFilter::Matches(const QString &Name)
{
    const QByteArray Utf8 = Name.toUtf8();
    return Matches(QByteArrayView(Utf8));
}

void TNameFilter::AppendSortKey(QByteArrayView NameUtf8, std::string &Key)
{
    const auto *Text = reinterpret_cast<const uchar *>(NameUtf8.data());
    const qsizetype Size = NameUtf8.size();
    // A name has no more UTF-16 units than UTF-8 bytes.
    const size_t Start = Key.size();
    Key.resize(Start + 2 * size_t(Size));
    char *Out = Key.data() + Start;
    const auto Put = [&Out](char32_t Unit) {
        *Out++ = char(Unit >> 8);
        *Out++ = char(Unit & 0xFF);
    };
    for (qsizetype Pos = 0; Pos < Size;) {
        const char32_t F = Fold(NextCodePoint(Text, Size, Pos));
        if (F < 0x10000) {
            Put(F);
        } else {
            Put(0xD800 + ((F - 0x10000) >> 10));
            Put(0xDC00 + ((F - 0x10000) & 0x3FF));
        }
    }
    Key.resize(size_t(Out - Key.data()));
}
