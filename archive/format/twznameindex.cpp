#include "twznameindex.h"

#include "twzentrystore.h"
#include "twznamefold.h"
#include "twztwothreads.h"
#include "twzutf8.h"

#include <QChar>
#include <QtEndian>

#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>

namespace {

// Folds one code point as every comparison of names does.
inline char32_t Fold(char32_t C)
{
    return TwzNameFold::Fold(C);
}

// Hashes a name folded and written as UTF-8, eight bytes at a time, so
// that a name given as UTF-8 costs little more than its bytes: ASCII is
// folded eight letters at once, kana and CJK are copied as they are.
class FoldedHasher
{
public:
    // Up to eight bytes, in the low bytes of Bytes, in order.
    void Put(quint64 Bytes, size_t Count)
    {
        if (FUsed + 8 > sizeof FBuffer)
            Flush();
        const quint64 little = qToLittleEndian(Bytes);
        std::memcpy(FBuffer + FUsed, &little, 8);
        FUsed += Count;
    }

    void Put(char32_t C)
    {
        const TwzUtf8Char utf8 = TwzEncodeUtf8(Fold(C));
        Put(utf8.Bytes, size_t(utf8.Count));
    }

    quint64 Finish()
    {
        Flush();
        quint64 last = 0;
        std::memcpy(&last, FBuffer, FUsed);
        Mix(qFromLittleEndian(last) ^ (FLength + FUsed) << 56);
        quint64 hash = FHash;
        hash ^= hash >> 33;
        hash *= 0xff51afd7ed558ccdULL;
        hash ^= hash >> 33;
        hash *= 0xc4ceb9fe1a85ec53ULL;
        return hash ^ (hash >> 33);
    }

private:
    // Hashes the whole words held; the rest stays.
    void Flush()
    {
        const size_t words = FUsed / 8;
        for (size_t i = 0; i < words; ++i) {
            quint64 word;
            std::memcpy(&word, FBuffer + 8 * i, 8);
            Mix(qFromLittleEndian(word));
        }
        FLength += 8 * words;
        FUsed -= 8 * words;
        std::memmove(FBuffer, FBuffer + 8 * words, FUsed);
    }

    void Mix(quint64 Word)
    {
        FHash = (FHash ^ Word) * 0x9E3779B97F4A7C15ULL;
        FHash ^= FHash >> 29;
    }

    quint64 FHash = 14695981039346656037ULL;
    quint64 FLength = 0;
    size_t FUsed = 0;
    unsigned char FBuffer[256 + 8];
};

// Most names looked up are spelt as stored: try the plain comparison first.
bool SameName(QStringView A, QByteArrayView B)
{
    const QString b = TwzFromUtf8(B);
    return A == b || A.compare(b, Qt::CaseInsensitive) == 0;
}

bool SameName(QByteArrayView A, QByteArrayView B)
{
    return A == B || TwzFromUtf8(A).compare(TwzFromUtf8(B), Qt::CaseInsensitive) == 0;
}

void HashRange(const TwzEntryStore &Entries, quint64 *Hashes, qsizetype From, qsizetype To)
{
    for (qsizetype i = From; i < To; ++i)
        Hashes[i] = TwzNameIndex::FoldedHashUtf8(Entries.NameUtf8(i));
}

} // namespace

quint64 TwzNameIndex::FoldedHash(QStringView Name)
{
    FoldedHasher hasher;
    const qsizetype size = Name.size();
    for (qsizetype i = 0; i < size; ++i) {
        char32_t c = Name[i].unicode();
        if (QChar::isHighSurrogate(c) && i + 1 < size && Name[i + 1].isLowSurrogate())
            c = QChar::surrogateToUcs4(static_cast<char16_t>(c), Name[++i].unicode());
        hasher.Put(c);
    }
    return hasher.Finish();
}

