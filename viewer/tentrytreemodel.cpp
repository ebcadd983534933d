/*
 * Shows an archive's entries as a tree of folders built from their names, each folder listing its
 * shown sub-folders first and then its shown entries. SetArchive builds the tree, lays every
 * folder's sub-folders and entries out as one contiguous range each in flat arrays (FRows says
 * where), then applies the filter; sorting reorders each range in place and filtering compacts the
 * matches into parallel "shown" arrays. A model index carries its parent folder as internal id,
 * and its row selects a sub-folder or an entry within that folder's shown ranges. Edits become
 * whole-name renames of archive entries, emitted as RenameAsked; the tree changes only when the
 * archive does.
 */
#include "tentrytreemodel.h"

#include "tentrybrowser.h"
#include "tentrylistmodel.h"
#include "twzcmb.h"
#include "twznamefold.h"

#include <QApplication>
#include <QStyle>

#include <algorithm>
#include <string>
#include <string_view>

namespace {

bool IsSeparator(QChar C)
{
    return C == u'\\' || C == u'/';
}

// Where the Nth component of Name lies (N < 0: the last), counted as
// folders are made of a name: the parts between "\" and "/", empty ones and
// "." left out. False when there is none.
bool ComponentSpan(QStringView Name, int N, qsizetype &Start, qsizetype &End)
{
    bool found = false;
    int seen = 0;
    for (qsizetype i = 0; i <= Name.size();) {
        qsizetype j = i;
        while (j < Name.size() && !IsSeparator(Name[j]))
            ++j;
        const QStringView part = Name.sliced(i, j - i);
        // Empty parts (from "\\" or a leading or trailing separator) and "." parts do not count
        // toward N, so the index matches a folder's depth in the tree.
        if (!part.isEmpty() && part != u".") {
            if (N < 0 || seen == N) {
                Start = i;
                End = j;
                found = true;
                if (N >= 0)
                    return true;
            }
            ++seen;
        }
        i = j + 1;
    }
    return found;
}

// A name for a folder or an entry's last component: something, and no
// separator that would move it elsewhere.
bool IsComponent(const QString &Name)
{
    return !Name.isEmpty() && Name != u"." && Name != u".." &&
           std::none_of(Name.begin(), Name.end(), IsSeparator);
}

// Why Name cannot be one component of a path; empty when it can.
QString ComponentRefusal(const QString &Name)
{
    // The checks go from the plainest reason to the broadest, so an empty name or a dot name gets
    // its own message before the separator test in IsComponent would refuse it anyway.
    if (Name.isEmpty())
        return TEntryTreeModel::tr("a name cannot be empty");
    if (Name == u"." || Name == u"..")
        return TEntryTreeModel::tr("\".\" and \"..\" are not names");
    if (!IsComponent(Name))
        return TEntryTreeModel::tr("a name in the folder view cannot hold \\ or /");
    return QString();
}

} // namespace

TEntryTreeModel::TEntryTreeModel(QObject *Parent) : QAbstractItemModel(Parent)
{
    FLocale.setNumberOptions(QLocale::DefaultNumberOptions);
    // With no application style the icons stay null and rows show no decoration.
    if (QStyle *style = QApplication::style()) {
        FFolderIcon = style->standardIcon(QStyle::SP_DirIcon);
        FFileIcon = style->standardIcon(QStyle::SP_FileIcon);
        FWarningIcon = style->standardIcon(QStyle::SP_MessageBoxWarning);
    }
}

void TEntryTreeModel::SetArchive(const TwzCMB *Archive)
{
    // Every derived array is emptied inside the reset so no view can read ranges that belong to
    // the previous archive.
    beginResetModel();
    FArchive = Archive;
    FSortColumn = NoSort;
    FSortOrder = Qt::AscendingOrder;
    FTree.Clear();
    FRows = {};
    FSubOrder = {};
    FSubShown = {};
    FEntryOrder = {};
    FEntryShown = {};
    FFiltering = false;
    if (FArchive) {
        try {
            FTree.Build(FArchive->Entries());
            BuildOrder();
        } catch (...) {
            // Shown empty rather than half built; the caller hears of it.
            FTree.Clear();
            FRows = {};
            endResetModel();
            throw;
        }
    }
    // ApplyFilter also runs with no filter: it is what fills each folder's shown counts, totals
    // and row numbers.
    ApplyFilter();
    endResetModel();
}

