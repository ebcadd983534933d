#pragma once

#include <QByteArrayView>
#include <QString>
#include <QStringView>

#include <memory>

class TwzEntryStore;

// Finds entries by name, case folded, in index order: the first entry of a
// name, then each later entry of an equal name. An open-addressing table
// whose slots keep an entry and part of its name's folded hash. A large
// table is two independent halves, chosen by a bit of the hash, so that
// two threads fill it: all hashes are computed first (half the names each),
// then each thread fills its half with the slots of the next entries
// already on their way from memory. A million names take a few tens of
// milliseconds and five million five times as long.
class TwzNameIndex
{
public:
    void Build(const TwzEntryStore &Entries);
    void Clear();
    bool IsBuilt() const { return FBuilt; }

    // The first entry whose name equals Name, case folded; -1 if none.
    qsizetype Find(QStringView Name, const TwzEntryStore &Entries) const;
    // The next entry of the same name after Index; -1 at the end.
    qsizetype Next(qsizetype Index) const;

    // Equal for names that compare equal with case ignored, whether given
    // as UTF-16 or as (valid) UTF-8.
    static quint64 FoldedHash(QStringView Name);
    static quint64 FoldedHashUtf8(QByteArrayView Name);

    // Bytes held, for measuring.
    qint64 MemoryUse() const;

private:
    struct TwzSlot
    {
        quint32 Entry; // entry index + 1; 0: empty
        quint32 Tag;   // the high half of the name's hash
    };

    struct TwzFree
    {
        void operator()(void *Block) const;
    };

    // The half of the table a hash belongs to, and its first slot there.
    size_t Part(quint64 Hash) const
    {
        return FParts == 2 ? static_cast<size_t>((Hash >> 31) & 1) : 0;
    }
    size_t Home(quint64 Hash) const
    {
        // The low half of the hash spread over the part (no power-of-two
        // size needed); its top bit chose the part.
        const quint64 low = FParts == 2 ? (Hash << 1) & 0xFFFFFFFFULL : Hash & 0xFFFFFFFFULL;
        return Part(Hash) * FPartSlots + static_cast<size_t>(low * FPartSlots >> 32);
    }
    // The slot probed after Slot: the next one, wrapping within its part.
    size_t After(size_t Slot) const
    {
        ++Slot;
        return Slot % FPartSlots == 0 ? Slot - FPartSlots : Slot;
    }
    void Fill(const TwzEntryStore &Entries, const quint64 *Hashes, size_t Part);

    std::unique_ptr<TwzSlot[], TwzFree> FSlots;
    std::unique_ptr<quint32[], TwzFree> FNext; // per entry: the next of the same name + 1; 0: none
    size_t FPartSlots = 0;
    size_t FParts = 0;
    size_t FCount = 0;
    bool FBuilt = false;
};