namespace {

// A..Z of a word turned to a..z; bytes from 0x80 on stay as they are.
inline quint64 FoldAsciiLetters(quint64 Word)
{
    const quint64 low = Word & 0x7F7F7F7F7F7F7F7FULL;
    const quint64 atLeastA = low + 0x3F3F3F3F3F3F3F3FULL;
    const quint64 aboveZ = low + 0x2525252525252525ULL;
    return Word | (atLeastA & ~aboveZ & ~Word & 0x8080808080808080ULL) >> 2;
}

// Whether no lead byte of Word (0xC0 and above) leads anything but a
// character from U+3000 to U+9FFF (0xE3 to 0xE9): kana and CJK, which have
// no case, and ASCII are all such a name holds.
inline bool OnlyCaselessLeads(quint64 Word)
{
    constexpr quint64 ones = 0x0101010101010101ULL, highs = ones * 0x80;
    const quint64 leads = Word & (Word << 1) & highs;
    // A lead byte XOR 0xE0 is below 0x40: 3 to 9 for 0xE3 to 0xE9. Seven
    // bits of each byte are added to, so that none carries into the next.
    const quint64 offset = (Word ^ (ones * 0xE0)) & (ones * 0x7F);
    const quint64 atLeast3 = offset + ones * (0x80 - 3);
    const quint64 atLeast10 = offset + ones * (0x80 - 10);
    return (leads & ~(atLeast3 & ~atLeast10)) == 0;
}

// FoldedHasher's hash of a name of ASCII, kana and CJK only, which folds
// byte by byte: a word at a time, with no buffer. False for another name.
bool CaselessHash(QByteArrayView Name, quint64 &Hash)
{
    const char *p = Name.data();
    const qsizetype size = Name.size();
    quint64 hash = 14695981039346656037ULL;
    const auto mix = [&hash](quint64 Word) {
        hash = (hash ^ Word) * 0x9E3779B97F4A7C15ULL;
        hash ^= hash >> 29;
    };
    qsizetype i = 0;
    for (; i + 8 <= size; i += 8) {
        quint64 word;
        std::memcpy(&word, p + i, 8);
        word = qFromLittleEndian(word);
        if (!OnlyCaselessLeads(word))
            return false;
        mix(FoldAsciiLetters(word));
    }
    quint64 last = 0;
    if (size > i) // an empty name may have no bytes at all
        std::memcpy(&last, p + i, size_t(size - i));
    last = qFromLittleEndian(last);
    if (!OnlyCaselessLeads(last))
        return false;
    mix(FoldAsciiLetters(last) ^ quint64(size) << 56);
    hash ^= hash >> 33;
    hash *= 0xff51afd7ed558ccdULL;
    hash ^= hash >> 33;
    hash *= 0xc4ceb9fe1a85ec53ULL;
    Hash = hash ^ (hash >> 33);
    return true;
}

} // namespace

quint64 TwzNameIndex::FoldedHashUtf8(QByteArrayView Name)
{
    quint64 caseless;
    if (CaselessHash(Name, caseless))
        return caseless;
    FoldedHasher hasher;
    const auto *p = reinterpret_cast<const unsigned char *>(Name.data());
    const auto *end = p + Name.size();
    while (p < end) {
        if (end - p >= 8) {
            quint64 word;
            std::memcpy(&word, p, 8);
            word = qFromLittleEndian(word);
            if ((word & 0x8080808080808080ULL) == 0) {
                // Eight ASCII bytes: 0x20 added to each of A to Z. No byte
                // carries into the next, all being below 0x80.
                const quint64 atLeastA = word + 0x3F3F3F3F3F3F3F3FULL;
                const quint64 aboveZ = word + 0x2525252525252525ULL;
                hasher.Put(word | (atLeastA & ~aboveZ & 0x8080808080808080ULL) >> 2, 8);
                p += 8;
                continue;
            }
        }
        const unsigned char b = *p;
        if (b < 0x80) {
            hasher.Put(b >= 'A' && b <= 'Z' ? b + ('a' - 'A') : b, 1);
            p += 1;
        } else if (b >= 0xE3 && b <= 0xE9 && end - p >= 3) {
            // U+3000 to U+9FFF: kana and CJK, which have no case.
            hasher.Put(b | p[1] << 8 | p[2] << 16, 3);
            p += 3;
        } else {
            char32_t c;
            if (b < 0xE0 && end - p >= 2) {
                c = (b & 0x1F) << 6 | (p[1] & 0x3F);
                p += 2;
            } else if (b < 0xF0 && end - p >= 3) {
                c = (b & 0x0F) << 12 | (p[1] & 0x3F) << 6 | (p[2] & 0x3F);
                p += 3;
            } else if (end - p >= 4) {
                c = (b & 0x07) << 18 | (p[1] & 0x3F) << 12 | (p[2] & 0x3F) << 6 | (p[3] & 0x3F);
                p += 4;
            } else {
                c = 0xFFFD; // not valid UTF-8; cannot happen for a stored name
                p = end;
            }
            hasher.Put(c);
        }
    }
    return hasher.Finish();
}

void TwzNameIndex::TwzFree::operator()(void *Block) const
{
    std::free(Block);
}

namespace {

// Memory for Count items, not cleared.
template <typename T> T *Block(size_t Count)
{
    if (Count > SIZE_MAX / sizeof(T))
        throw std::bad_alloc();
    void *block = std::malloc(qMax<size_t>(Count, 1) * sizeof(T));
    if (!block)
        throw std::bad_alloc();
    return static_cast<T *>(block);
}

// Zeroed memory: a large block comes as fresh pages, not cleared again.
template <typename T> T *ZeroedBlock(size_t Count)
{
    if (Count > SIZE_MAX / sizeof(T))
        throw std::bad_alloc();
    void *block = std::calloc(qMax<size_t>(Count, 1), sizeof(T));
    if (!block)
        throw std::bad_alloc();
    return static_cast<T *>(block);
}

// Zeroed by writing, for memory that is read before it is written: a
// fresh page read first maps the shared zero page, and the write after it
// then makes every processor the program runs on drop that mapping, page
// by page (an interrupt to each, costly in a virtual machine).
template <typename T> void ClearBlock(T *Items, size_t Count)
{
    std::memset(static_cast<void *>(Items), 0, Count * sizeof(T));
}

} // namespace

