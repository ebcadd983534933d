/*
 * Builds and answers queries on the node table that `mount` serves. Build first sorts the
 * archive's entries through the name tree. It marks each entry that is safe, is not a folder, and
 * passes the data-file checks. Order then packs each folder's sub-folders and marked entries,
 * sorted by tag, into FTags and FNodes, and unmarks later duplicates. A final pass in index order
 * counts what is mounted and reports a reason for each entry left out. Lookup searches one
 * folder's tag slice, bounded by FFirst, and List walks the tree's own listing order, so Build
 * must run before either.
 */
#include "tmounttable.h"

#include "twzcmb.h"
#include "twzentryreader.h"
#include "twzextraction.h"
#include "twzregularfile.h"
#include "twzsafepath.h"

#include <QCoreApplication>

#include <algorithm>
#include <new>
#include <string_view>

TMountTable::TMountTable() = default;
TMountTable::~TMountTable() = default;

// Folder nodes, including the root, take their name from the tree's folder and entry nodes from
// the entry; callers pass only nodes that name one of the two.
QByteArrayView TMountTable::NameOf(TNode Node) const
{
    return IsFolder(Node) ? FTree.FolderName(FolderOf(Node)) : FTree.EntryName(EntryOf(Node));
}

bool TMountTable::IsEntry(TNode Node) const
{
    // Node 0, the root and the folders all fall below the first entry node. With 3 folders, nodes
    // 1 to 3 are folders and node 4 is entry 0.
    if (Node < FirstEntryNode())
        return false;
    const qsizetype entry = EntryOf(Node);
    // An empty entry that names a folder is marked shown by Build, yet it is not an entry node.
    return entry < qsizetype(FShown.size()) && FShown[size_t(entry)] && !FTree.DenotesFolder(entry);
}

void TMountTable::Order(TwzNameTree::TFolder Folder, std::vector<quint64> &Keys,
                        std::vector<std::pair<quint32, quint32>> &Later)
{
    // Key: the tag, then the place in the listing, so that of two equal
    // names the one listed first (a folder, or the earlier entry) is met first.
    const auto subs = FTree.SubFolders(Folder);
    const auto entries = FTree.Entries(Folder);
    Keys.clear();
    for (size_t i = 0; i < subs.size(); ++i)
        Keys.push_back(quint64(Tag(FTree.FolderName(subs[i]))) << 32 | i);
    for (size_t i = 0; i < entries.size(); ++i) {
        if (FShown[entries[i]])
            Keys.push_back(quint64(FEntryTag[entries[i]]) << 32 | (subs.size() + i));
    }
    std::sort(Keys.begin(), Keys.end());
    // Equal to FTags.size(), it means no name with the current tag has been kept yet.
    size_t run = FTags.size(); // where the names with the current tag begin
    for (const quint64 key : Keys) {
        const auto tag = quint32(key >> 32);
        const auto place = size_t(quint32(key));
        const TNode node =
            place < subs.size() ? FolderNode(subs[place]) : EntryNode(entries[place - subs.size()]);
        // A new tag starts its run where the next kept name will be pushed.
        if (run == FTags.size() || FTags[run] != tag)
            run = FTags.size();
        const QByteArrayView name = NameOf(node);
        size_t same = run;
        // Tags can collide, so only the names kept under the same tag are compared, with case
        // ignored.
        while (same < FTags.size() && !TwzNameTree::SameName(NameOf(FNodes[same]), name))
            ++same;
        if (same < FTags.size()) {
            // Folders are unique in their parent: this is an entry.
            FShown[size_t(EntryOf(node))] = false;
            // The pair is kept so the reason pass can name the keeper.
            Later.emplace_back(quint32(EntryOf(node)), FNodes[same]);
            continue;
        }
        // Kept names are appended in tag order, which leaves each folder's slice sorted as
        // Lookup's lower_bound needs.
        FTags.push_back(tag);
        FNodes.push_back(quint32(node));
    }
}

