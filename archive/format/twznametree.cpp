#include "twznametree.h"

#include "twzentrystore.h"
#include "twznameindex.h"
#include "twzsafepath.h"

#include <QChar>

#include <algorithm>
#include <cstring>
#include <string_view>

namespace {

// Folds one code point as the archive's name comparison and its lookup's
// hash do.
char32_t Fold(char32_t C)
{
    if (C < 0x80)
        return C >= 'A' && C <= 'Z' ? C + ('a' - 'A') : C;
    if (C >= 0x3000 && C < 0xA000) // kana and CJK have no case
        return C;
    return QChar::toCaseFolded(C);
}

// The code point at P (valid UTF-8, as stored), moving P past it.
char32_t Next(const unsigned char *&P, const unsigned char *End)
{
    const unsigned char b = *P++;
    if (b < 0x80)
        return b;
    int more = b >= 0xF0 ? 3 : b >= 0xE0 ? 2 : 1;
    char32_t c = b & (0x3F >> more);
    for (; more > 0 && P < End; --more)
        c = c << 6 | (*P++ & 0x3F);
    return c;
}

// Orders two names as the archive compares them, case ignored; names that
// compare equal so are ordered by their bytes only when Exact is set.
int CompareFolded(QByteArrayView A, QByteArrayView B, bool Exact)
{
    if (A == B)
        return 0;
    const auto *a = reinterpret_cast<const unsigned char *>(A.data());
    const auto *b = reinterpret_cast<const unsigned char *>(B.data());
    const auto *aEnd = a + A.size();
    const auto *bEnd = b + B.size();
    while (a < aEnd && b < bEnd) {
        const char32_t x = Fold(Next(a, aEnd));
        const char32_t y = Fold(Next(b, bEnd));
        if (x != y)
            return x < y ? -1 : 1;
    }
    if (a < aEnd || b < bEnd)
        return a < aEnd ? 1 : -1;
    return Exact ? A.compare(B) : 0;
}

} // namespace

// The folders met so far, found by parent and name (case ignored) in an
// open-addressing table; used only while the tree is built.
class TwzNameTree::TBuilder
{
public:
    explicit TBuilder(TwzNameTree &Tree) : FTree(Tree)
    {
        FHashes.push_back(0);
        Grow(1024);
    }

    // The folder Component (at Start in entry Entry's name) below Parent, made if missing.
    TFolder FindOrAdd(TFolder Parent, std::string_view Component, quint32 Entry, quint32 Start)
    {
        const QByteArrayView name(Component.data(), qsizetype(Component.size()));
        const quint64 hash =
            TwzNameIndex::FoldedHashUtf8(name) ^ (Parent + 1) * 0x9E3779B97F4A7C15ULL;
        size_t slot = hash & FMask;
        for (; FSlots[slot]; slot = (slot + 1) & FMask) {
            const TFolder folder = FSlots[slot] - 1;
            if (FHashes[folder] == hash && FTree.FFolders[folder].Parent == Parent &&
                SameName(FTree.FolderName(folder), name))
                return folder;
        }
        const auto folder = TFolder(FTree.FFolders.size());
        TRecord record;
        record.Parent = Parent;
        record.NameEntry = Entry;
        record.NameStart = Start;
        record.NameLength = quint32(Component.size());
        FTree.FFolders.push_back(record);
        FHashes.push_back(hash);
        FSlots[slot] = folder + 1;
        if (2 * FTree.FFolders.size() > FSlots.size())
            Grow(2 * FSlots.size());
        return folder;
    }

private:
    void Grow(size_t Size)
    {
        FSlots.assign(Size, 0);
        FMask = Size - 1;
        for (TFolder folder = 1; folder < FHashes.size(); ++folder) {
            size_t slot = FHashes[folder] & FMask;
            while (FSlots[slot])
                slot = (slot + 1) & FMask;
            FSlots[slot] = folder + 1;
        }
    }

    TwzNameTree &FTree;
    std::vector<quint32> FSlots;  // folder + 1; 0: empty
    std::vector<quint64> FHashes; // per folder
    size_t FMask = 0;
};

bool TwzNameTree::SameName(QByteArrayView A, QByteArrayView B)
{
    return CompareFolded(A, B, false) == 0;
}

quint64 TwzNameTree::NameHash(QByteArrayView Name)
{
    return TwzNameIndex::FoldedHashUtf8(Name);
}

TwzNameTree::TwzNameTree() = default;
TwzNameTree::~TwzNameTree() = default;
TwzNameTree::TwzNameTree(TwzNameTree &&Other) noexcept = default;
TwzNameTree &TwzNameTree::operator=(TwzNameTree &&Other) noexcept = default;

void TwzNameTree::Clear()
{
    FStore = nullptr;
    FFolders = {};
    FSubFolders = {};
    FFolderEntries = {};
    FEntryFolder = {};
    FEntryLeaf = {};
}