void TEntryTreeModel::BuildOrder()
{
    // Each folder gets one range in FSubOrder and one in FEntryOrder, in folder order. Example:
    // root with sub-folders 1, 2 and entry 0, and folder 1 with entries 3, 4: root has SubStart 0,
    // SubCount 2, EntryStart 0, EntryCount 1; folder 1 has SubStart 2, SubCount 0, EntryStart 1,
    // EntryCount 2.
    const auto folders = size_t(FTree.FolderCount());
    FRows.assign(folders, TRows());
    FSubOrder.clear();
    FEntryOrder.clear();
    // A reservation only: one slot per folder other than the root.
    FSubOrder.reserve(folders > 0 ? folders - 1 : 0);
    FEntryOrder.reserve(size_t(FTree.EntryTotal()));
    for (size_t folder = 0; folder < folders; ++folder) {
        TRows &rows = FRows[folder];
        const auto subs = FTree.SubFolders(TFolder(folder));
        const auto entries = FTree.Entries(TFolder(folder));
        rows.SubStart = quint32(FSubOrder.size());
        rows.SubCount = quint32(subs.size());
        rows.EntryStart = quint32(FEntryOrder.size());
        rows.EntryCount = quint32(entries.size());
        FSubOrder.insert(FSubOrder.end(), subs.begin(), subs.end());
        FEntryOrder.insert(FEntryOrder.end(), entries.begin(), entries.end());
    }
}

void TEntryTreeModel::SetDetails(bool On)
{
    // Unchanged: no column signals at all.
    if (On == FDetails)
        return;
    if (On) {
        // Both detail columns come and go together; the flag flips between begin and end so
        // columnCount already answers with the new count when the end signal is sent.
        beginInsertColumns(QModelIndex(), SizeColumn, OffsetColumn);
        FDetails = true;
        endInsertColumns();
    } else {
        beginRemoveColumns(QModelIndex(), SizeColumn, OffsetColumn);
        FDetails = false;
        endRemoveColumns();
    }
}

void TEntryTreeModel::SetFilter(const QString &Text)
{
    // The same text would only rebuild identical rows.
    if (Text == FFilter)
        return;
    // A longer text keeps a subset of what the shorter one kept: typing
    // tests only the entries on show.
    const bool narrowing = FFiltering && !FFilter.isEmpty() && Text.startsWith(FFilter) &&
                           !FFilter.back().isHighSurrogate();
    beginResetModel();
    FFilter = Text;
    FMatcher = TwzWildcard::Containing(Text);
    ApplyFilter(narrowing);
    endResetModel();
}

void TEntryTreeModel::ApplyFilter(bool Narrowing)
{
    // No archive counts as unfiltered, whatever the text.
    FFiltering = !FFilter.isEmpty() && FArchive;
    const size_t folders = FRows.size();
    if (!FFiltering) {
        FSubShown = {};
        FEntryShown = {};
        for (size_t folder = 0; folder < folders; ++folder) {
            TRows &rows = FRows[folder];
            rows.SubShown = rows.SubCount;
            // Unfiltered, every folder shows all of its sub-folders and entries, and its totals
            // come straight from the tree.
            rows.EntryShown = rows.EntryCount;
            rows.ShownEntries = FTree.EntryCount(TFolder(folder));
            rows.ShownBytes = FTree.TotalSize(TFolder(folder));
        }
        NumberRows();
        return;
    }
    // Each folder's matching entries go to the front of its range, in
    // their order; the totals add up from the last folder to the first, as
    // a folder comes after its parent.
    Narrowing = Narrowing && FEntryShown.size() == FEntryOrder.size();
    FEntryShown.resize(FEntryOrder.size());
    FSubShown.resize(FSubOrder.size());
    // When narrowing, the pass reads and writes FEntryShown itself: shown never exceeds i, so each
    // write lands at or before the slot being read.
    const std::vector<quint32> &from = Narrowing ? FEntryShown : FEntryOrder;
    for (size_t folder = 0; folder < folders; ++folder) {
        TRows &rows = FRows[folder];
        const quint32 count = Narrowing ? rows.EntryShown : rows.EntryCount;
        quint32 shown = 0;
        qint64 bytes = 0;
        for (quint32 i = 0; i < count; ++i) {
            const quint32 entry = from[rows.EntryStart + i];
            const QUtf8StringView name = FArchive->ItemNameUtf8(entry);
            if (FMatcher.Matches(QByteArrayView(name.data(), name.size()))) {
                FEntryShown[rows.EntryStart + shown++] = entry;
                // Negative sizes add nothing to the byte total.
                bytes += qMax<qint32>(0, FArchive->ItemSize(entry));
            }
        }
        rows.EntryShown = shown;
        rows.ShownEntries = shown;
        rows.ShownBytes = bytes;
    }
    // Folder 0 is the root and has no parent, so the loop stops at 1. Example: folder 3 under
    // folder 1 under the root adds into 1 before 1 adds into the root, so the root's total
    // includes 3.
    for (size_t folder = folders; folder-- > 1;) {
        TRows &parent = FRows[FTree.Parent(TFolder(folder))];
        parent.ShownEntries += FRows[folder].ShownEntries;
        parent.ShownBytes += FRows[folder].ShownBytes;
    }
    // Sub-folders are kept only after the totals are complete, because a folder with no matches of
    // its own may hold matches deeper down; a folder whose whole subtree matches nothing
    // disappears.
    for (TRows &rows : FRows) {
        quint32 shown = 0;
        for (quint32 i = 0; i < rows.SubCount; ++i) {
            const TFolder sub = FSubOrder[rows.SubStart + i];
            if (FRows[sub].ShownEntries > 0)
                FSubShown[rows.SubStart + shown++] = sub;
        }
        rows.SubShown = shown;
    }
    NumberRows();
}

