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
    bool Found = false;
    int Seen = 0;
    for (qsizetype i = 0; i <= Name.size();) {
        qsizetype j = i;
        while (j < Name.size() && !IsSeparator(Name[j]))
            ++j;
        const QStringView Part = Name.sliced(i, j - i);
        if (!Part.isEmpty() && Part != u".") {
            if (N < 0 || Seen == N) {
                Start = i;
                End = j;
                Found = true;
                if (N >= 0)
                    return true;
            }
            ++Seen;
        }
        i = j + 1;
    }
    return Found;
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
    if (QStyle *Style = QApplication::style()) {
        FFolderIcon = Style->standardIcon(QStyle::SP_DirIcon);
        FFileIcon = Style->standardIcon(QStyle::SP_FileIcon);
        FWarningIcon = Style->standardIcon(QStyle::SP_MessageBoxWarning);
    }
}

void TEntryTreeModel::SetArchive(const TwzCMB *Archive)
{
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
    ApplyFilter();
    endResetModel();
}

void TEntryTreeModel::BuildOrder()
{
    const auto Folders = size_t(FTree.FolderCount());
    FRows.assign(Folders, TRows());
    FSubOrder.clear();
    FEntryOrder.clear();
    FSubOrder.reserve(Folders > 0 ? Folders - 1 : 0);
    FEntryOrder.reserve(size_t(FTree.EntryTotal()));
    for (size_t Folder = 0; Folder < Folders; ++Folder) {
        TRows &Rows = FRows[Folder];
        const auto Subs = FTree.SubFolders(TFolder(Folder));
        const auto Entries = FTree.Entries(TFolder(Folder));
        Rows.SubStart = quint32(FSubOrder.size());
        Rows.SubCount = quint32(Subs.size());
        Rows.EntryStart = quint32(FEntryOrder.size());
        Rows.EntryCount = quint32(Entries.size());
        FSubOrder.insert(FSubOrder.end(), Subs.begin(), Subs.end());
        FEntryOrder.insert(FEntryOrder.end(), Entries.begin(), Entries.end());
    }
}

