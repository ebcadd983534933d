#include "tentrylistmodel.h"

#include "twzcmb.h"
#include "twznamefold.h"

#include <algorithm>
#include <string_view>

TEntryListModel::TEntryListModel(QObject *Parent) : QAbstractTableModel(Parent)
{
    // The C locale leaves out group separators; sizes read better with them.
    FLocale.setNumberOptions(QLocale::DefaultNumberOptions);
}

void TEntryListModel::SetArchive(const TwzCMB *Archive)
{
    beginResetModel();
    FArchive = Archive;
    FSortColumn = NoSort;
    FSortOrder = Qt::AscendingOrder;
    BuildOrder();
    ApplyFilter(TFilterPass::All);
    endResetModel();
}

qsizetype TEntryListModel::EntryCount() const
{
    return FArchive ? FArchive->Count() : 0;
}

void TEntryListModel::SetDetails(bool On)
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

namespace {

// A text that ends inside a surrogate pair is not a prefix by characters.
bool CharacterPrefix(const QString &Prefix, const QString &Text)
{
    return Text.startsWith(Prefix) && !(Prefix.size() > 0 && Prefix.back().isHighSurrogate());
}

} // namespace

void TEntryListModel::SetFilter(const QString &Text)
{
    if (Text == FFilter)
        return;
    // A longer text keeps a subset of what the shorter one kept, and a
    // shorter one keeps all of it: typing and deleting test fewer names.
    TFilterPass Pass = TFilterPass::All;
    if (!FFilter.isEmpty() && CharacterPrefix(FFilter, Text))
        Pass = TFilterPass::Narrowing;
    else if (!Text.isEmpty() && CharacterPrefix(Text, FFilter))
        Pass = TFilterPass::Widening;
    beginResetModel();
    FFilter = Text;
    FMatcher = TwzWildcard::Containing(Text);
    ApplyFilter(Pass);
    endResetModel();
}

void TEntryListModel::sort(int Column, Qt::SortOrder Order)
{
    if (Column < NameColumn || Column > OffsetColumn)
        return;
    beginResetModel();
    FSortColumn = Column;
    FSortOrder = Order;
    BuildOrder();
    ApplyFilter(TFilterPass::All);
    endResetModel();
}

void TEntryListModel::SortByIndex()
{
    if (FSortColumn == NoSort)
        return;
    beginResetModel();
    FSortColumn = NoSort;
    FSortOrder = Qt::AscendingOrder;
    BuildOrder();
    ApplyFilter(TFilterPass::All);
    endResetModel();
}

void TEntryListModel::BuildOrder()
{
    const qsizetype Count = EntryCount();
    FOrder.clear();
    FOrder.shrink_to_fit();
    if (FSortColumn == NoSort || Count < 2)
        return;
    if (FSortColumn == NameColumn) {
        BuildNameOrder();
        return;
    }
    // Number and entry in one word: one integer sort, and equal numbers
    // fall into index order by themselves. Descending turns the number
    // round, not the entry.
    const bool Ascending = FSortOrder == Qt::AscendingOrder;
    std::vector<quint64> Keyed(static_cast<size_t>(Count));
    for (qsizetype i = 0; i < Count; ++i) {
        const qint32 Number =
            FSortColumn == SizeColumn ? FArchive->ItemSize(i) : FArchive->ItemOffset(i);
        quint32 Rank = quint32(Number) ^ 0x80000000u;
        if (!Ascending)
            Rank = ~Rank;
        Keyed[size_t(i)] = (quint64(Rank) << 32) | quint32(i);
    }
    std::sort(Keyed.begin(), Keyed.end());
    FOrder.resize(size_t(Count));
    for (size_t i = 0; i < Keyed.size(); ++i)
        FOrder[i] = qint32(Keyed[i] & 0xFFFFFFFFu);
}