// Each shown folder's Row is its position among its parent's shown sub-folders; parent() and
// IndexOfFolder read it back. SubRows() is the sub-folder list the rows are drawn from.
void TEntryTreeModel::NumberRows()
{
    const std::vector<TFolder> &subs = SubRows();
    for (TRows &rows : FRows) {
        for (quint32 i = 0; i < rows.SubShown; ++i)
            FRows[subs[rows.SubStart + i]].Row = i;
    }
}

void TEntryTreeModel::sort(int Column, Qt::SortOrder Order)
{
    // Columns outside the three, NoSort included, are ignored.
    if (Column >= NameColumn && Column <= OffsetColumn)
        Reorder(Column, Order);
}

void TEntryTreeModel::SortByIndex()
{
    // Already in index order: no layout change is sent.
    if (FSortColumn != NoSort)
        Reorder(NoSort, Qt::AscendingOrder);
}

void TEntryTreeModel::Reorder(int Column, Qt::SortOrder Order)
{
    // The rows move under the view: what it keeps (open folders, the
    // selection, the current row) follows the folders and entries.
    emit layoutAboutToBeChanged({}, QAbstractItemModel::VerticalSortHint);
    // Persistent indexes are turned into folder and entry identities before the order changes,
    // since afterwards their rows would point at other items.
    const QModelIndexList before = persistentIndexList();
    std::vector<std::pair<TFolder, qsizetype>> items;
    items.reserve(size_t(before.size()));
    for (const QModelIndex &index : before)
        items.emplace_back(FolderAt(index), EntryAt(index));
    FSortColumn = Column;
    FSortOrder = Order;
    SortFolders();
    SortEntries();
    // The shown arrays are copies made in the old order, so the filter is applied again over the
    // new one.
    ApplyFilter();
    // Where each entry is now, for many persistent rows at once.
    std::vector<quint32> entryRow;
    // Past 64 persistent indexes one table of entry to row is built over all entries, instead of
    // IndexOfEntry's linear search within the folder for each index. quint32(-1) marks an entry
    // that is not shown.
    if (before.size() > 64) {
        entryRow.assign(size_t(FTree.EntryTotal()), quint32(-1));
        const std::vector<quint32> &entries = EntryRows();
        for (const TRows &rows : FRows)
            for (quint32 i = 0; i < rows.EntryShown; ++i)
                entryRow[entries[rows.EntryStart + i]] = rows.SubShown + i;
    }
    QModelIndexList after;
    after.reserve(before.size());
    for (qsizetype i = 0; i < before.size(); ++i) {
        const auto &[folder, entry] = items[size_t(i)];
        QModelIndex now;
        if (folder != NoFolder) {
            now = IndexOfFolder(folder);
        } else if (entry >= 0 && !entryRow.empty()) {
            const quint32 row = entryRow[size_t(entry)];
            if (row != quint32(-1))
                now = createIndex(int(row), 0, quintptr(FTree.EntryFolder(entry)));
        } else if (entry >= 0) {
            now = IndexOfEntry(entry);
        }
        // The new index keeps the column the old one had; an item that is no longer shown maps to
        // an invalid index.
        after.append(now.isValid() ? now.siblingAtColumn(before[i].column()) : now);
    }
    changePersistentIndexList(before, after);
    emit layoutChanged({}, QAbstractItemModel::VerticalSortHint);
}