void TEntryTreeModel::SetDetails(bool On)
{
    if (On == FDetails)
        return;
    if (On) {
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
    if (Text == FFilter)
        return;
    // A longer text keeps a subset of what the shorter one kept: typing
    // tests only the entries on show.
    const bool Narrowing = FFiltering && !FFilter.isEmpty() && Text.startsWith(FFilter) &&
                           !FFilter.back().isHighSurrogate();
    beginResetModel();
    FFilter = Text;
    FMatcher = TwzWildcard::Containing(Text);
    ApplyFilter(Narrowing);
    endResetModel();
}

void TEntryTreeModel::ApplyFilter(bool Narrowing)
{
    FFiltering = !FFilter.isEmpty() && FArchive;
    const size_t Folders = FRows.size();
    if (!FFiltering) {
        FSubShown = {};
        FEntryShown = {};
        for (size_t Folder = 0; Folder < Folders; ++Folder) {
            TRows &Rows = FRows[Folder];
            Rows.SubShown = Rows.SubCount;
            Rows.EntryShown = Rows.EntryCount;
            Rows.ShownEntries = FTree.EntryCount(TFolder(Folder));
            Rows.ShownBytes = FTree.TotalSize(TFolder(Folder));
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
    const std::vector<quint32> &From = Narrowing ? FEntryShown : FEntryOrder;
    for (size_t Folder = 0; Folder < Folders; ++Folder) {
        TRows &Rows = FRows[Folder];
        const quint32 Count = Narrowing ? Rows.EntryShown : Rows.EntryCount;
        quint32 Shown = 0;
        qint64 Bytes = 0;
        for (quint32 i = 0; i < Count; ++i) {
            const quint32 Entry = From[Rows.EntryStart + i];
            const QUtf8StringView Name = FArchive->ItemNameUtf8(Entry);
            if (FMatcher.Matches(QByteArrayView(Name.data(), Name.size()))) {
                FEntryShown[Rows.EntryStart + Shown++] = Entry;
                Bytes += qMax<qint32>(0, FArchive->ItemSize(Entry));
            }
        }
        Rows.EntryShown = Shown;
        Rows.ShownEntries = Shown;
        Rows.ShownBytes = Bytes;
    }
    for (size_t Folder = Folders; Folder-- > 1;) {
        TRows &Parent = FRows[FTree.Parent(TFolder(Folder))];
        Parent.ShownEntries += FRows[Folder].ShownEntries;
        Parent.ShownBytes += FRows[Folder].ShownBytes;
    }
    for (TRows &Rows : FRows) {
        quint32 Shown = 0;
        for (quint32 i = 0; i < Rows.SubCount; ++i) {
            const TFolder Sub = FSubOrder[Rows.SubStart + i];
            if (FRows[Sub].ShownEntries > 0)
                FSubShown[Rows.SubStart + Shown++] = Sub;
        }
        Rows.SubShown = Shown;
    }
    NumberRows();
}

void TEntryTreeModel::NumberRows()
{
    const std::vector<TFolder> &Subs = SubRows();
    for (TRows &Rows : FRows) {
        for (quint32 i = 0; i < Rows.SubShown; ++i)
            FRows[Subs[Rows.SubStart + i]].Row = i;
    }
}

void TEntryTreeModel::sort(int Column, Qt::SortOrder Order)
{
    if (Column >= NameColumn && Column <= OffsetColumn)
        Reorder(Column, Order);
}

void TEntryTreeModel::SortByIndex()
{
    if (FSortColumn != NoSort)
        Reorder(NoSort, Qt::AscendingOrder);
}

void TEntryTreeModel::Reorder(int Column, Qt::SortOrder Order)
{
    // The rows move under the view: what it keeps (open folders, the
    // selection, the current row) follows the folders and entries.
    emit layoutAboutToBeChanged({}, QAbstractItemModel::VerticalSortHint);
    const QModelIndexList Before = persistentIndexList();
    std::vector<std::pair<TFolder, qsizetype>> Items;
    Items.reserve(size_t(Before.size()));
    for (const QModelIndex &Index : Before)
        Items.emplace_back(FolderAt(Index), EntryAt(Index));
    FSortColumn = Column;
    FSortOrder = Order;
    SortFolders();
    SortEntries();
    ApplyFilter();
    // Where each entry is now, for many persistent rows at once.
    std::vector<quint32> EntryRow;
    if (Before.size() > 64) {
        EntryRow.assign(size_t(FTree.EntryTotal()), quint32(-1));
        const std::vector<quint32> &Entries = EntryRows();
        for (const TRows &Rows : FRows)
            for (quint32 i = 0; i < Rows.EntryShown; ++i)
                EntryRow[Entries[Rows.EntryStart + i]] = Rows.SubShown + i;
    }
    QModelIndexList After;
    After.reserve(Before.size());
    for (qsizetype i = 0; i < Before.size(); ++i) {
        const auto &[Folder, Entry] = Items[size_t(i)];
        QModelIndex Now;
        if (Folder != NoFolder) {
            Now = IndexOfFolder(Folder);
        } else if (Entry >= 0 && !EntryRow.empty()) {
            const quint32 Row = EntryRow[size_t(Entry)];
            if (Row != quint32(-1))
                Now = createIndex(int(Row), 0, quintptr(FTree.EntryFolder(Entry)));
        } else if (Entry >= 0) {
            Now = IndexOfEntry(Entry);
        }
        After.append(Now.isValid() ? Now.siblingAtColumn(Before[i].column()) : Now);
    }
    changePersistentIndexList(Before, After);
    emit layoutChanged({}, QAbstractItemModel::VerticalSortHint);
}

void TEntryTreeModel::SortFolders()
{
    // Sub-folders by name (also for the offset, which a folder has not) or by size.
    const bool Ascending = FSortOrder == Qt::AscendingOrder;
    for (size_t Folder = 0; Folder < FRows.size(); ++Folder) {
        const auto Subs = FTree.SubFolders(TFolder(Folder));
        std::copy(Subs.begin(), Subs.end(), FSubOrder.begin() + FRows[Folder].SubStart);
    }
    if (FSortColumn == NoSort)
        return;
    if (FSortColumn == SizeColumn) {
        for (const TRows &Rows : FRows) {
            const auto Begin = FSubOrder.begin() + Rows.SubStart;
            std::stable_sort(Begin, Begin + Rows.SubCount, [&](TFolder A, TFolder B) {
                const qint64 a = FTree.TotalSize(A), b = FTree.TotalSize(B);
                return Ascending ? a < b : b < a;
            });
        }
        return;
    }
    // The tree's order is by name; the other way round needs keys.
    if (!Ascending) {
        std::vector<std::string> Keys(FRows.size());
        for (size_t Folder = 1; Folder < FRows.size(); ++Folder)
            TwzNameFold::AppendSortKey(FTree.FolderName(TFolder(Folder)), Keys[Folder]);
        for (const TRows &Rows : FRows) {
            const auto Begin = FSubOrder.begin() + Rows.SubStart;
            std::stable_sort(Begin, Begin + Rows.SubCount, [&](TFolder A, TFolder B) {
                return Ascending ? Keys[A] < Keys[B] : Keys[B] < Keys[A];
            });
        }
    }
}

void TEntryTreeModel::SortEntries()
{
    // Each folder's range from index order, then sorted in place; equal
    // keys fall into index order.
    for (size_t Folder = 0; Folder < FRows.size(); ++Folder) {
        const auto Entries = FTree.Entries(TFolder(Folder));
        std::copy(Entries.begin(), Entries.end(), FEntryOrder.begin() + FRows[Folder].EntryStart);
    }
    const bool Ascending = FSortOrder == Qt::AscendingOrder;
    if (FSortColumn == NoSort)
        return;
    if (FSortColumn != NameColumn) {
        const bool Size = FSortColumn == SizeColumn;
        for (const TRows &Rows : FRows) {
            const auto Begin = FEntryOrder.begin() + Rows.EntryStart;
            std::stable_sort(Begin, Begin + Rows.EntryCount, [&](quint32 A, quint32 B) {
                const qint32 a = Size ? FArchive->ItemSize(A) : FArchive->ItemOffset(A);
                const qint32 b = Size ? FArchive->ItemSize(B) : FArchive->ItemOffset(B);
                return Ascending ? a < b : b < a;
            });
        }
        return;
    }
    // Every shown name's key once, in one buffer.
    const auto Count = size_t(FTree.EntryTotal());
    std::string Keys;
    std::vector<quint64> Starts(Count + 1);
    for (size_t i = 0; i < Count; ++i) {
        Starts[i] = Keys.size();
        TwzNameFold::AppendSortKey(FTree.EntryName(qsizetype(i)), Keys);
    }
    Starts[Count] = Keys.size();
    const auto Key = [&](quint32 Entry) {
        return std::string_view(Keys.data() + Starts[Entry], Starts[Entry + 1] - Starts[Entry]);
    };
    for (const TRows &Rows : FRows) {
        const auto Begin = FEntryOrder.begin() + Rows.EntryStart;
        std::stable_sort(Begin, Begin + Rows.EntryCount, [&](quint32 A, quint32 B) {
            return Ascending ? Key(A) < Key(B) : Key(B) < Key(A);
        });
    }
}

TEntryTreeModel::TFolder TEntryTreeModel::FolderAt(const QModelIndex &Index) const
{
    if (!Index.isValid() || Index.model() != this)
        return NoFolder;
    const auto Parent = TFolder(Index.internalId());
    if (Parent >= FRows.size())
        return NoFolder;
    const TRows &Rows = FRows[Parent];
    return quint32(Index.row()) < Rows.SubShown ? SubRows()[Rows.SubStart + quint32(Index.row())]
                                                : NoFolder;
}

qsizetype TEntryTreeModel::EntryAt(const QModelIndex &Index) const
{
    if (!Index.isValid() || Index.model() != this)
        return -1;
    const auto Parent = TFolder(Index.internalId());
    if (Parent >= FRows.size())
        return -1;
    const TRows &Rows = FRows[Parent];
    const auto Row = quint32(Index.row());
    if (Row < Rows.SubShown || Row >= Rows.SubShown + Rows.EntryShown)
        return -1;
    return EntryRows()[Rows.EntryStart + Row - Rows.SubShown];
}

QModelIndex TEntryTreeModel::IndexOfFolder(TFolder Folder) const
{
    if (Folder == TwzNameTree::Root || Folder >= FRows.size() || FRows[Folder].ShownEntries == 0)
        return QModelIndex();
    return createIndex(int(FRows[Folder].Row), 0, quintptr(FTree.Parent(Folder)));
}

QModelIndex TEntryTreeModel::IndexOfEntry(qsizetype Entry) const
{
    if (Entry < 0 || Entry >= FTree.EntryTotal())
        return QModelIndex();
    const TFolder Folder = FTree.EntryFolder(Entry);
    const TRows &Rows = FRows[Folder];
    const auto Begin = EntryRows().begin() + Rows.EntryStart;
    const auto Found = std::find(Begin, Begin + Rows.EntryShown, quint32(Entry));
    if (Found == Begin + Rows.EntryShown)
        return QModelIndex();
    return createIndex(int(Rows.SubShown + (Found - Begin)), 0, quintptr(Folder));
}

qint64 TEntryTreeModel::ShownEntryCount() const
{
    return FRows.empty() ? 0 : FRows[TwzNameTree::Root].ShownEntries;
}

QString TEntryTreeModel::FolderPrefix(TFolder Folder) const
{
    QString Prefix;
    for (; Folder != TwzNameTree::Root && Folder < FRows.size(); Folder = FTree.Parent(Folder))
        Prefix.prepend(QString::fromUtf8(FTree.FolderName(Folder)) + u'\\');
    return Prefix;
}

TEntryTreeModel::TFolder TEntryTreeModel::FindFolder(const QString &Prefix) const
{
    if (FRows.empty())
        return NoFolder;
    TFolder Folder = TwzNameTree::Root;
    // Case ignored, as folders are merged: a folder renamed into another
    // may show that one's spelling.
    for (const QString &Part : Prefix.split(u'\\', Qt::SkipEmptyParts)) {
        const QString Folded = Part.toCaseFolded();
        const auto Subs = FTree.SubFolders(Folder);
        const auto Found = std::find_if(Subs.begin(), Subs.end(), [&](TFolder Sub) {
            return QString::fromUtf8(FTree.FolderName(Sub)).toCaseFolded() == Folded;
        });
        if (Found == Subs.end())
            return NoFolder;
        Folder = *Found;
    }
    return Folder;
}

void TEntryTreeModel::MarkSelected(const QItemSelection &Selection, std::vector<bool> &Folders,
                                   std::vector<bool> &Entries) const
{
    Folders.assign(FRows.size(), false);
    Entries.assign(size_t(FTree.EntryTotal()), false);
    for (const QItemSelectionRange &Range : Selection) {
        if (!Range.isValid() || Range.model() != this)
            continue;
        const QModelIndex Parent = Range.parent();
        for (int Row = Range.top(); Row <= Range.bottom(); ++Row) {
            const QModelIndex Index = index(Row, 0, Parent);
            const TFolder Folder = FolderAt(Index);
            if (Folder != NoFolder)
                Folders[Folder] = true;
            else if (const qsizetype Entry = EntryAt(Index); Entry >= 0)
                Entries[size_t(Entry)] = true;
        }
    }
}

QItemSelection TEntryTreeModel::SelectionOf(const std::vector<bool> &Folders,
                                            const std::vector<bool> &Entries) const
{
    QItemSelection Selection;
    const int LastColumn = columnCount() - 1;
    const std::vector<TFolder> &Subs = SubRows();
    const std::vector<quint32> &Shown = EntryRows();
    for (size_t Folder = 0; Folder < FRows.size(); ++Folder) {
        const TRows &Rows = FRows[Folder];
        // What lies under a selected folder is in it already: selected
        // again it would stay selected unseen once the folder is closed.
        if (Rows.ShownEntries == 0 || (Folder != TwzNameTree::Root && Folder < Folders.size() &&
                                       UnderMarked(TFolder(Folder), Folders)))
            continue;
        const auto Marked = [&](quint32 Row) {
            if (Row < Rows.SubShown) {
                const TFolder Sub = Subs[Rows.SubStart + Row];
                return Sub < Folders.size() && Folders[Sub];
            }
            const quint32 Entry = Shown[Rows.EntryStart + Row - Rows.SubShown];
            return Entry < Entries.size() && Entries[Entry];
        };
        const quint32 RowCount = Rows.SubShown + Rows.EntryShown;
        for (quint32 Row = 0; Row < RowCount;) {
            if (!Marked(Row)) {
                ++Row;
                continue;
            }
            const quint32 First = Row;
            while (Row + 1 < RowCount && Marked(Row + 1))
                ++Row;
            Selection.append(
                QItemSelectionRange(createIndex(int(First), 0, quintptr(Folder)),
                                    createIndex(int(Row), LastColumn, quintptr(Folder))));
            ++Row;
        }
    }
    return Selection;
}

bool TEntryTreeModel::UnderMarked(TFolder Folder, const std::vector<bool> &Marked) const
{
    for (; Folder != TwzNameTree::Root; Folder = FTree.Parent(Folder)) {
        if (Marked[Folder])
            return true;
    }
    return false;
}

std::vector<qsizetype> TEntryTreeModel::SelectedEntries(const QItemSelection &Selection,
                                                        bool Under) const
{
    std::vector<bool> Folders, Entries;
    MarkSelected(Selection, Folders, Entries);
    if (!Under)
        Folders.assign(Folders.size(), false);
    std::vector<qsizetype> Result;
    if (FRows.empty())
        return Result;
    // Depth first through what is shown, as the rows are listed: a
    // folder's sub-folders, then its entries. A folder taken whole takes
    // everything shown below it.
    const std::vector<TFolder> &Subs = SubRows();
    const std::vector<quint32> &Shown = EntryRows();
    struct TStep
    {
        TFolder Folder;
        bool All;
        quint32 NextSub;
    };
    std::vector<TStep> Path{{TwzNameTree::Root, false, 0}};
    while (!Path.empty()) {
        TStep &Step = Path.back();
        const TRows &Rows = FRows[Step.Folder];
        if (Step.NextSub < Rows.SubShown) {
            const TFolder Sub = Subs[Rows.SubStart + Step.NextSub++];
            Path.push_back({Sub, Step.All || Folders[Sub], 0});
            continue;
        }
        for (quint32 i = 0; i < Rows.EntryShown; ++i) {
            const quint32 Entry = Shown[Rows.EntryStart + i];
            if (Step.All || Entries[Entry])
                Result.push_back(Entry);
        }
        Path.pop_back();
    }
    return Result;
}

void TEntryTreeModel::Account(const QItemSelection &Selection, qint64 &Entries, qint64 &Bytes) const
{
    Entries = 0;
    Bytes = 0;
    std::vector<bool> Folders, Marked;
    MarkSelected(Selection, Folders, Marked);
    for (size_t Folder = 1; Folder < Folders.size(); ++Folder) {
        if (Folders[Folder] && !UnderMarked(FTree.Parent(TFolder(Folder)), Folders)) {
            Entries += FRows[Folder].ShownEntries;
            Bytes += FRows[Folder].ShownBytes;
        }
    }
    for (size_t Entry = 0; Entry < Marked.size(); ++Entry) {
        if (Marked[Entry] && !UnderMarked(FTree.EntryFolder(qsizetype(Entry)), Folders)) {
            ++Entries;
            Bytes += qMax<qint32>(0, FArchive->ItemSize(qsizetype(Entry)));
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
    const QString Caption = this->Caption(Entry);
    if (FTree.IsUnsafe(Entry)) {
        // Shown whole: edited whole, as in the flat list.
        NewName = Name;
        return !Name.isEmpty();
    }
    qsizetype Start = 0, End = 0;
    if (!IsComponent(Name) || !ComponentSpan(Caption, -1, Start, End))
        return false;
    NewName = QString(Caption).replace(Start, End - Start, Name);
    return true;
}

bool TEntryTreeModel::RenamedFolder(TFolder Folder, const QString &Name, QList<qsizetype> &Entries,
                                    QStringList &Names) const
{
    if (!IsComponent(Name))
        return false;
    // The folder is the Depth-th component of every name under it, those a
    // filter hides too: the folder must not split in two.
    const int Component = FTree.Depth(Folder) - 1;
    std::vector<TFolder> Pending{Folder};
    while (!Pending.empty()) {
        const TFolder Current = Pending.back();
        Pending.pop_back();
        for (const quint32 Entry : FTree.Entries(Current)) {
            const QString Caption = this->Caption(Entry);
            qsizetype Start = 0, End = 0;
            if (ComponentSpan(Caption, Component, Start, End)) {
                Entries << Entry;
                Names << QString(Caption).replace(Start, End - Start, Name);
            }
        }
        const auto Subs = FTree.SubFolders(Current);
        Pending.insert(Pending.end(), Subs.begin(), Subs.end());
    }
    return true;
}

QModelIndex TEntryTreeModel::index(int Row, int Column, const QModelIndex &Parent) const
{
    if (Row < 0 || Column < 0 || Column >= columnCount() || FRows.empty())
        return QModelIndex();
    TFolder Folder = TwzNameTree::Root;
    if (Parent.isValid()) {
        Folder = FolderAt(Parent.siblingAtColumn(0));
        if (Folder == NoFolder)
            return QModelIndex();
    }
    const TRows &Rows = FRows[Folder];
    if (quint32(Row) >= Rows.SubShown + Rows.EntryShown)
        return QModelIndex();
    return createIndex(Row, Column, quintptr(Folder));
}

QModelIndex TEntryTreeModel::parent(const QModelIndex &Child) const
{
    if (!Child.isValid())
        return QModelIndex();
    const auto Folder = TFolder(Child.internalId());
    if (Folder == TwzNameTree::Root || Folder >= FRows.size())
        return QModelIndex();
    return createIndex(int(FRows[Folder].Row), 0, quintptr(FTree.Parent(Folder)));
}

int TEntryTreeModel::rowCount(const QModelIndex &Parent) const
{
    if (FRows.empty() || (Parent.isValid() && Parent.column() != 0))
        return 0;
    const TFolder Folder = Parent.isValid() ? FolderAt(Parent) : TwzNameTree::Root;
    if (Folder == NoFolder)
        return 0;
    return int(FRows[Folder].SubShown + FRows[Folder].EntryShown);
}

bool TEntryTreeModel::hasChildren(const QModelIndex &Parent) const
{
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
    const TFolder Folder = FolderAt(Index);
    const qsizetype Entry = Folder == NoFolder ? EntryAt(Index) : -1;
    if (Folder == NoFolder && Entry < 0)
        return QVariant();
    switch (Index.column()) {
    case NameColumn:
        if (Role == Qt::DisplayRole || Role == Qt::EditRole)
            return Folder != NoFolder ? FolderName(Folder) : EntryName(Entry);
        if (Role == Qt::DecorationRole)
            return Folder != NoFolder      ? FFolderIcon
                   : FTree.IsUnsafe(Entry) ? FWarningIcon
                                           : FFileIcon;
        if (Role == Qt::ToolTipRole && Entry >= 0)
            return Caption(Entry);
        break;
    case SizeColumn:
    case OffsetColumn:
        if (Role == Qt::DisplayRole) {
            if (Folder != NoFolder) {
                // A folder has no offset: its column says how many entries it holds.
                return Index.column() == SizeColumn
                           ? FLocale.toString(FRows[Folder].ShownBytes)
                           : TEntryBrowser::tr("Entries: %1")
                                 .arg(FLocale.toString(FRows[Folder].ShownEntries));
            }
            return Index.column() == SizeColumn ? FLocale.toString(FArchive->ItemSize(Entry))
                                                : QString::number(FArchive->ItemOffset(Entry));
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
    const TFolder Folder = FolderAt(Index);
    const qsizetype Entry = Folder == NoFolder ? EntryAt(Index) : -1;
    const QString Name = Value.toString();
    const QString Old = data(Index, Qt::EditRole).toString();
    if (Name == Old)
        return true;
    // An unsafe entry is shown, and edited, whole.
    const bool Whole = Folder == NoFolder && Entry >= 0 && FTree.IsUnsafe(Entry);
    const QString Why =
        Whole ? (Name.isEmpty() ? ComponentRefusal(Name) : QString()) : ComponentRefusal(Name);
    if (!Why.isEmpty()) {
        emit RenameRefused(Old, Name, Why);
        return false;
    }
    QList<qsizetype> Entries;
    QStringList Names;
    if (Folder != NoFolder) {
        if (!RenamedFolder(Folder, Name, Entries, Names))
            return false;
        const QString Old = FolderPrefix(Folder);
        // The folder's own component is the last one of its prefix.
        const QString New = FolderPrefix(FTree.Parent(Folder)) + Name + u'\\';
        emit RenameAsked(Entries, Names, Old, New);
        return true;
    }
    QString NewName;
    if (Entry < 0 || !RenamedEntry(Entry, Name, NewName))
        return false;
    // The row shows the name the archive has until the rename comes back.
    emit RenameAsked({Entry}, {NewName}, QString(), QString());
    return true;
}

void TEntryTreeModel::Retranslate()
{
    emit headerDataChanged(Qt::Horizontal, 0, columnCount() - 1);
}

QVariant TEntryTreeModel::headerData(int Section, Qt::Orientation Orientation, int Role) const
{
    return TEntryListModel::ColumnHeader(Section, Orientation, Role);
}

Qt::ItemFlags TEntryTreeModel::flags(const QModelIndex &Index) const
{
    if (!Index.isValid())
        return Qt::NoItemFlags;
    Qt::ItemFlags Flags = Qt::ItemIsSelectable | Qt::ItemIsEnabled | Qt::ItemIsDragEnabled;
    if (FolderAt(Index) == NoFolder)
        Flags |= Qt::ItemNeverHasChildren;
    if (Index.column() == NameColumn)
        Flags |= Qt::ItemIsEditable;
    return Flags;
}
