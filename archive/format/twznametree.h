#pragma once

#include <QByteArrayView>

#include <memory>
#include <span>
#include <vector>

class TwzEntryStore;

// The entries of an archive as a tree of folders. A name's folders are its
// components split at "\" and "/" (empty and "." components dropped), as
// writing it out makes them; folders whose names compare equal with case
// ignored are one folder, named as the first entry spells it. Names that are
// not safe paths stay at the top under their full name, flagged unsafe.
//
// Built in one pass over the entry store: one record per folder, the
// entries referenced by index, names as views into the store (no string per
// entry or folder). Within a folder the sub-folders come in name order (case
// ignored), then the entries in index order. The tree reads the store's
// names: it is valid while the store it was built from is unchanged.
class TwzNameTree
{
public:
    using TFolder = quint32;
    static constexpr TFolder Root = 0;

    TwzNameTree();
    ~TwzNameTree();
    TwzNameTree(TwzNameTree &&Other) noexcept;
    TwzNameTree &operator=(TwzNameTree &&Other) noexcept;

    // Throws std::bad_alloc when memory runs out; the tree is empty then.
    void Build(const TwzEntryStore &Entries);
    void Clear();

    // Folders, the root included.
    qsizetype FolderCount() const { return qsizetype(FFolders.size()); }
    TFolder Parent(TFolder Folder) const { return FFolders[Folder].Parent; }
    // The folder's own name, UTF-8 as the first entry in it spells it; empty for the root.
    QByteArrayView FolderName(TFolder Folder) const;
    // The sub-folders, by name, and the entries directly in the folder, in index order.
    std::span<const TFolder> SubFolders(TFolder Folder) const;
    std::span<const quint32> Entries(TFolder Folder) const;
    // Entries in the folder and all below it, and their bytes (negative sizes count 0).
    qint64 EntryCount(TFolder Folder) const { return FFolders[Folder].TotalEntries; }
    qint64 TotalSize(TFolder Folder) const { return FFolders[Folder].TotalSize; }
    // How many folders lie above it: 0 for the root.
    int Depth(TFolder Folder) const;

    qsizetype EntryTotal() const { return qsizetype(FEntryFolder.size()); }
    TFolder EntryFolder(qsizetype Entry) const { return FEntryFolder[size_t(Entry)]; }
    // The name the entry shows in its folder: the last component, or the
    // whole name when it is unsafe.
    QByteArrayView EntryName(qsizetype Entry) const;
    bool IsUnsafe(qsizetype Entry) const { return FEntryLeaf[size_t(Entry)] & UnsafeBit; }
    // "img\" and "img\." name a folder (made in the tree as well), not a file.
    bool DenotesFolder(qsizetype Entry) const { return FEntryLeaf[size_t(Entry)] & FolderBit; }

    // Bytes held, for measuring.
    qint64 MemoryUse() const;

    // Names (UTF-8) compared as the tree merges folders: case ignored. Equal
    // names have equal hashes.
    static bool SameName(QByteArrayView A, QByteArrayView B);
    static quint64 NameHash(QByteArrayView Name);

private:
    static constexpr quint32 UnsafeBit = 1u << 31;
    static constexpr quint32 FolderBit = 1u << 30;
    static constexpr quint32 LeafMask = FolderBit - 1;

    struct TRecord
    {
        TFolder Parent = 0;
        quint32 NameEntry = 0; // the entry whose name spells the folder's
        quint32 NameStart = 0;
        quint32 NameLength = 0;
        quint32 FirstSub = 0; // into FSubFolders
        quint32 SubCount = 0;
        quint32 FirstEntry = 0; // into FFolderEntries
        quint32 DirectEntries = 0;
        qint64 TotalEntries = 0;
        qint64 TotalSize = 0;
    };
    class TBuilder;

    const TwzEntryStore *FStore = nullptr;
    std::vector<TRecord> FFolders;
    std::vector<TFolder> FSubFolders;
    std::vector<quint32> FFolderEntries;
    std::vector<TFolder> FEntryFolder;
    std::vector<quint32> FEntryLeaf; // leaf start in the name, with the flags above
};
