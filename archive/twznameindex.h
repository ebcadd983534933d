#pragma once

#include <QByteArrayView>
#include <QString>
#include <QStringView>

#include <vector>

class TwzEntryStore;

// Finds entries by name, case folded, in index order: the first entry of a
// name, then each later entry of an equal name. An open-addressing table
// whose slots keep an entry and part of its name's folded hash. All hashes
// are computed first (on two threads for a large index), then the table is
// filled with the slots of the next entries already on their way from
// memory, so that a million names take a few tens of milliseconds and five
// million five times as long.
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

    size_t Home(quint64 Hash) const
    {
        // The low half spread over the table (no power-of-two size needed).
        return static_cast<size_t>((Hash & 0xFFFFFFFFULL) * FSlots.size() >> 32);
    }

    std::vector<TwzSlot> FSlots;
    std::vector<quint32> FNext; // per entry: the next entry of the same name + 1; 0: none
    bool FBuilt = false;
};
