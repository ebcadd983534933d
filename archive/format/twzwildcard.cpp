#include "twzwildcard.h"

#include "twznamefold.h"
#include "twzutf8.h"

#include <QList>
#include <QStringEncoder>

#include <algorithm>
#include <string_view>

namespace {

// A character of a name that folds to none in ASCII: "?" and "*" take it,
// no character of an ASCII pattern equals it.
constexpr char OtherChar = char(0x80);

// Whether Part stands in a folded name at At, "?" standing for any one unit.
template <typename TChar>
bool FoldedAt(std::basic_string_view<TChar> Name, std::basic_string_view<TChar> Part, size_t At)
{
    if (At > Name.size() || Part.size() > Name.size() - At)
        return false;
    for (size_t i = 0; i < Part.size(); ++i) {
        if (Part[i] != TChar('?') && Part[i] != Name[At + i])
            return false;
    }
    return true;
}

// Whether Part stands in the stored bytes of a name at At, the bytes made keys.
bool StoredAt(std::string_view Name, std::string_view Part, size_t At)
{
    if (At > Name.size() || Part.size() > Name.size() - At)
        return false;
    for (size_t i = 0; i < Part.size(); ++i) {
        if (TwzNameFold::KeyOfByte(static_cast<unsigned char>(Name[At + i])) != Part[i])
            return false;
    }
    return true;
}

// Where Part first appears in Name at or after From, ending by Limit; npos
// when nowhere.
template <typename TChar, typename TAt>
size_t FindFrom(std::basic_string_view<TChar> Name, std::basic_string_view<TChar> Part, size_t From,
                size_t Limit, TAt At)
{
    for (size_t at = From; at + Part.size() <= Limit; ++at) {
        if (At(Name, Part, at))
            return at;
    }
    return Name.npos;
}

// The parts against a name: the first at the start and the last at the end
// when anchored; the others one after another, each where it first appears,
// which is the best place for the next to start, so no backtracking is
// needed.
template <typename TChar, typename TAt>
bool MatchParts(std::basic_string_view<TChar> Name,
                const std::vector<TwzWildcard::TPart<TChar>> &Parts, bool AnchorStart,
                bool AnchorEnd, TAt At)
{
    using TView = std::basic_string_view<TChar>;
    if (Parts.empty())
        return !(AnchorStart && AnchorEnd) || Name.empty();
    size_t first = 0;
    size_t end = Parts.size();
    size_t pos = 0;
    size_t limit = Name.size();
    if (AnchorStart && AnchorEnd && end == 1)
        return Parts[0].Text.size() == Name.size() && At(Name, TView(Parts[0].Text), 0);
    if (AnchorStart) {
        if (!At(Name, TView(Parts[0].Text), 0))
            return false;
        pos = Parts[0].Text.size();
        first = 1;
    }
    if (AnchorEnd) {
        const TView last(Parts[end - 1].Text);
        if (last.size() > Name.size() - pos || !At(Name, last, Name.size() - last.size()))
            return false;
        limit = Name.size() - last.size();
        --end;
    }
    for (size_t i = first; i < end; ++i) {
        const TView part(Parts[i].Text);
        const size_t at = FindFrom(Name, part, pos, limit, At);
        if (at == Name.npos)
            return false;
        pos = at + part.size();
    }
    return true;
}

} // namespace

TwzWildcard::TwzWildcard(const QString &Pattern)
{
    // The folded pattern, cut at each "*" into parts.
    std::vector<std::u32string> parts(1);
    bool ascii = true;
    bool raw = true;
    const QList<uint> characters = Pattern.toUcs4();
    for (const char32_t c : characters) {
        const char32_t f = TwzNameFold::KeyOf(c);
        if (f == U'*') {
            parts.emplace_back();
            FWildcards = true;
            continue;
        }
        FWildcards = FWildcards || f == U'?';
        parts.back() += f;
        ascii = ascii && f < 0x80;
        raw = raw && TwzNameFold::ComparesAsStored(f);
    }
    FAnchorStart = characters.isEmpty() || characters.first() != U'*';
    FAnchorEnd = characters.isEmpty() || characters.last() != U'*';
    FAll = !characters.isEmpty() &&
           std::all_of(characters.begin(), characters.end(), [](uint c) { return c == '*'; });
    FWay = raw ? TWay::Raw : ascii ? TWay::Ascii : TWay::Wide;
    for (qsizetype i = 0; i < qsizetype(parts.size()); ++i) {
        const std::u32string &part = parts[size_t(i)];
        // Empty parts between stars say nothing; an anchored empty end does.
        if (part.empty() && !(i == 0 && FAnchorStart) &&
            !(i == qsizetype(parts.size()) - 1 && FAnchorEnd))
            continue;
        const bool any = part.find(U'?') != part.npos;
        if (FWay == TWay::Wide) {
            FWideParts.push_back({part, any});
        } else {
            std::string bytes;
            for (const char32_t f : part)
                TwzAppendUtf8(f, bytes);
            FByteParts.push_back({std::move(bytes), any});
        }
    }
}

TwzWildcard TwzWildcard::Containing(const QString &Text)
{
    return TwzWildcard(QLatin1Char('*') + Text + QLatin1Char('*'));
}

bool TwzWildcard::Matches(QByteArrayView NameUtf8)
{
    if (FAll)
        return true;
    const auto *text = reinterpret_cast<const unsigned char *>(NameUtf8.data());
    const qsizetype size = NameUtf8.size();
    qsizetype pos = 0;
    switch (FWay) {
    case TWay::Raw:
        // UTF-8 finds a character only where one starts.
        return MatchParts(std::string_view(NameUtf8.data(), size_t(size)), FByteParts, FAnchorStart,
                          FAnchorEnd, StoredAt);
    case TWay::Ascii: {
        if (FAsciiName.size() < size_t(size))
            FAsciiName.resize(size_t(size));
        char *out = FAsciiName.data();
        while (pos < size) {
            if (text[pos] < 0x80) {
                *out++ = TwzNameFold::KeyOfByte(text[pos++]);
            } else {
                const char32_t f = TwzNameFold::KeyOf(TwzNameFold::NextCodePoint(text, size, pos));
                *out++ = f < 0x80 ? char(f) : OtherChar;
            }
        }
        return MatchParts(std::string_view(FAsciiName.data(), size_t(out - FAsciiName.data())),
                          FByteParts, FAnchorStart, FAnchorEnd, FoldedAt<char>);
    }
    case TWay::Wide:
        break;
    }
    if (FWideName.size() < size_t(size))
        FWideName.resize(size_t(size));
    char32_t *out = FWideName.data();
    while (pos < size)
        *out++ = TwzNameFold::KeyOf(TwzNameFold::NextCodePoint(text, size, pos));
    return MatchParts(std::u32string_view(FWideName.data(), size_t(out - FWideName.data())),
                      FWideParts, FAnchorStart, FAnchorEnd, FoldedAt<char32_t>);
}

bool TwzWildcard::Matches(QStringView Name)
{
    if (FAll)
        return true;
    QStringEncoder encoder(QStringEncoder::Utf8, QStringEncoder::Flag::Stateless);
    FUtf8.resize(encoder.requiredSpace(Name.size()));
    char *end = encoder.appendToBuffer(FUtf8.data(), Name);
    return Matches(QByteArrayView(FUtf8.constData(), end - FUtf8.constData()));
}