void TEntryTreeModel::SortFolders()
{
    // Sub-folders by name (also for the offset, which a folder has not) or by size.
    const bool ascending = FSortOrder == Qt::AscendingOrder;
    // Every range is reset to the tree's order first, so a sort always starts from it and
    // SortByIndex needs nothing more.
    for (size_t folder = 0; folder < FRows.size(); ++folder) {
        const auto subs = FTree.SubFolders(TFolder(folder));
        std::copy(subs.begin(), subs.end(), FSubOrder.begin() + FRows[folder].SubStart);
    }
    if (FSortColumn == NoSort)
        return;
    if (FSortColumn == SizeColumn) {
        for (const TRows &rows : FRows) {
            const auto begin = FSubOrder.begin() + rows.SubStart;
            // Stable: folders of equal total size keep the tree's order.
            std::stable_sort(begin, begin + rows.SubCount, [&](TFolder A, TFolder B) {
                const qint64 a = FTree.TotalSize(A), b = FTree.TotalSize(B);
                return ascending ? a < b : b < a;
            });
        }
        return;
    }
    // The tree's order is by name; the other way round needs keys.
    if (!ascending) {
        std::vector<std::string> keys(FRows.size());
        // Folder 0 is the root, which is nobody's sub-folder; its key stays empty.
        for (size_t folder = 1; folder < FRows.size(); ++folder)
            TwzNameFold::AppendSortKey(FTree.FolderName(TFolder(folder)), keys[folder]);
        for (const TRows &rows : FRows) {
            const auto begin = FSubOrder.begin() + rows.SubStart;
            std::stable_sort(begin, begin + rows.SubCount, [&](TFolder A, TFolder B) {
                return ascending ? keys[A] < keys[B] : keys[B] < keys[A];
            });
        }
    }
}

void TEntryTreeModel::SortEntries()
{
    // Each folder's range from index order, then sorted in place; equal
    // keys fall into index order.
    for (size_t folder = 0; folder < FRows.size(); ++folder) {
        const auto entries = FTree.Entries(TFolder(folder));
        std::copy(entries.begin(), entries.end(), FEntryOrder.begin() + FRows[folder].EntryStart);
    }
    const bool ascending = FSortOrder == Qt::AscendingOrder;
    if (FSortColumn == NoSort)
        return;
    if (FSortColumn != NameColumn) {
        const bool bySize = FSortColumn == SizeColumn;
        for (const TRows &rows : FRows) {
            const auto begin = FEntryOrder.begin() + rows.EntryStart;
            // Size and offset keys are compared as qint32.
            std::stable_sort(begin, begin + rows.EntryCount, [&](quint32 A, quint32 B) {
                const qint32 a = bySize ? FArchive->ItemSize(A) : FArchive->ItemOffset(A);
                const qint32 b = bySize ? FArchive->ItemSize(B) : FArchive->ItemOffset(B);
                return ascending ? a < b : b < a;
            });
        }
        return;
    }
    // Every shown name's key once, in one buffer.
    const auto count = size_t(FTree.EntryTotal());
    std::string keys;
    // starts holds one more slot than there are entries, so an entry's key runs from starts[Entry]
    // to starts[Entry + 1]. Example: keys "ab" and "c" give starts {0, 2, 3}, so entry 1 is "c".
    std::vector<quint64> starts(count + 1);
    for (size_t i = 0; i < count; ++i) {
        starts[i] = keys.size();
        TwzNameFold::AppendSortKey(FTree.EntryName(qsizetype(i)), keys);
    }
    starts[count] = keys.size();
    const auto key = [&](quint32 Entry) {
        return std::string_view(keys.data() + starts[Entry], starts[Entry + 1] - starts[Entry]);
    };
    for (const TRows &rows : FRows) {
        const auto begin = FEntryOrder.begin() + rows.EntryStart;
        std::stable_sort(begin, begin + rows.EntryCount, [&](quint32 A, quint32 B) {
            return ascending ? key(A) < key(B) : key(B) < key(A);
        });
    }
}

TEntryTreeModel::TFolder TEntryTreeModel::FolderAt(const QModelIndex &Index) const
{
    // Indexes of another model are refused before their internal id is read as a folder.
    if (!Index.isValid() || Index.model() != this)
        return NoFolder;
    const auto parent = TFolder(Index.internalId());
    if (parent >= FRows.size())
        return NoFolder;
    const TRows &rows = FRows[parent];
    // Rows below SubShown are sub-folders; rows from SubShown onward are entries.
    return quint32(Index.row()) < rows.SubShown ? SubRows()[rows.SubStart + quint32(Index.row())]
                                                : NoFolder;
}

