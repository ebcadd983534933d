/*
 * Builds and answers a case-insensitive name lookup over an entry store. Every name is folded one
 * code point at a time and hashed. Build hashes all entries first, then gives each distinct name
 * one open-addressing slot at its first entry and chains later equal names in index order through
 * FNext. Find hashes a UTF-16 name the same way, probes from its home slot, and confirms a tag
 * match with a full case-insensitive comparison. Next follows the chain. FoldedHash and
 * FoldedHashUtf8 must agree for equal names, or a lookup starts at the wrong slot and misses.
 */
#include "twznameindex.h"

#include "twzentrystore.h"
#include "twzutf8.h"

#include <QChar>
#include <QThread>

#include <memory>
#include <new>

namespace {

// Folds one code point as QString::compare(Qt::CaseInsensitive) does.
inline char32_t Fold(char32_t C)
{
    if (C < 0x80)
        return C >= 'A' && C <= 'Z' ? C + ('a' - 'A') : C;
    if (C >= 0x3000 && C < 0xA000) // kana and CJK have no case
        return C;
    return QChar::toCaseFolded(C);
}

// Hashes folded code points, three to a 64-bit word, so the chain of
// multiplications is a third as long as the name.
class FoldedHasher
{
public:
    void Add(char32_t C)
    {
        // A folded code point fits in 21 bits, so three share the 64-bit word before it is mixed:
        // for "abcd", "abc" is mixed here and "d" in Finish.
        FWord = FWord << 21 | Fold(C);
        if (++FPending == 3) {
            Mix();
            FPending = 0;
            FWord = 0;
        }
    }

    quint64 Finish()
    {
        FWord ^= static_cast<quint64>(FPending) << 63;
        Mix();
        quint64 hash = FHash;
        // These final multiply-shift steps spread every input bit over the result, so both Home's
        // low half and the tag's high half depend on the whole name.
        hash ^= hash >> 33;
        hash *= 0xff51afd7ed558ccdULL;
        hash ^= hash >> 33;
        hash *= 0xc4ceb9fe1a85ec53ULL;
        return hash ^ (hash >> 33);
    }

private:
    void Mix()
    {
        FHash = (FHash ^ FWord) * 0x9E3779B97F4A7C15ULL;
        FHash ^= FHash >> 29;
    }

    quint64 FHash = 14695981039346656037ULL;
    quint64 FWord = 0;
    int FPending = 0;
};

// Most names looked up are spelt as stored: try the plain comparison first.
bool SameName(QStringView A, QByteArrayView B)
{
    // The stored side is UTF-8 and is decoded on every comparison.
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
        // A surrogate pair counts as one code point, so UTF-16 and UTF-8 spellings hash alike. A
        // lone surrogate is hashed as it stands.
        if (QChar::isHighSurrogate(c) && i + 1 < size && Name[i + 1].isLowSurrogate())
            c = QChar::surrogateToUcs4(static_cast<char16_t>(c), Name[++i].unicode());
        hasher.Add(c);
    }
    return hasher.Finish();
}

