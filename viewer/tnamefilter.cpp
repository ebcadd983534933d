#include "tnamefilter.h"

#include <QChar>
#include <QList>

#include <bitset>
#include <string_view>

namespace {

// Bytes as the archive folds ASCII: capitals to small letters, "/" to "\".
// Bytes of other characters stay as they are.
struct TByteFold
{
    char Table[256] = {};
    constexpr TByteFold()
    {
        for (int C = 0; C < 256; ++C)
            Table[C] = C >= 'A' && C <= 'Z' ? char(C - 'A' + 'a') : C == '/' ? '\\' : char(C);
    }
};
constexpr TByteFold ByteFold;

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

// What folding does, looked up once: which blocks of 128 characters of the
// basic plane it leaves alone (kana and kanji, most of a Japanese name, then
// need no look-up), which characters some other character folds into ("a"
// from "A", "\" from "/"), and which ASCII ones a character outside ASCII
// folds into ("k" from the Kelvin sign, "s" from the long s).
struct TFoldTables
{
    bool Caseless[0x10000 / 128] = {};
    std::bitset<0x10000> Target;
    std::bitset<128> AsciiFromOther;
    TFoldTables()
    {
        for (char32_t Block = 0; Block < 0x10000 / 128; ++Block) {
            bool Same = true;
            for (char32_t C = Block * 128; C < (Block + 1) * 128 && Same; ++C)
                Same = QChar::toCaseFolded(C) == C;
            Caseless[Block] = Same;
        }
        // The planes beyond the second have no cases.
        for (char32_t C = 0; C < 0x20000; ++C) {
            const char32_t F = QChar::toCaseFolded(C);
            if (F != C && F < 0x10000)
                Target.set(F);
            if (C >= 0x80 && F < 0x80)
                AsciiFromOther.set(F);
        }
        Target.set('\\');
    }
};
const TFoldTables FoldTables;

char32_t Fold(char32_t C)
{
    if (C < 0x80)
        return char32_t(ByteFold.Table[C]);
    if (C < 0x10000 && FoldTables.Caseless[C >> 7])
        return C;
    return QChar::toCaseFolded(C);
}

// A folded character that a name holds folded exactly where its stored
// bytes, ASCII folded, hold it: ASCII that no other character folds into,
// and characters that only themselves fold into (kana, kanji). "?" is not:
// it takes a character, not a byte.
bool ComparesAsStored(char32_t F)
{
    if (F == U'?')
        return false;
    if (F < 0x80)
        return !FoldTables.AsciiFromOther.test(F);
    return F < 0x10000 && !FoldTables.Target.test(F);
}

void AppendUtf8(char32_t C, std::string &Out)
{
    if (C < 0x80) {
        Out += char(C);
    } else if (C < 0x800) {
        Out += char(0xC0 | (C >> 6));
        Out += char(0x80 | (C & 0x3F));
    } else if (C < 0x10000) {
        Out += char(0xE0 | (C >> 12));
        Out += char(0x80 | ((C >> 6) & 0x3F));
        Out += char(0x80 | (C & 0x3F));
    } else {
        Out += char(0xF0 | (C >> 18));
        Out += char(0x80 | ((C >> 12) & 0x3F));
        Out += char(0x80 | ((C >> 6) & 0x3F));
        Out += char(0x80 | (C & 0x3F));
    }
}

// Where Part first appears in Name at or after From, "?" standing for any
// one unit; npos when nowhere.
template <typename TChar>
size_t FindWithAny(std::basic_string_view<TChar> Name, std::basic_string_view<TChar> Part,
                   size_t From)
{
    for (size_t At = From; At + Part.size() <= Name.size(); ++At) {
        size_t i = 0;
        while (i < Part.size() && (Part[i] == TChar('?') || Part[i] == Name[At + i]))
            ++i;
        if (i == Part.size())
            return At;
    }
    return Name.npos;
}

// Where Part first appears in the stored bytes of a name at or after From,
// the name's ASCII folded; npos when nowhere.
size_t FindStored(std::string_view Name, std::string_view Part, size_t From)
{
    if (Part.size() > Name.size())
        return Name.npos;
    const auto *Bytes = reinterpret_cast<const uchar *>(Name.data());
    const size_t Last = Name.size() - Part.size();
    for (size_t At = From; At <= Last; ++At) {
        if (ByteFold.Table[Bytes[At]] != Part[0])
            continue;
        size_t i = 1;
        while (i < Part.size() && ByteFold.Table[Bytes[At + i]] == Part[i])
            ++i;
        if (i == Part.size())
            return At;
    }
    return Name.npos;
}

// The parts one after another: where each first appears is the best place
// for the next to start, so no backtracking is needed.
template <typename TChar, typename TFind>
bool InOrder(std::basic_string_view<TChar> Name,
             const std::vector<TNameFilter::TPart<TChar>> &Parts, TFind Find)
{
    size_t Pos = 0;
    for (const auto &Part : Parts) {
        const size_t At = Find(Name, std::basic_string_view<TChar>(Part.Text), Part.Any, Pos);
        if (At == Name.npos)
            return false;
        Pos = At + Part.Text.size();
    }
    return true;
}

// Folded names: "?" takes any one unit.
template <typename TChar>
size_t FindFolded(std::basic_string_view<TChar> Name, std::basic_string_view<TChar> Part, bool Any,
                  size_t From)
{
    return Any ? FindWithAny(Name, Part, From) : Name.find(Part, From);
}

} // namespace

