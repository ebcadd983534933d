/*
 * Keeps entries in two malloc blocks: an array of fixed records (name start, offset, size) and one
 * byte area with all names back to back. A name ends where the next record's name starts, or at
 * FNamesUsed for the last record. Append copies a name and records where it began. Appending
 * another store copies its whole name area and shifts each of its starts. Squeeze trims both
 * blocks to their used size, Clear frees them, and a move swaps the pointers.
 */
#include "twzentrystore.h"

#include <cstdlib>
#include <cstring>
#include <new>
#include <utility>

namespace {

// realloc rather than new[]: large blocks grow in place (the system remaps
// them), so a million entries are not copied again and again.
template <typename T> T *Resize(T *Block, quint64 Count)
{
    // Checked before the multiplication, which could otherwise wrap.
    if (Count > SIZE_MAX / sizeof(T))
        throw std::bad_alloc();
    // A count of 0 frees the block and returns null, so realloc is never asked for zero bytes.
    if (Count == 0) {
        std::free(Block);
        return nullptr;
    }
    void *grown = std::realloc(Block, static_cast<size_t>(Count) * sizeof(T));
    if (!grown)
        throw std::bad_alloc();
    return static_cast<T *>(grown);
}

quint64 Grown(quint64 Capacity, quint64 Needed)
{
    // Growth is by half, at least 4096 elements, and never below Needed. The first append gives
    // 4096. With capacity 4096 and 4097 needed, the result is 6144.
    return std::max<quint64>(Needed, std::max<quint64>(Capacity + Capacity / 2, 4096));
}

} // namespace

TwzEntryStore::~TwzEntryStore()
{
    Clear();
}

TwzEntryStore::TwzEntryStore(TwzEntryStore &&Other) noexcept
{
    *this = std::move(Other);
}

TwzEntryStore &TwzEntryStore::operator=(TwzEntryStore &&Other) noexcept
{
    if (this != &Other) {
        // Other receives this store's nulls and zeros, so it ends empty. A moved-into new store
        // starts from the header's defaults, and freeing null does nothing.
        Clear();
        std::swap(FRecords, Other.FRecords);
        std::swap(FCount, Other.FCount);
        std::swap(FRecordCapacity, Other.FRecordCapacity);
        std::swap(FNames, Other.FNames);
        std::swap(FNamesUsed, Other.FNamesUsed);
        std::swap(FNamesCapacity, Other.FNamesCapacity);
    }
    return *this;
}

void TwzEntryStore::Clear()
{
    std::free(FRecords);
    std::free(FNames);
    FRecords = nullptr;
    FNames = nullptr;
    FCount = FRecordCapacity = 0;
    FNamesUsed = FNamesCapacity = 0;
}

void TwzEntryStore::Append(const TwzEntryView &Entry)
{
    const auto length = static_cast<quint64>(Entry.NameUtf8.size());
    if (FCount == FRecordCapacity) {
        const quint64 capacity = Grown(static_cast<quint64>(FRecordCapacity), FCount + 1);
        FRecords = Resize(FRecords, capacity);
        FRecordCapacity = static_cast<qsizetype>(capacity);
    }
    if (FNamesCapacity - FNamesUsed < length) {
        const quint64 capacity = Grown(FNamesCapacity, FNamesUsed + length);
        FNames = Resize(FNames, capacity);
        FNamesCapacity = capacity;
    }
    // An empty name copies nothing; its record's start equals the next one's, so it spans zero
    // bytes.
    if (length)
        std::memcpy(FNames + FNamesUsed, Entry.NameUtf8.data(), static_cast<size_t>(length));
    // The record takes FNamesUsed before it grows: that is where this name begins.
    FRecords[FCount++] = TwzRecord{FNamesUsed, Entry.Offset, Entry.Size};
    FNamesUsed += length;
}

void TwzEntryStore::Append(const TwzEntryStore &Other)
{
    if (Other.FCount == 0)
        return;
    const auto count = static_cast<quint64>(FCount) + static_cast<quint64>(Other.FCount);
    // Grows to exactly the combined count, not by Grown.
    if (count > static_cast<quint64>(FRecordCapacity)) {
        FRecords = Resize(FRecords, count);
        FRecordCapacity = static_cast<qsizetype>(count);
    }
    if (FNamesCapacity - FNamesUsed < Other.FNamesUsed) {
        FNames = Resize(FNames, FNamesUsed + Other.FNamesUsed);
        FNamesCapacity = FNamesUsed + Other.FNamesUsed;
    }
    if (Other.FNamesUsed)
        std::memcpy(FNames + FNamesUsed, Other.FNames, static_cast<size_t>(Other.FNamesUsed));
    for (qsizetype i = 0; i < Other.FCount; ++i) {
        const TwzRecord &record = Other.FRecords[i];
        // Other's starts are shifted by this store's used bytes. If 100 bytes are used here,
        // Other's start 0 becomes 100. This relies on FNamesUsed still holding its old value until
        // the update below.
        FRecords[FCount + i] = TwzRecord{record.NameStart + FNamesUsed, record.Offset, record.Size};
    }
    FCount += Other.FCount;
    FNamesUsed += Other.FNamesUsed;
}

void TwzEntryStore::Squeeze()
{
    // A shrink that fails leaves the larger block, which serves as well.
    if (FRecordCapacity > FCount && FCount > 0) {
        if (void *block = std::realloc(FRecords, static_cast<size_t>(FCount) * sizeof(TwzRecord))) {
            FRecords = static_cast<TwzRecord *>(block);
            FRecordCapacity = FCount;
        }
    }
    if (FNamesCapacity > FNamesUsed && FNamesUsed > 0) {
        if (void *block = std::realloc(FNames, static_cast<size_t>(FNamesUsed))) {
            FNames = static_cast<char *>(block);
            FNamesCapacity = FNamesUsed;
        }
    }
}

qint64 TwzEntryStore::MemoryUse() const
{
    // This counts capacities, so space reserved by growing is included until Squeeze.
    return static_cast<qint64>(static_cast<quint64>(FRecordCapacity) * sizeof(TwzRecord) +
                               FNamesCapacity);
}