void TMountTable::Build(const TwzCMB &Archive, const TwzRegularFile &DataFile,
                        const TLeftOutSink &OnLeftOut)
{
    FTree.Build(Archive.Entries());
    const qsizetype count = FTree.EntryTotal();
    const qsizetype folders = FTree.FolderCount();
    // FNodes and the pairs in Later hold nodes as quint32. Nodes run from 1 to folders + count, so
    // that sum must fit.
    if (quint64(count) + quint64(folders) >= 0xFFFFFFFFULL)
        throw std::bad_alloc(); // more than the nodes can number
    // Every field is reset, so the table holds only what this call builds.
    FShown.assign(size_t(count), false);
    FEntryTag.assign(size_t(count), 0);
    FTags.clear();
    FNodes.clear();
    FMounted = FLeftOut = 0;

    // Extraction's checks: every entry needs its data file, an empty one too.
    const QString dataFileName = Archive.DataFileName();
    const bool hasData = !dataFileName.isEmpty() && DataFile.Handle() >= 0;
    const qint64 dataSize = DataFile.Size();
    qsizetype files = 0;
    for (qsizetype entry = 0; entry < count; ++entry) {
        if (FTree.IsUnsafe(entry) || FTree.DenotesFolder(entry) || !hasData ||
            !TwzEntryReader::Within(Archive.ItemOffset(entry), Archive.ItemSize(entry), dataSize))
            continue;
        // The tag is cached here so that Order hashes each entry name only once.
        FShown[size_t(entry)] = true;
        FEntryTag[size_t(entry)] = Tag(FTree.EntryName(entry));
        ++files;
    }

    // Each folder's names by tag; the later of two equal names left out.
    FFirst.resize(size_t(folders) + 1);
    FTags.reserve(size_t(folders + files));
    FNodes.reserve(size_t(folders + files));
    std::vector<quint64> keys;
    std::vector<std::pair<quint32, quint32>> later; // entry, the node keeping its name
    for (qsizetype folder = 0; folder < folders; ++folder) {
        FFirst[size_t(folder)] = quint32(FTags.size());
        Order(TwzNameTree::TFolder(folder), keys, later);
    }
    FFirst[size_t(folders)] = quint32(FTags.size());
    // Tags are needed only while ordering, so their memory is released here.
    FEntryTag = {};
    // Sorted by entry, the pairs are consumed by one forward iterator in the index-order pass
    // below.
    std::sort(later.begin(), later.end());

    // The reasons, in index order; the reader's own checks say why a range is not readable.
    const auto unreadable = [&](qint64 Offset, qint64 Bytes) {
        if (dataFileName.isEmpty())
            return Archive.NoDataFileReason();
        if (const auto check = TwzEntryReader::CheckRequest(dataFileName, Offset, Bytes);
            !check.Ok())
            return check.Reason;
        if (DataFile.Handle() < 0)
            return QCoreApplication::translate("cmbtool", "the data file cannot be read");
        return TwzEntryReader::CheckRange(Offset, Bytes, DataFile).Reason;
    };
    std::vector<std::string_view> components;
    auto nextLater = later.cbegin();
    for (qsizetype entry = 0; entry < count; ++entry) {
        const qint64 bytes = Archive.ItemSize(entry);
        const bool folderEntry = !FTree.IsUnsafe(entry) && FTree.DenotesFolder(entry);
        // The folder is there; an empty entry naming it is shown by it.
        if (FShown[size_t(entry)] || (folderEntry && bytes == 0)) {
            // Such an empty folder entry counts as mounted, though List and IsEntry still skip it.
            FShown[size_t(entry)] = true;
            ++FMounted;
            continue;
        }
        QString reason;
        if (FTree.IsUnsafe(entry)) {
            const QByteArrayView name = FTree.EntryName(entry);
            reason = TwzSafePath::SplitUtf8(std::string_view(name.data(), size_t(name.size())),
                                            components);
            // SplitUtf8 found no fault in the components, so the remaining cause is taken as
            // length.
            if (reason.isEmpty())
                reason = QCoreApplication::translate("cmbtool", "the name is too long");
        } else if (folderEntry) {
            reason = TwzExtraction::FolderWithBytesReason(bytes);
        } else if (nextLater != later.cend() && nextLater->first == quint32(entry)) {
            const TNode keeper = nextLater->second;
            ++nextLater;
            reason = IsFolder(keeper)
                         ? QCoreApplication::translate(
                               "cmbtool", "a folder of the same name (case ignored) is there")
                         : QCoreApplication::translate(
                               "cmbtool", "an earlier entry has the same name (case ignored): %1")
                               .arg(Archive.ItemName(EntryOf(keeper)));
        } else {
            reason = unreadable(Archive.ItemOffset(entry), bytes);
        }
        // Every entry lands in exactly one of FMounted and FLeftOut, so the two add up to the
        // entry total.
        ++FLeftOut;
        if (OnLeftOut)
            OnLeftOut(entry, reason);
    }
}

TMountTable::TNode TMountTable::Lookup(TNode Parent, QByteArrayView Name) const
{
    if (!IsFolder(Parent))
        return 0;
    const size_t folder = FolderOf(Parent);
    const auto begin = FTags.begin() + FFirst[folder];
    const auto end = FTags.begin() + FFirst[folder + 1];
    const quint32 tag = Tag(Name);
    // Names are unique with case ignored; the lookup itself keeps case.
    for (auto it = std::lower_bound(begin, end, tag); it != end && *it == tag; ++it) {
        const TNode node = FNodes[size_t(it - FTags.begin())];
        if (NameOf(node) == Name)
            return node;
    }
    return 0;
}

// Position counts sub-folders and then all of the folder's entries, hidden ones included, so Next
// values stay stable between calls. With 2 sub-folders and 3 entries, Position 3 resumes at the
// second entry.
void TMountTable::List(TNode Folder, qint64 Position, const TVisit &Visit) const
{
    if (!IsFolder(Folder))
        return;
    const auto subs = FTree.SubFolders(FolderOf(Folder));
    const auto entries = FTree.Entries(FolderOf(Folder));
    const auto total = qint64(subs.size() + entries.size());
    // A negative Position starts at 0.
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
