#include "twznamefold.h"

#include <QChar>

#include <bitset>

namespace {

// Bytes as keys: capitals to small letters, "/" to "\"; bytes of other
// characters stay as they are.
struct TByteFold
{
    char Table[256] = {};
    constexpr TByteFold()
    {
        for (int c = 0; c < 256; ++c)
            Table[c] = c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c == '/' ? '\\' : char(c);
    }
};
constexpr TByteFold ByteFold;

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
        for (char32_t block = 0; block < 0x10000 / 128; ++block) {
            bool same = true;
            for (char32_t c = block * 128; c < (block + 1) * 128 && same; ++c)
                same = QChar::toCaseFolded(c) == c;
            Caseless[block] = same;
        }
        // The planes beyond the second have no cases.
        for (char32_t c = 0; c < 0x20000; ++c) {
            const char32_t f = QChar::toCaseFolded(c);
            if (f != c && f < 0x10000)
                Target.set(f);
            if (c >= 0x80 && f < 0x80)
                AsciiFromOther.set(f);
        }
        Target.set('\\');
    }
};

const TFoldTables &Tables()
{
    static const TFoldTables tables;
    return tables;
}

} // namespace

char32_t TwzNameFold::Fold(char32_t C)
{
    if (C < 0x80)
        return C >= 'A' && C <= 'Z' ? C + ('a' - 'A') : C;
    if (C < 0x10000 && Tables().Caseless[C >> 7])
        return C;
    return QChar::toCaseFolded(C);
}

char32_t TwzNameFold::KeyOf(char32_t C)
{
    return C == '/' ? U'\\' : Fold(C);
}

char TwzNameFold::KeyOfByte(unsigned char Byte)
{
    return ByteFold.Table[Byte];
}

char32_t TwzNameFold::NextCodePoint(const unsigned char *Text, qsizetype Size, qsizetype &Pos)
{
    const unsigned char lead = Text[Pos++];
    if (lead < 0x80)
        return lead;
    int more = 0;
    char32_t c = 0;
    if (lead >= 0xF0) {
        more = 3;
        c = lead & 0x07;
    } else if (lead >= 0xE0) {
        more = 2;
        c = lead & 0x0F;
    } else if (lead >= 0xC0) {
        more = 1;
        c = lead & 0x1F;
    } else {
        return 0xFFFD;
    }
    for (; more > 0; --more) {
        if (Pos >= Size || (Text[Pos] & 0xC0) != 0x80)
            return 0xFFFD;
        c = (c << 6) | (Text[Pos++] & 0x3F);
    }
    return c;
}

bool TwzNameFold::ComparesAsStored(char32_t Folded)
{
    if (Folded == U'?')
        return false;
    if (Folded < 0x80)
        return !Tables().AsciiFromOther.test(Folded);
    return Folded < 0x10000 && !Tables().Target.test(Folded);
}

QString TwzNameFold::Key(QStringView Name)
{
    QString key;
    KeyInto(Name, key);
    return key;
}

void TwzNameFold::KeyInto(QStringView Name, QString &Key)
{
    // Folding keeps a character in its plane, so the key is as long as the
    // name and is written in place, unit by unit.
    const qsizetype size = Name.size();
    Key.resize(size);
    QChar *const out = Key.data();
    for (qsizetype i = 0; i < size; ++i) {
        const char16_t unit = Name[i].unicode();
        if (!QChar::isSurrogate(unit)) {
            out[i] = QChar(char16_t(KeyOf(unit)));
            continue;
        }
        if (QChar::isHighSurrogate(unit) && i + 1 < size && Name[i + 1].isLowSurrogate()) {
            const char32_t f = KeyOf(QChar::surrogateToUcs4(unit, Name[i + 1].unicode()));
            out[i] = QChar(QChar::highSurrogate(f));
            out[++i] = QChar(QChar::lowSurrogate(f));
            continue;
        }
        out[i] = QChar(unit); // a lone half stays as it is
    }
}

void TwzNameFold::AppendSortKey(QByteArrayView NameUtf8, std::string &Key)
{
    const auto *text = reinterpret_cast<const unsigned char *>(NameUtf8.data());
    const qsizetype size = NameUtf8.size();
    // A name has no more UTF-16 units than UTF-8 bytes.
    const size_t start = Key.size();
    Key.resize(start + 2 * size_t(size));
    char *out = Key.data() + start;
    const auto put = [&out](char32_t Unit) {
        *out++ = char(Unit >> 8);
        *out++ = char(Unit & 0xFF);
    };
    for (qsizetype pos = 0; pos < size;) {
        const char32_t f = KeyOf(NextCodePoint(text, size, pos));
        if (f < 0x10000) {
            put(f);
        } else {
            put(0xD800 + ((f - 0x10000) >> 10));
            put(0xDC00 + ((f - 0x10000) & 0x3FF));
        }
    }
    Key.resize(size_t(out - Key.data()));
}