void TwzNameIndex::Clear()
{
    FSlots.reset();
    FNext.reset();
    FPartSlots = FParts = FCount = 0;
    FBuilt = false;
}

void TwzNameIndex::Build(const TwzEntryStore &Entries)
{
    Clear();
    const qsizetype count = Entries.Count();
    if (count >= 0xFFFFFFFFLL)
        throw std::bad_alloc(); // more entries than the slots can number
    const bool twoThreads = count >= 65536;
    // Only written before it is read: no need to zero it.
    const std::unique_ptr<quint64[], TwzFree> hashes(Block<quint64>(size_t(count)));
    // Fill to at most two thirds, so probe runs stay short.
    FParts = twoThreads ? 2 : 1;
    FPartSlots = static_cast<size_t>(count + count / 2 + 8) / FParts;
    // Each part is cleared by the thread that fills it.
    FSlots.reset(Block<TwzSlot>(FPartSlots * FParts));
    FNext.reset(ZeroedBlock<quint32>(static_cast<size_t>(count)));
    FCount = static_cast<size_t>(count);

    if (twoThreads) {
        TwzOnTwoThreads([&] { HashRange(Entries, hashes.get(), 0, count / 2); },
                        [&] { HashRange(Entries, hashes.get(), count / 2, count); });
        TwzOnTwoThreads([&] { Fill(Entries, hashes.get(), 0); },
                        [&] { Fill(Entries, hashes.get(), 1); });
    } else {
        HashRange(Entries, hashes.get(), 0, count);
        Fill(Entries, hashes.get(), 0);
    }
    FBuilt = true;
}

void TwzNameIndex::Fill(const TwzEntryStore &Entries, const quint64 *Hashes, size_t Part)
{
    const auto count = static_cast<qsizetype>(FCount);
    // The last entry so far of each name with more than one, made on the
    // first duplicate. Equal names share a hash, so a part keeps its own.
    std::unique_ptr<quint32[], TwzFree> last;
    ClearBlock(FSlots.get() + Part * FPartSlots, FPartSlots);

    constexpr qsizetype ahead = 16;
    for (qsizetype i = 0; i < count; ++i) {
        if (i + ahead < count)
            __builtin_prefetch(&FSlots[Home(Hashes[i + ahead])], 1);
        const quint64 hash = Hashes[i];
        if (this->Part(hash) != Part)
            continue;
        const auto tag = static_cast<quint32>(hash >> 32);
        for (size_t slot = Home(hash);; slot = After(slot)) {
            TwzSlot &s = FSlots[slot];
            if (s.Entry == 0) {
                s = TwzSlot{static_cast<quint32>(i + 1), tag};
                break;
            }
            const qsizetype first = s.Entry - 1;
            if (s.Tag == tag && SameName(Entries.NameUtf8(i), Entries.NameUtf8(first))) {
                if (!last) {
                    last.reset(Block<quint32>(FCount));
                    ClearBlock(last.get(), FCount);
                }
                quint32 &tail = last[static_cast<size_t>(first)];
                FNext[tail ? tail - 1 : static_cast<size_t>(first)] = static_cast<quint32>(i + 1);
                tail = static_cast<quint32>(i + 1);
                break;
            }
        }
    }
}

qsizetype TwzNameIndex::Find(QStringView Name, const TwzEntryStore &Entries) const
{
    if (!FSlots)
        return -1;
    const quint64 hash = FoldedHash(Name);
    const auto tag = static_cast<quint32>(hash >> 32);
    for (size_t slot = Home(hash);; slot = After(slot)) {
        const TwzSlot &s = FSlots[slot];
        if (s.Entry == 0)
            return -1;
        if (s.Tag == tag && SameName(Name, Entries.NameUtf8(s.Entry - 1)))
            return s.Entry - 1;
    }
}

qsizetype TwzNameIndex::Next(qsizetype Index) const
{
    if (Index < 0 || static_cast<size_t>(Index) >= FCount)
        return -1;
    return static_cast<qsizetype>(FNext[static_cast<size_t>(Index)]) - 1;
}

qint64 TwzNameIndex::MemoryUse() const
{
    return static_cast<qint64>(FPartSlots * FParts * sizeof(TwzSlot) + FCount * sizeof(quint32));
}