quint64 TwzNameIndex::FoldedHashUtf8(QByteArrayView Name)
{
    FoldedHasher hasher;
    const auto *p = reinterpret_cast<const unsigned char *>(Name.data());
    const auto *end = p + Name.size();
    while (p < end) {
        const unsigned char b = *p;
        char32_t c;
        if (b < 0x80) {
            c = b;
            p += 1;
        } else if (b < 0xE0 && end - p >= 2) {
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
        hasher.Add(c);
    }
    return hasher.Finish();
}

void TwzNameIndex::Clear()
{
    std::vector<TwzSlot>().swap(FSlots);
    std::vector<quint32>().swap(FNext);
    FBuilt = false;
}

void TwzNameIndex::Build(const TwzEntryStore &Entries)
{
    // Clearing first means that if this build throws, the index is left empty and unbuilt, and
    // Find returns -1.
    Clear();
    const qsizetype count = Entries.Count();
    // Slots keep entry + 1 in 32 bits, so the count must stay below 0xFFFFFFFF.
    if (count >= 0xFFFFFFFFLL)
        throw std::bad_alloc(); // more entries than the slots can number
    const auto hashes = std::make_unique<quint64[]>(static_cast<size_t>(qMax<qsizetype>(count, 1)));
    // From 65536 entries up, another thread hashes the second half while this one hashes the
    // first. Each writes only its own range, and wait() returns before any hash is read.
    if (count >= 65536) {
        QThread *other =
            QThread::create(HashRange, std::cref(Entries), hashes.get(), count / 2, count);
        other->start();
        HashRange(Entries, hashes.get(), 0, count / 2);
        other->wait();
        delete other;
    } else {
        HashRange(Entries, hashes.get(), 0, count);
    }

    // Fill to at most two thirds, so probe runs stay short.
    FSlots.assign(static_cast<size_t>(count + count / 2 + 8), TwzSlot{0, 0});
    // The table has count + count/2 + 8 slots, so an empty slot always remains and the probe loops
    // here and in Find end.
    FNext.assign(static_cast<size_t>(count), 0);
    // The last entry so far of each name with more than one, made on the
    // first duplicate.
    std::vector<quint32> last;

    // The home slot of the entry 16 ahead is prefetched, so its cache line is on its way while
    // earlier entries are placed.
    constexpr qsizetype Ahead = 16;
    for (qsizetype i = 0; i < count; ++i) {
        if (i + Ahead < count)
            __builtin_prefetch(&FSlots[Home(hashes[static_cast<size_t>(i + Ahead)])], 1);
        const quint64 hash = hashes[static_cast<size_t>(i)];
        const auto tag = static_cast<quint32>(hash >> 32);
        for (size_t slot = Home(hash);; slot = slot + 1 == FSlots.size() ? 0 : slot + 1) {
            TwzSlot &s = FSlots[slot];
            if (s.Entry == 0) {
                s = TwzSlot{static_cast<quint32>(i + 1), tag};
                break;
            }
            const qsizetype first = s.Entry - 1;
            // A duplicate gets no slot of its own; it is only chained after the name's first
            // entry.
            if (s.Tag == tag && SameName(Entries.NameUtf8(i), Entries.NameUtf8(first))) {
                // The tail array is allocated on the first duplicate only, so an index of unique
                // names never pays for it.
                if (last.empty())
                    last.assign(static_cast<size_t>(count), 0);
                // With entries 2, 5 and 9 named alike: FNext[2]=6 and last[2]=6; then FNext[5]=10
                // and last[2]=10. So Next(2)=5, Next(5)=9 and Next(9)=-1.
                quint32 &tail = last[static_cast<size_t>(first)];
                FNext[tail ? tail - 1 : static_cast<size_t>(first)] = static_cast<quint32>(i + 1);
                tail = static_cast<quint32>(i + 1);
                break;
            }
        }
    }
    FBuilt = true;
}

qsizetype TwzNameIndex::Find(QStringView Name, const TwzEntryStore &Entries) const
{
    if (FSlots.empty())
        return -1;
    const quint64 hash = FoldedHash(Name);
    const auto tag = static_cast<quint32>(hash >> 32);
    for (size_t slot = Home(hash);; slot = slot + 1 == FSlots.size() ? 0 : slot + 1) {
        const TwzSlot &s = FSlots[slot];
        // Slots are never removed, so an equal name would have been met before the first empty
        // slot.
        if (s.Entry == 0)
            return -1;
        if (s.Tag == tag && SameName(Name, Entries.NameUtf8(s.Entry - 1)))
            return s.Entry - 1;
    }
}

qsizetype TwzNameIndex::Next(qsizetype Index) const
{
    // This also gives -1 before any build, when FNext is empty.
    if (Index < 0 || static_cast<size_t>(Index) >= FNext.size())
        return -1;
    return static_cast<qsizetype>(FNext[static_cast<size_t>(Index)]) - 1;
}

qint64 TwzNameIndex::MemoryUse() const
{
    // Capacity, not size, so reserved but unused room is counted too.
    return static_cast<qint64>(FSlots.capacity() * sizeof(TwzSlot) +
                               FNext.capacity() * sizeof(quint32));
}