void TwzNameTree::Build(const TwzEntryStore &Entries)
{
    Clear();
    try {
        FStore = &Entries;
        const auto count = size_t(Entries.Count());
        FFolders.emplace_back();
        FEntryFolder.resize(count);
        FEntryLeaf.resize(count);
        TBuilder builder(*this);

        // Entries of one folder mostly follow each other: one that starts
        // with the same folder bytes as the one before is in its folder.
        std::vector<std::string_view> components;
        std::string_view lastPrefix;
        TFolder lastFolder = Root;
        for (size_t i = 0; i < count; ++i) {
            const QByteArrayView bytes = Entries.NameUtf8(qsizetype(i));
            const std::string_view name(bytes.data(), size_t(bytes.size()));
            if (!TwzSafePath::SplitUtf8(name, components).isEmpty() || name.size() > LeafMask) {
                FEntryFolder[i] = Root;
                FEntryLeaf[i] = UnsafeBit;
                continue;
            }
            const bool namesFolder = TwzSafePath::DenotesFolder(name);
            const auto leafStart = size_t(components.back().data() - name.data());
            const size_t prefix = namesFolder ? name.size() : leafStart;
            if (prefix != lastPrefix.size() ||
                (prefix > 0 && std::memcmp(name.data(), lastPrefix.data(), prefix))) {
                TFolder folder = Root;
                const size_t folders = components.size() - (namesFolder ? 0 : 1);
                for (size_t c = 0; c < folders; ++c)
                    folder = builder.FindOrAdd(folder, components[c], quint32(i),
                                               quint32(components[c].data() - name.data()));
                lastPrefix = name.substr(0, prefix);
                lastFolder = folder;
            }
            // An entry naming a folder shows beside it, in its parent.
            FEntryFolder[i] = namesFolder ? FFolders[lastFolder].Parent : lastFolder;
            FEntryLeaf[i] = quint32(leafStart) | (namesFolder ? FolderBit : 0);
        }

        // Each folder's entries, in index order, one after another.
        for (size_t i = 0; i < count; ++i) {
            TRecord &folder = FFolders[FEntryFolder[i]];
            ++folder.DirectEntries;
            folder.TotalSize += qMax(Entries.Size(qsizetype(i)), 0);
        }
        quint32 start = 0;
        for (TRecord &folder : FFolders) {
            folder.FirstEntry = start;
            folder.TotalEntries = folder.DirectEntries;
            start += folder.DirectEntries;
            folder.DirectEntries = 0;
        }
        FFolderEntries.resize(count);
        for (size_t i = 0; i < count; ++i) {
            TRecord &folder = FFolders[FEntryFolder[i]];
            FFolderEntries[folder.FirstEntry + folder.DirectEntries++] = quint32(i);
        }

        // Sub-folders: a folder is made after its parent, so its number is
        // higher, and totals add up from the last folder to the first.
        for (size_t f = 1; f < FFolders.size(); ++f)
            ++FFolders[FFolders[f].Parent].SubCount;
        start = 0;
        for (TRecord &folder : FFolders) {
            folder.FirstSub = start;
            start += folder.SubCount;
            folder.SubCount = 0;
        }
        FSubFolders.resize(FFolders.size() - 1);
        for (size_t f = 1; f < FFolders.size(); ++f) {
            TRecord &parent = FFolders[FFolders[f].Parent];
            FSubFolders[parent.FirstSub + parent.SubCount++] = TFolder(f);
        }
        for (size_t f = FFolders.size() - 1; f > 0; --f) {
            TRecord &parent = FFolders[FFolders[f].Parent];
            parent.TotalEntries += FFolders[f].TotalEntries;
            parent.TotalSize += FFolders[f].TotalSize;
        }
        for (const TRecord &folder : FFolders) {
            const auto begin = FSubFolders.begin() + folder.FirstSub;
            std::sort(begin, begin + folder.SubCount, [this](TFolder A, TFolder B) {
                return CompareFolded(FolderName(A), FolderName(B), true) < 0;
            });
        }
    } catch (...) {
        Clear();
        throw;
    }
}

QByteArrayView TwzNameTree::FolderName(TFolder Folder) const
{
    const TRecord &folder = FFolders[Folder];
    if (Folder == Root)
        return {};
    return FStore->NameUtf8(folder.NameEntry).sliced(folder.NameStart, folder.NameLength);
}

std::span<const TwzNameTree::TFolder> TwzNameTree::SubFolders(TFolder Folder) const
{
    const TRecord &folder = FFolders[Folder];
    return {FSubFolders.data() + folder.FirstSub, folder.SubCount};
}

std::span<const quint32> TwzNameTree::Entries(TFolder Folder) const
{
    const TRecord &folder = FFolders[Folder];
    return {FFolderEntries.data() + folder.FirstEntry, folder.DirectEntries};
}

int TwzNameTree::Depth(TFolder Folder) const
{
    int depth = 0;
    for (; Folder != Root; Folder = FFolders[Folder].Parent)
        ++depth;
    return depth;
}

QByteArrayView TwzNameTree::EntryName(qsizetype Entry) const
{
    const QByteArrayView name = FStore->NameUtf8(Entry);
    const quint32 leaf = FEntryLeaf[size_t(Entry)];
    if (leaf & UnsafeBit)
        return name;
    QByteArrayView tail = name.sliced(leaf & LeafMask);
    // "img\" or "img\.": the folder's name, without what follows it.
    if (leaf & FolderBit) {
        qsizetype end = 0;
        while (end < tail.size() && !TwzSafePath::IsSeparator(tail[end]))
            ++end;
        tail = tail.first(end);
    }
    return tail;
}

qint64 TwzNameTree::MemoryUse() const
{
    return qint64(FFolders.capacity() * sizeof(TRecord) + FSubFolders.capacity() * sizeof(TFolder) +
                  FFolderEntries.capacity() * sizeof(quint32) +
                  FEntryFolder.capacity() * sizeof(TFolder) +
                  FEntryLeaf.capacity() * sizeof(quint32));
}
