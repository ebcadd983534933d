#pragma once

#include "twznametree.h"

#include <QByteArrayView>
#include <QString>

#include <functional>
#include <utility>
#include <vector>

class TwzCMB;
class TwzRegularFile;

// What `mount` shows of an archive: its folder tree as nodes numbered for
// the file system (1 the root, then the folders, then the entries), each
// folder's names ordered by a hash of the name (case ignored) for lookup, and
// the entries that cannot be files left out: an unsafe name, a range outside
// the data file, a name that compares equal (case ignored) to an earlier
// entry's or a folder's in the same folder. Read-only once built, so many
// threads may use it.
class TMountTable
{
public:
    using TNode = quint64;
    static constexpr TNode RootNode = 1;
    // Called for each entry left out, in index order.
    using TLeftOutSink = std::function<void(qsizetype Entry, const QString &Reason)>;

    TMountTable();
    ~TMountTable();
    TMountTable(const TMountTable &) = delete;
    TMountTable &operator=(const TMountTable &) = delete;

    // DataFile: the archive's data file, opened and locked (not open when
    // it could not be: every entry with bytes is left out then). Throws
    // std::bad_alloc when memory runs out.
    void Build(const TwzCMB &Archive, const TwzRegularFile &DataFile,
               const TLeftOutSink &OnLeftOut);

    qint64 Mounted() const { return FMounted; }
    qint64 LeftOut() const { return FLeftOut; }
    const TwzNameTree &Tree() const { return FTree; }

    bool IsFolder(TNode Node) const { return Node >= RootNode && Node < FirstEntryNode(); }
    // The folder or entry of a node; false for a node that names none shown.
    bool IsEntry(TNode Node) const;
    TwzNameTree::TFolder FolderOf(TNode Node) const { return TwzNameTree::TFolder(Node - 1); }
    qsizetype EntryOf(TNode Node) const { return qsizetype(Node - FirstEntryNode()); }
    TNode FolderNode(TwzNameTree::TFolder Folder) const { return TNode(Folder) + 1; }
    TNode EntryNode(qsizetype Entry) const { return FirstEntryNode() + TNode(Entry); }

    // The node named Name (exactly, as listed) in folder node Parent; 0 when none.
    TNode Lookup(TNode Parent, QByteArrayView Name) const;

    // The folder's names from Position on (sub-folders first, then entries;
    // left-out entries skipped), each with its node and the position after
    // it, until Visit returns false.
    using TVisit = std::function<bool(QByteArrayView Name, TNode Node, qint64 Next)>;
    void List(TNode Folder, qint64 Position, const TVisit &Visit) const;

private:
    TNode FirstEntryNode() const { return TNode(FTree.FolderCount()) + 1; }
    QByteArrayView NameOf(TNode Node) const;
    static quint32 Tag(QByteArrayView Name) { return quint32(TwzNameTree::NameHash(Name) >> 32); }
    // Orders folder Folder's names (its sub-folders and the entries marked
    // in FShown) by tag into FTags and FNodes, leaving out (unmarking) each
    // entry whose name another one before it has; Later gets each such
    // entry with the node that keeps the name.
    void Order(TwzNameTree::TFolder Folder, std::vector<quint64> &Keys,
               std::vector<std::pair<quint32, quint32>> &Later);

    TwzNameTree FTree;
    std::vector<bool> FShown;       // per entry
    std::vector<quint32> FEntryTag; // per entry, while building
    // Folder f's names are at FFirst[f] to FFirst[f + 1] in FTags and FNodes.
    std::vector<quint32> FFirst;
    std::vector<quint32> FTags;
    std::vector<quint32> FNodes;
    qint64 FMounted = 0;
    qint64 FLeftOut = 0;
};