TNameFilter::TNameFilter(const QString &Text) : FEmpty(Text.isEmpty())
{
    // The folded text, cut at each "*" into parts that must appear in order.
    std::vector<std::u32string> Parts(1);
    bool Ascii = true;
    bool Raw = true;
    for (const char32_t C : Text.toUcs4()) {
        const char32_t F = Fold(C);
        if (F == U'*') {
            Parts.emplace_back();
            continue;
        }
        Parts.back() += F;
        Ascii = Ascii && F < 0x80;
        Raw = Raw && ComparesAsStored(F);
    }
    FWay = Raw ? TWay::Raw : Ascii ? TWay::Ascii : TWay::Wide;
    for (const std::u32string &Part : Parts) {
        if (Part.empty())
            continue;
        const bool Any = Part.find(U'?') != Part.npos;
        if (FWay == TWay::Wide) {
            FWideParts.push_back({Part, Any});
        } else {
            std::string Bytes;
            for (const char32_t F : Part)
                AppendUtf8(F, Bytes);
            FByteParts.push_back({std::move(Bytes), Any});
        }
    }
}

bool TNameFilter::Matches(QByteArrayView NameUtf8)
{
    if (FEmpty)
        return true;
    const auto *Text = reinterpret_cast<const uchar *>(NameUtf8.data());
    const qsizetype Size = NameUtf8.size();
    qsizetype Pos = 0;
    switch (FWay) {
    case TWay::Raw:
        // UTF-8 finds a character only where one starts.
        return InOrder(std::string_view(NameUtf8.data(), size_t(Size)), FByteParts,
                       [](std::string_view Name, std::string_view Part, bool, size_t From) {
                           return FindStored(Name, Part, From);
                       });
    case TWay::Ascii: {
        if (FAsciiName.size() < size_t(Size))
            FAsciiName.resize(size_t(Size));
        char *Out = FAsciiName.data();
        while (Pos < Size) {
            if (Text[Pos] < 0x80) {
                *Out++ = ByteFold.Table[Text[Pos++]];
            } else {
                const char32_t F = Fold(NextCodePoint(Text, Size, Pos));
                *Out++ = F < 0x80 ? char(F) : OtherChar;
            }
        }
        return InOrder(std::string_view(FAsciiName.data(), size_t(Out - FAsciiName.data())),
                       FByteParts, FindFolded<char>);
    }
    case TWay::Wide:
        break;
    }
    if (FWideName.size() < size_t(Size))
        FWideName.resize(size_t(Size));
    char32_t *Out = FWideName.data();
    while (Pos < Size)
        *Out++ = Fold(NextCodePoint(Text, Size, Pos));
    return InOrder(std::u32string_view(FWideName.data(), size_t(Out - FWideName.data())),
                   FWideParts, FindFolded<char32_t>);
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