qsizetype TEntryTreeModel::EntryAt(const QModelIndex &Index) const
{
    if (!Index.isValid() || Index.model() != this)
        return -1;
    const auto parent = TFolder(Index.internalId());
    if (parent >= FRows.size())
        return -1;
    const TRows &rows = FRows[parent];
    const auto row = quint32(Index.row());
    // Example: SubShown 2 and EntryShown 3 make rows 2 to 4 entries, read at EntryStart + 0 to 2.
    if (row < rows.SubShown || row >= rows.SubShown + rows.EntryShown)
        return -1;
    return EntryRows()[rows.EntryStart + row - rows.SubShown];
}

QModelIndex TEntryTreeModel::IndexOfFolder(TFolder Folder) const
{
    // The root has no row of its own, and a folder with no shown entries is hidden by the filter.
    if (Folder == TwzNameTree::Root || Folder >= FRows.size() || FRows[Folder].ShownEntries == 0)
        return QModelIndex();
    return createIndex(int(FRows[Folder].Row), 0, quintptr(FTree.Parent(Folder)));
}

QModelIndex TEntryTreeModel::IndexOfEntry(qsizetype Entry) const
{
    if (Entry < 0 || Entry >= FTree.EntryTotal())
        return QModelIndex();
    const TFolder folder = FTree.EntryFolder(Entry);
    const TRows &rows = FRows[folder];
    const auto begin = EntryRows().begin() + rows.EntryStart;
    // Linear in the folder's shown entries; Reorder uses a table instead when many indexes move.
    const auto found = std::find(begin, begin + rows.EntryShown, quint32(Entry));
    if (found == begin + rows.EntryShown)
        return QModelIndex();
    return createIndex(int(rows.SubShown + (found - begin)), 0, quintptr(folder));
}

qint64 TEntryTreeModel::ShownEntryCount() const
{
    // After ApplyFilter the root's total includes every folder below it.
    return FRows.empty() ? 0 : FRows[TwzNameTree::Root].ShownEntries;
}

QString TEntryTreeModel::FolderPrefix(TFolder Folder) const
{
    QString prefix;
    // Built from the folder up to the root, each name followed by "\". Example: folder b under a
    // gives "a\b\"; the root gives an empty string.
    for (; Folder != TwzNameTree::Root && Folder < FRows.size(); Folder = FTree.Parent(Folder))
        prefix.prepend(QString::fromUtf8(FTree.FolderName(Folder)) + u'\\');
    return prefix;
}

TEntryTreeModel::TFolder TEntryTreeModel::FindFolder(const QString &Prefix) const
{
    if (FRows.empty())
        return NoFolder;
    TFolder folder = TwzNameTree::Root;
    // Case ignored, as folders are merged: a folder renamed into another
    // may show that one's spelling.
    for (const QString &part : Prefix.split(u'\\', Qt::SkipEmptyParts)) {
        const QString folded = part.toCaseFolded();
        const auto subs = FTree.SubFolders(folder);
        const auto found = std::find_if(subs.begin(), subs.end(), [&](TFolder Sub) {
            return QString::fromUtf8(FTree.FolderName(Sub)).toCaseFolded() == folded;
        });
        if (found == subs.end())
            return NoFolder;
        folder = *found;
    }
    return folder;
}

void TEntryTreeModel::MarkSelected(const QItemSelection &Selection, std::vector<bool> &Folders,
                                   std::vector<bool> &Entries) const
{
    // Both vectors are sized to the whole tree so callers can index them by folder or entry
    // number.
    Folders.assign(FRows.size(), false);
    Entries.assign(size_t(FTree.EntryTotal()), false);
    for (const QItemSelectionRange &range : Selection) {
        if (!range.isValid() || range.model() != this)
            continue;
        const QModelIndex parent = range.parent();
        for (int row = range.top(); row <= range.bottom(); ++row) {
            // Each row is looked up in column 0, whatever columns the range spans.
            const QModelIndex at = index(row, 0, parent);
            const TFolder folder = FolderAt(at);
            if (folder != NoFolder)
                Folders[folder] = true;
            else if (const qsizetype entry = EntryAt(at); entry >= 0)
                Entries[size_t(entry)] = true;
        }
    }
}