void TEntryListModel::BuildNameOrder()
{
    // Every name's key once, in one buffer: a comparison is then a plain
    // compare of two stretches of it.
    const qsizetype Count = EntryCount();
    std::string Keys;
    std::vector<quint64> Starts(size_t(Count) + 1);
    for (qsizetype i = 0; i < Count; ++i) {
        Starts[size_t(i)] = Keys.size();
        const QUtf8StringView Name = FArchive->ItemNameUtf8(i);
        TwzNameFold::AppendSortKey(QByteArrayView(Name.data(), Name.size()), Keys);
    }
    Starts[size_t(Count)] = Keys.size();
    // Sorted as (key, entry) records: each comparison reads the two keys
    // directly, and equal keys fall into index order.
    struct TKeyed
    {
        const char *Key;
        quint32 Size;
        qint32 Entry;
    };
    std::vector<TKeyed> Keyed(static_cast<size_t>(Count));
    for (qsizetype i = 0; i < Count; ++i)
        Keyed[size_t(i)] = {Keys.data() + Starts[size_t(i)],
                            quint32(Starts[size_t(i) + 1] - Starts[size_t(i)]), qint32(i)};
    Starts = {};
    const int Sign = FSortOrder == Qt::AscendingOrder ? 1 : -1;
    std::sort(Keyed.begin(), Keyed.end(), [Sign](const TKeyed &A, const TKeyed &B) {
        const int Order = std::string_view(A.Key, A.Size).compare(std::string_view(B.Key, B.Size));
        const int Result = ((Order > 0) - (Order < 0)) * Sign;
        return Result < 0 || (Result == 0 && A.Entry < B.Entry);
    });
    FOrder.resize(size_t(Count));
    for (size_t i = 0; i < Keyed.size(); ++i)
        FOrder[i] = Keyed[i].Entry;
}

bool TEntryListModel::PassesFilter(qsizetype Entry)
{
    const QUtf8StringView Name = FArchive->ItemNameUtf8(Entry);
    return FMatcher.Matches(QByteArrayView(Name.data(), Name.size()));
}

void TEntryListModel::ApplyFilter(TFilterPass Pass)
{
    if (FFilter.isEmpty()) {
        FFiltering = false;
        FRows = {};
        FSpareRows = {};
        return;
    }
    if (Pass == TFilterPass::Narrowing && FFiltering) {
        // What stays is a subset in the same order: in place.
        size_t Kept = 0;
        for (const qint32 Entry : FRows) {
            if (PassesFilter(Entry))
                FRows[Kept++] = Entry;
        }
        FRows.resize(Kept);
        return;
    }
    // Rows on show come in the order's order: a widened text keeps each as
    // it comes by, and tests only the others. The new rows go into the
    // table kept from the pass before, so that typing does not keep asking
    // the system for fresh memory.
    const bool Widening = Pass == TFilterPass::Widening && FFiltering;
    std::vector<qint32> &Kept = FSpareRows;
    Kept.clear();
    size_t Shown = 0;
    const qsizetype Count = EntryCount();
    for (qsizetype i = 0; i < Count; ++i) {
        const qint32 Entry = qint32(OrderAt(i));
        if (Widening && Shown < FRows.size() && FRows[Shown] == Entry) {
            Kept.push_back(Entry);
            ++Shown;
        } else if (PassesFilter(Entry)) {
            Kept.push_back(Entry);
        }
    }
    FRows.swap(Kept);
    FFiltering = true;
}

QString TEntryListModel::EntryCaption(qsizetype Entry) const
{
    return FArchive->ItemName(Entry);
}

QString TEntryListModel::Caption(int Row) const
{
    return EntryCaption(EntryAt(Row));
}

int TEntryListModel::RowOf(qsizetype Entry) const
{
    if (Entry < 0 || Entry >= EntryCount())
        return -1;
    if (!FFiltering && FOrder.empty())
        return int(Entry);
    const std::vector<qint32> &Rows = FFiltering ? FRows : FOrder;
    const auto Found = std::find(Rows.begin(), Rows.end(), qint32(Entry));
    return Found == Rows.end() ? -1 : int(Found - Rows.begin());
}

qint64 TEntryListModel::EntrySize(int Row) const
{
    return FArchive->ItemSize(EntryAt(Row));
}

std::vector<std::pair<int, int>> TEntryListModel::Runs(const QItemSelection &Selection)
{
    std::vector<std::pair<int, int>> Ranges;
    Ranges.reserve(size_t(Selection.size()));
    for (const QItemSelectionRange &Range : Selection) {
        if (Range.isValid())
            Ranges.emplace_back(Range.top(), Range.bottom());
    }
    std::sort(Ranges.begin(), Ranges.end());
    // Ranges of several columns of one row, or overlapping ones, count once.
    std::vector<std::pair<int, int>> Merged;
    for (const auto &Range : Ranges) {
        if (!Merged.empty() && Range.first <= Merged.back().second + 1)
            Merged.back().second = std::max(Merged.back().second, Range.second);
        else
            Merged.push_back(Range);
    }
    return Merged;
}

