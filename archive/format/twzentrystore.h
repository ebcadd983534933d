#pragma once

#include "twzutf8.h"

#include <QByteArrayView>
#include <QString>
#include <QUtf8StringView>

// One entry as the index reader hands it out: the name as UTF-8 bytes (valid
// UTF-8, brackets removed), and the two numbers. The name points into the
// reader's buffers and lasts only for the call it is passed to.
struct TwzEntryView
{
    QByteArrayView NameUtf8;
    qint32 Offset = 0;
    qint32 Size = 0;
    // The name's bytes as the index holds them, before decoding: what a
    // writer copies to keep an unchanged name exactly.
    QByteArrayView NameRaw;
    // Whether the name is known to hold no byte below 0x20, no DEL and no
    // lead byte of a C1 control (0xC2) or of the U+2000 block (0xE2): it
    // shows on a terminal as it is. False when not known.
    bool NameIsPlain = false;

    QString Name() const { return TwzFromUtf8(NameUtf8); }
};

// The entries of an index, compact: a fixed record per entry and all names,
// as UTF-8, one after another in one area. A million entries are two
// allocations, and a name becomes a QString only when one is asked for.
// Allocation failure throws std::bad_alloc.
class TwzEntryStore
{
public:
    TwzEntryStore() = default;
    ~TwzEntryStore();
    TwzEntryStore(TwzEntryStore &&Other) noexcept;
    TwzEntryStore &operator=(TwzEntryStore &&Other) noexcept;
    TwzEntryStore(const TwzEntryStore &) = delete;
    TwzEntryStore &operator=(const TwzEntryStore &) = delete;

    // NameUtf8 must be valid UTF-8.
    void Append(const TwzEntryView &Entry);
    // Appends all entries of Other, in their order.
    void Append(const TwzEntryStore &Other);
    // Gives back what growing left unused.
    void Squeeze();
    void Clear();

    qsizetype Count() const { return FCount; }
    QByteArrayView NameUtf8(qsizetype Index) const
    {
        const quint64 start = FRecords[Index].NameStart;
        const quint64 end = Index + 1 < FCount ? FRecords[Index + 1].NameStart : FNamesUsed;
        return QByteArrayView(FNames + start, static_cast<qsizetype>(end - start));
    }
    QString Name(qsizetype Index) const { return TwzFromUtf8(NameUtf8(Index)); }
    qint32 Offset(qsizetype Index) const { return FRecords[Index].Offset; }
    qint32 Size(qsizetype Index) const { return FRecords[Index].Size; }

    // Bytes held, for measuring.
    qint64 MemoryUse() const;

private:
    // The name ends where the next entry's begins.
    struct TwzRecord
    {
        quint64 NameStart;
        qint32 Offset;
        qint32 Size;
    };

    TwzRecord *FRecords = nullptr;
    qsizetype FCount = 0;
    qsizetype FRecordCapacity = 0;
    char *FNames = nullptr;
    quint64 FNamesUsed = 0;
    quint64 FNamesCapacity = 0;
};