QItemSelection TEntryTreeModel::SelectionOf(const std::vector<bool> &Folders,
                                            const std::vector<bool> &Entries) const
{
    QItemSelection selection;
    const int lastColumn = columnCount() - 1;
    const std::vector<TFolder> &subs = SubRows();
    const std::vector<quint32> &shown = EntryRows();
    for (size_t folder = 0; folder < FRows.size(); ++folder) {
        const TRows &rows = FRows[folder];
        // What lies under a selected folder is in it already: selected
        // again it would stay selected unseen once the folder is closed.
        if (rows.ShownEntries == 0 || (folder != TwzNameTree::Root && folder < Folders.size() &&
                                       UnderMarked(TFolder(folder), Folders)))
            continue;
        const auto marked = [&](quint32 Row) {
            if (Row < rows.SubShown) {
                const TFolder sub = subs[rows.SubStart + Row];
                return sub < Folders.size() && Folders[sub];
            }
            const quint32 entry = shown[rows.EntryStart + Row - rows.SubShown];
            return entry < Entries.size() && Entries[entry];
        };
        // Runs of consecutive marked rows become one range spanning all columns. Example: marked
        // rows 1, 2, 3 and 5 give ranges 1 to 3 and 5 to 5; a run may cross from folder rows into
        // entry rows.
        const quint32 rowCount = rows.SubShown + rows.EntryShown;
        for (quint32 row = 0; row < rowCount;) {
            if (!marked(row)) {
                ++row;
                continue;
            }
            const quint32 first = row;
            while (row + 1 < rowCount && marked(row + 1))
                ++row;
            selection.append(
                QItemSelectionRange(createIndex(int(first), 0, quintptr(folder)),
                                    createIndex(int(row), lastColumn, quintptr(folder))));
            ++row;
        }
    }
    return selection;
}

bool TEntryTreeModel::UnderMarked(TFolder Folder, const std::vector<bool> &Marked) const
{
    // Folder itself counts, the root does not. Callers that ask only about ancestors pass the
    // parent. Marked must cover every folder on the way up.
    for (; Folder != TwzNameTree::Root; Folder = FTree.Parent(Folder)) {
        if (Marked[Folder])
            return true;
    }
    return false;
}

std::vector<qsizetype> TEntryTreeModel::SelectedEntries(const QItemSelection &Selection,
                                                        bool Under) const
{
    std::vector<bool> folders, entries;
    MarkSelected(Selection, folders, entries);
    if (!Under)
        folders.assign(folders.size(), false);
    std::vector<qsizetype> result;
    if (FRows.empty())
        return result;
    // Depth first through what is shown, as the rows are listed: a
    // folder's sub-folders, then its entries. A folder taken whole takes
    // everything shown below it.
    const std::vector<TFolder> &subs = SubRows();
    const std::vector<quint32> &shown = EntryRows();
    // An explicit stack walks the tree in row order: a step's folder, whether an ancestor was
    // selected whole, and which shown sub-folder comes next.
    struct TStep
    {
        TFolder Folder;
        bool All;
        quint32 NextSub;
    };
    std::vector<TStep> path{{TwzNameTree::Root, false, 0}};
    while (!path.empty()) {
        TStep &step = path.back();
        const TRows &rows = FRows[step.Folder];
        if (step.NextSub < rows.SubShown) {
            // NextSub is advanced through step before push_back, which may move path's storage and
            // leave step pointing nowhere.
            const TFolder sub = subs[rows.SubStart + step.NextSub++];
            path.push_back({sub, step.All || folders[sub], 0});
            continue;
        }
        for (quint32 i = 0; i < rows.EntryShown; ++i) {
            const quint32 entry = shown[rows.EntryStart + i];
            if (step.All || entries[entry])
                result.push_back(entry);
        }
        path.pop_back();
    }
    return result;
}

void TEntryTreeModel::Account(const QItemSelection &Selection, qint64 &Entries, qint64 &Bytes) const
{
    Entries = 0;
    Bytes = 0;
    std::vector<bool> folders, marked;
    MarkSelected(Selection, folders, marked);
    for (size_t folder = 1; folder < folders.size(); ++folder) {
        // A folder counts only when no ancestor is selected, so nested selected folders are not
        // counted twice. Example: selecting folder a (5 entries, 100 bytes) and entry a\x gives 5
        // and 100, as x lies under a.
        if (folders[folder] && !UnderMarked(FTree.Parent(TFolder(folder)), folders)) {
            Entries += FRows[folder].ShownEntries;
            Bytes += FRows[folder].ShownBytes;
        }
    }
    for (size_t entry = 0; entry < marked.size(); ++entry) {
        if (marked[entry] && !UnderMarked(FTree.EntryFolder(qsizetype(entry)), folders)) {
            ++Entries;
            // Negative sizes add nothing, as in the filter's totals.
            Bytes += qMax<qint32>(0, FArchive->ItemSize(qsizetype(entry)));
        }
    }
}

QString TEntryTreeModel::Caption(qsizetype Entry) const
{
    return FArchive->ItemName(Entry);
}

QString TEntryTreeModel::FolderName(TFolder Folder) const
{
    return QString::fromUtf8(FTree.FolderName(Folder));
}

QString TEntryTreeModel::EntryName(qsizetype Entry) const
{
    return QString::fromUtf8(FTree.EntryName(Entry));
}