std::vector<bool> TEntryListModel::SelectedEntries(const QItemSelection &Selection) const
{
    std::vector<bool> Entries(size_t(EntryCount()), false);
    for (const auto &[First, Last] : Runs(Selection)) {
        for (int Row = First; Row <= Last && Row < rowCount(); ++Row)
            Entries[size_t(EntryAt(Row))] = true;
    }
    return Entries;
}

QItemSelection TEntryListModel::SelectionOf(const std::vector<bool> &Entries) const
{
    QItemSelection Selection;
    const int Rows = rowCount();
    const int LastColumn = columnCount() - 1;
    for (int Row = 0; Row < Rows;) {
        if (size_t(EntryAt(Row)) >= Entries.size() || !Entries[size_t(EntryAt(Row))]) {
            ++Row;
            continue;
        }
        const int First = Row;
        while (Row + 1 < Rows && size_t(EntryAt(Row + 1)) < Entries.size() &&
               Entries[size_t(EntryAt(Row + 1))])
            ++Row;
        Selection.append(QItemSelectionRange(index(First, 0), index(Row, LastColumn)));
        ++Row;
    }
    return Selection;
}

QModelIndex TEntryListModel::index(int Row, int Column, const QModelIndex &Parent) const
{
    return QAbstractTableModel::index(Row, Column, Parent);
}

int TEntryListModel::rowCount(const QModelIndex &Parent) const
{
    if (Parent.isValid())
        return 0;
    return FFiltering ? int(FRows.size()) : int(EntryCount());
}

int TEntryListModel::columnCount(const QModelIndex &Parent) const
{
    return Parent.isValid() ? 0 : (FDetails ? 3 : 1);
}

QVariant TEntryListModel::data(const QModelIndex &Index, int Role) const
{
    if (!Index.isValid() || Index.row() >= rowCount())
        return QVariant();
    const qsizetype Entry = EntryAt(Index.row());
    switch (Index.column()) {
    case NameColumn:
        if (Role == Qt::DisplayRole || Role == Qt::EditRole)
            return EntryCaption(Entry);
        break;
    case SizeColumn:
    case OffsetColumn:
        if (Role == Qt::DisplayRole) {
            const qint32 Value = Index.column() == SizeColumn ? FArchive->ItemSize(Entry)
                                                              : FArchive->ItemOffset(Entry);
            return Index.column() == SizeColumn ? FLocale.toString(Value) : QString::number(Value);
        }
        if (Role == Qt::TextAlignmentRole)
            return QVariant::fromValue(Qt::AlignRight | Qt::AlignVCenter);
        break;
    }
    return QVariant();
}

bool TEntryListModel::setData(const QModelIndex &Index, const QVariant &Value, int Role)
{
    if (!Index.isValid() || Index.column() != NameColumn || Role != Qt::EditRole ||
        Index.row() >= rowCount())
        return false;
    const qsizetype Entry = EntryAt(Index.row());
    const QString Name = Value.toString();
    if (Name != FArchive->ItemName(Entry))
        emit RenameAsked(Entry, Name);
    return true;
}

void TEntryListModel::Retranslate()
{
    emit headerDataChanged(Qt::Horizontal, 0, columnCount() - 1);
}

QVariant TEntryListModel::headerData(int Section, Qt::Orientation Orientation, int Role) const
{
    return ColumnHeader(Section, Orientation, Role);
}

QVariant TEntryListModel::ColumnHeader(int Section, Qt::Orientation Orientation, int Role)
{
    if (Orientation != Qt::Horizontal)
        return QVariant();
    if (Role == Qt::DisplayRole) {
        switch (Section) {
        case NameColumn:
            return tr("Name");
        case SizeColumn:
            return tr("Size");
        case OffsetColumn:
            return tr("Offset");
        }
    }
    if (Role == Qt::TextAlignmentRole && Section != NameColumn)
        return QVariant::fromValue(Qt::AlignRight | Qt::AlignVCenter);
    return QVariant();
}

Qt::ItemFlags TEntryListModel::flags(const QModelIndex &Index) const
{
    if (!Index.isValid())
        return Qt::NoItemFlags;
    // Names can be edited in place; rows are dragged out of the list as
    // files, never moved within it.
    Qt::ItemFlags Flags =
        Qt::ItemIsSelectable | Qt::ItemIsEnabled | Qt::ItemNeverHasChildren | Qt::ItemIsDragEnabled;
    if (Index.column() == NameColumn)
        Flags |= Qt::ItemIsEditable;
    return Flags;
}
