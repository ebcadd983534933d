#include "tmounttable.h"

#include "twzcmb.h"
#include "twzentryreader.h"
#include "twzregularfile.h"
#include "twzsafepath.h"

#include <QCoreApplication>

#include <new>
#include <string_view>

TMountTable::TMountTable() = default;
TMountTable::~TMountTable() = default;

quint64 TMountTable::Key(TwzNameTree::TFolder Parent, QByteArrayView Name)
{
    return TwzNameTree::NameHash(Name) ^ (quint64(Parent) + 1) * 0x9E3779B97F4A7C15ULL;
}

QByteArrayView TMountTable::NameOf(TNode Node) const
{
    return IsFolder(Node) ? FTree.FolderName(FolderOf(Node)) : FTree.EntryName(EntryOf(Node));
}

TwzNameTree::TFolder TMountTable::ParentOf(TNode Node) const
{
    return IsFolder(Node) ? FTree.Parent(FolderOf(Node)) : FTree.EntryFolder(EntryOf(Node));
}

bool TMountTable::IsEntry(TNode Node) const
{
    if (Node < FirstEntryNode())
        return false;
    const qsizetype entry = EntryOf(Node);
    return entry < qsizetype(FShown.size()) && FShown[size_t(entry)] && !FTree.DenotesFolder(entry);
}

size_t TMountTable::Find(TwzNameTree::TFolder Parent, QByteArrayView Name, quint64 Hash) const
{
    const auto tag = quint32(Hash >> 32);
    size_t slot = Hash & FMask;
    for (; FSlots[slot].Node; slot = (slot + 1) & FMask) {
        const TSlot &s = FSlots[slot];
        if (s.Tag == tag && ParentOf(s.Node) == Parent &&
            TwzNameTree::SameName(NameOf(s.Node), Name))
            break;
    }
    return slot;
}

void TMountTable::Build(const TwzCMB &Archive, const TwzRegularFile &DataFile,
                        const TLeftOutSink &OnLeftOut)
{
    FTree.Build(Archive.Entries());
    const qsizetype count = FTree.EntryTotal();
    const qsizetype folders = FTree.FolderCount();
    if (quint64(count) + quint64(folders) >= 0xFFFFFFFFULL)
        throw std::bad_alloc(); // more than the slots can number
    FShown.assign(size_t(count), false);
    // At most half full, so probe runs stay short.
    size_t size = 16;
    while (size < 2 * size_t(count + folders))
        size *= 2;
    FSlots.reset(new TSlot[size]());
    FMask = size - 1;
    FMounted = FLeftOut = 0;

    const auto insert = [this](size_t Slot, TNode Node, quint64 Hash) {
        FSlots[Slot] = TSlot{quint32(Node), quint32(Hash >> 32)};
    };
    // Folders are unique in their parent, case ignored, as the tree merges them.
    for (TwzNameTree::TFolder folder = 1; folder < TwzNameTree::TFolder(folders); ++folder) {
        const quint64 hash = Key(FTree.Parent(folder), FTree.FolderName(folder));
        insert(Find(FTree.Parent(folder), FTree.FolderName(folder), hash), FolderNode(folder),
               hash);
    }

    // Extraction's checks: every entry needs its data file, an empty one too.
    const QString dataFileName = Archive.DataFileName();
    const auto readable = [&](qint64 Offset, qint64 Bytes, QString &Reason) {
        if (dataFileName.isEmpty()) {
            Reason = Archive.NoDataFileReason();
            return false;
        }
        TwzEntryReader::TwzResult check = TwzEntryReader::CheckRequest(dataFileName, Offset, Bytes);
        if (check.Ok() && DataFile.Handle() < 0) {
            Reason = QCoreApplication::translate("cmbtool", "the data file cannot be read");
            return false;
        }
        if (check.Ok())
            check = TwzEntryReader::CheckRange(Offset, Bytes, DataFile);
        Reason = check.Reason;
        return check.Ok();
    };
    std::vector<std::string_view> components;
    for (qsizetype entry = 0; entry < count; ++entry) {
        const qint64 offset = Archive.ItemOffset(entry);
        const qint64 bytes = Archive.ItemSize(entry);
        QString reason;
        if (FTree.IsUnsafe(entry)) {
            const QByteArrayView name = FTree.EntryName(entry);
            reason = TwzSafePath::SplitUtf8(std::string_view(name.data(), size_t(name.size())),
                                            components);
            if (reason.isEmpty())
                reason = QCoreApplication::translate("cmbtool", "the name is too long");
        } else if (FTree.DenotesFolder(entry)) {
            // The folder is there; an empty entry naming it is shown by it.
            if (bytes != 0)
                reason = QCoreApplication::translate(
                             "cmbtool", "the name denotes a folder, but the entry holds %1 bytes")
                             .arg(bytes);
        } else if (readable(offset, bytes, reason)) {
            const TwzNameTree::TFolder parent = FTree.EntryFolder(entry);
            const QByteArrayView name = FTree.EntryName(entry);
            const quint64 hash = Key(parent, name);
            const size_t slot = Find(parent, name, hash);
            if (!FSlots[slot].Node) {
                insert(slot, EntryNode(entry), hash);
            } else if (IsFolder(FSlots[slot].Node)) {
                reason = QCoreApplication::translate(
                    "cmbtool", "a folder of the same name (case ignored) is there");
            } else {
                reason = QCoreApplication::translate(
                             "cmbtool", "an earlier entry has the same name (case ignored): %1")
                             .arg(Archive.ItemName(EntryOf(FSlots[slot].Node)));
            }
        }
        if (reason.isEmpty()) {
            FShown[size_t(entry)] = true;
            ++FMounted;
        } else {
            ++FLeftOut;
            if (OnLeftOut)
                OnLeftOut(entry, reason);
        }
    }
}

TMountTable::TNode TMountTable::Lookup(TNode Parent, QByteArrayView Name) const
{
    if (!IsFolder(Parent))
        return 0;
    const TwzNameTree::TFolder parent = FolderOf(Parent);
    const TNode node = FSlots[Find(parent, Name, Key(parent, Name))].Node;
    // Names are unique with case ignored; the lookup itself keeps case.
    return node && NameOf(node) == Name ? node : 0;
}

void TMountTable::List(TNode Folder, qint64 Position, const TVisit &Visit) const
{
    if (!IsFolder(Folder))
        return;
    const auto subs = FTree.SubFolders(FolderOf(Folder));
    const auto entries = FTree.Entries(FolderOf(Folder));
    const auto total = qint64(subs.size() + entries.size());
    for (qint64 p = qMax<qint64>(Position, 0); p < total; ++p) {
        if (p < qint64(subs.size())) {
            const TwzNameTree::TFolder sub = subs[size_t(p)];
            if (!Visit(FTree.FolderName(sub), FolderNode(sub), p + 1))
                return;
            continue;
        }
        const quint32 entry = entries[size_t(p) - subs.size()];
        if (!FShown[entry] || FTree.DenotesFolder(entry))
            continue;
        if (!Visit(FTree.EntryName(entry), EntryNode(entry), p + 1))
            return;
    }
}