bool TEntryTreeModel::RenamedEntry(qsizetype Entry, const QString &Name, QString &NewName) const
{
    const QString caption = this->Caption(Entry);
    if (FTree.IsUnsafe(Entry)) {
        // Shown whole: edited whole, as in the flat list.
        NewName = Name;
        return !Name.isEmpty();
    }
    qsizetype start = 0, end = 0;
    if (!IsComponent(Name) || !ComponentSpan(caption, -1, start, end))
        return false;
    // Only the last component is replaced, so the caption's separators stay as they were. Example:
    // "img\old.png" with "new.png" replaces 4 to 11 and gives "img\new.png".
    NewName = QString(caption).replace(start, end - start, Name);
    return true;
}

bool TEntryTreeModel::RenamedFolder(TFolder Folder, const QString &Name, QList<qsizetype> &Entries,
                                    QStringList &Names) const
{
    if (!IsComponent(Name))
        return false;
    // The folder is the Depth-th component of every name under it, those a
    // filter hides too: the folder must not split in two.
    const int component = FTree.Depth(Folder) - 1;
    const auto rename = [&](quint32 Entry) {
        const QString caption = this->Caption(Entry);
        qsizetype start = 0, end = 0;
        // An entry whose name has no such component is left out of the rename.
        if (ComponentSpan(caption, component, start, end)) {
            Entries << Entry;
            Names << QString(caption).replace(start, end - start, Name);
        }
    };
    // An entry naming the folder itself ("img\") shows beside it, in its
    // parent: it goes with the folder.
    const QString key = TwzNameFold::Key(QString::fromUtf8(FTree.FolderName(Folder)));
    for (const quint32 entry : FTree.Entries(FTree.Parent(Folder))) {
        if (FTree.DenotesFolder(entry) &&
            TwzNameFold::Key(QString::fromUtf8(FTree.EntryName(entry))) == key)
            rename(entry);
    }
    // All entries under the folder are renamed, those hidden by the filter included, as they come
    // from the tree and not from the shown arrays.
    std::vector<TFolder> pending{Folder};
    while (!pending.empty()) {
        const TFolder current = pending.back();
        pending.pop_back();
        for (const quint32 entry : FTree.Entries(current))
            rename(entry);
        const auto subs = FTree.SubFolders(current);
        pending.insert(pending.end(), subs.begin(), subs.end());
    }
    return true;
}

QModelIndex TEntryTreeModel::index(int Row, int Column, const QModelIndex &Parent) const
{
    // Rows of an empty model, and columns past the ones now on show, have no index.
    if (Row < 0 || Column < 0 || Column >= columnCount() || FRows.empty())
        return QModelIndex();
    TFolder folder = TwzNameTree::Root;
    if (Parent.isValid()) {
        // Any column of a folder row can serve as parent; its row in column 0 names the folder.
        folder = FolderAt(Parent.siblingAtColumn(0));
        if (folder == NoFolder)
            return QModelIndex();
    }
    const TRows &rows = FRows[folder];
    if (quint32(Row) >= rows.SubShown + rows.EntryShown)
        return QModelIndex();
    // The internal id is the folder that holds the row, not the item the row shows.
    return createIndex(Row, Column, quintptr(folder));
}

QModelIndex TEntryTreeModel::parent(const QModelIndex &Child) const
{
    if (!Child.isValid())
        return QModelIndex();
    const auto folder = TFolder(Child.internalId());
    // Rows of the root have no parent index.
    if (folder == TwzNameTree::Root || folder >= FRows.size())
        return QModelIndex();
    // The parent index is the folder's own row, placed within its own parent.
    return createIndex(int(FRows[folder].Row), 0, quintptr(FTree.Parent(folder)));
}

int TEntryTreeModel::rowCount(const QModelIndex &Parent) const
{
    // Only column 0 holds children, as the item views expect.
    if (FRows.empty() || (Parent.isValid() && Parent.column() != 0))
        return 0;
    const TFolder folder = Parent.isValid() ? FolderAt(Parent) : TwzNameTree::Root;
    if (folder == NoFolder)
        return 0;
    return int(FRows[folder].SubShown + FRows[folder].EntryShown);
}

bool TEntryTreeModel::hasChildren(const QModelIndex &Parent) const
{
    // Answered from the shown rows, so a folder without shown children shows no expander.
    return rowCount(Parent) > 0;
}

int TEntryTreeModel::columnCount(const QModelIndex &) const
{
    return FDetails ? 3 : 1;
}

QVariant TEntryTreeModel::data(const QModelIndex &Index, int Role) const
{
    if (!Index.isValid() || !FArchive)
        return QVariant();
    const TFolder folder = FolderAt(Index);
    const qsizetype entry = folder == NoFolder ? EntryAt(Index) : -1;
    if (folder == NoFolder && entry < 0)
        return QVariant();
    switch (Index.column()) {
    case NameColumn:
        if (Role == Qt::DisplayRole || Role == Qt::EditRole)
            return folder != NoFolder ? FolderName(folder) : EntryName(entry);
        if (Role == Qt::DecorationRole)
            return folder != NoFolder      ? FFolderIcon
                   : FTree.IsUnsafe(entry) ? FWarningIcon
                                           : FFileIcon;
        if (Role == Qt::ToolTipRole && entry >= 0)
            return Caption(entry);
        break;
    case SizeColumn:
    case OffsetColumn:
        if (Role == Qt::DisplayRole) {
            // Folder sizes and counts are the filtered totals ApplyFilter added up, not the
            // tree's.
            if (folder != NoFolder) {
                // A folder has no offset: its column says how many entries it holds.
                return Index.column() == SizeColumn
                           ? FLocale.toString(FRows[folder].ShownBytes)
                           : TEntryBrowser::tr("Entries: %1")
                                 .arg(FLocale.toString(FRows[folder].ShownEntries));
            }
            // Sizes get thousands separators through FLocale; offsets are plain numbers.
            return Index.column() == SizeColumn ? FLocale.toString(FArchive->ItemSize(entry))
                                                : QString::number(FArchive->ItemOffset(entry));
        }
        if (Role == Qt::TextAlignmentRole)
            return QVariant::fromValue(Qt::AlignRight | Qt::AlignVCenter);
        break;
    }
    return QVariant();
}

bool TEntryTreeModel::setData(const QModelIndex &Index, const QVariant &Value, int Role)
{
    if (!Index.isValid() || Index.column() != NameColumn || Role != Qt::EditRole || !FArchive)
        return false;
    const TFolder folder = FolderAt(Index);
    const qsizetype entry = folder == NoFolder ? EntryAt(Index) : -1;
    const QString name = Value.toString();
    const QString old = data(Index, Qt::EditRole).toString();
    // An unchanged name is accepted without asking for a rename.
    if (name == old)
        return true;
    // An unsafe entry is shown, and edited, whole.
    const bool whole = folder == NoFolder && entry >= 0 && FTree.IsUnsafe(entry);
    // An unsafe entry is edited whole, so only emptiness is refused for it; every other name must
    // pass as one component. A refusal is reported with its reason through RenameRefused, and the
    // edit is declined.
    const QString why =
        whole ? (name.isEmpty() ? ComponentRefusal(name) : QString()) : ComponentRefusal(name);
    if (!why.isEmpty()) {
        emit RenameRefused(old, name, why);
        return false;
    }
    QList<qsizetype> entries;
    QStringList names;
    if (folder != NoFolder) {
        if (!RenamedFolder(folder, name, entries, names))
            return false;
        // The old and new prefixes go with the request, so folder-based state can follow the
        // rename.
        const QString old = FolderPrefix(folder);
        // The folder's own component is the last one of its prefix.
        const QString renamed = FolderPrefix(FTree.Parent(folder)) + name + u'\\';
        emit RenameAsked(entries, names, old, renamed);
        return true;
    }
    QString newName;
    if (entry < 0 || !RenamedEntry(entry, name, newName))
        return false;
    // The row shows the name the archive has until the rename comes back.
    emit RenameAsked({entry}, {newName}, QString(), QString());
    return true;
}

void TEntryTreeModel::Retranslate()
{
    // Same labels, new language: the views only need to ask again for every header.
    emit headerDataChanged(Qt::Horizontal, 0, columnCount() - 1);
}

QVariant TEntryTreeModel::headerData(int Section, Qt::Orientation Orientation, int Role) const
{
    // Shared with the flat list so both views label their columns alike.
    return TEntryListModel::ColumnHeader(Section, Orientation, Role);
}

Qt::ItemFlags TEntryTreeModel::flags(const QModelIndex &Index) const
{
    if (!Index.isValid())
        return Qt::NoItemFlags;
    Qt::ItemFlags flags = Qt::ItemIsSelectable | Qt::ItemIsEnabled | Qt::ItemIsDragEnabled;
    // Only folder rows can be expanded.
    if (FolderAt(Index) == NoFolder)
        flags |= Qt::ItemNeverHasChildren;
    // Folders and entries are both editable in the name column only.
    if (Index.column() == NameColumn)
        flags |= Qt::ItemIsEditable;
    return flags;
}
