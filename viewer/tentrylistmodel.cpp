#include "tentrylistmodel.h"

#include "twzcmb.h"
#include "twznamematcher.h"

#include <algorithm>
#include <numeric>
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
    FEdited.clear();
    FSortColumn = NoSort;
    FSortOrder = Qt::AscendingOrder;
    BuildOrder();
    ApplyFilter(false);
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

void TEntryListModel::SetFilter(const QString &Text)
{
    if (Text == FFilter)
        return;
    // A longer text keeps a subset of what the shorter one kept: only the
    // rows on show need a test, which keeps typing quick.
    const bool Narrowing = !FFilter.isEmpty() && Text.startsWith(FFilter);
    beginResetModel();
    FFilter = Text;
    FPattern = Text.isEmpty() ? QString()
                              : TwzNameMatcher::Key(QLatin1Char('*') + Text + QLatin1Char('*'));
    ApplyFilter(Narrowing);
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
    ApplyFilter(false);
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
    ApplyFilter(false);
    endResetModel();
}

namespace {

// Sorts entries by Compare (negative, zero, positive), descending when asked;
// equal keys stay in index order either way.
template <typename TCompare>
void SortEntries(std::vector<qint32> &Order, Qt::SortOrder Direction, TCompare Compare)
{
    const int Sign = Direction == Qt::AscendingOrder ? 1 : -1;
    std::sort(Order.begin(), Order.end(), [&](qint32 A, qint32 B) {
        const int Result = Compare(A, B) * Sign;
        return Result < 0 || (Result == 0 && A < B);
    });
}

} // namespace

void TEntryListModel::BuildOrder()
{
    const qsizetype Count = EntryCount();
    FOrder.resize(size_t(Count));
    std::iota(FOrder.begin(), FOrder.end(), 0);
    if (FSortColumn == NoSort || Count < 2)
        return;

    if (FSortColumn == NameColumn) {
        // Every name's comparison key once, in one buffer: a comparison is
        // then a plain compare of two stretches of it.
        std::u16string Keys;
        std::vector<qsizetype> Starts(size_t(Count) + 1);
        for (qsizetype i = 0; i < Count; ++i) {
            Starts[size_t(i)] = qsizetype(Keys.size());
            const QString Key = TwzNameMatcher::Key(EntryCaption(i));
            Keys.append(reinterpret_cast<const char16_t *>(Key.utf16()), size_t(Key.size()));
        }
        Starts[size_t(Count)] = qsizetype(Keys.size());
        // Sorted as (key, entry) pairs: each comparison then reads the two
        // keys directly instead of looking their places up first.
        struct TKeyed
        {
            std::u16string_view Key;
            qint32 Entry;
        };
        std::vector<TKeyed> Keyed(static_cast<size_t>(Count));
        for (qsizetype i = 0; i < Count; ++i)
            Keyed[size_t(i)] = {
                std::u16string_view(Keys.data() + Starts[size_t(i)],
                                    size_t(Starts[size_t(i) + 1] - Starts[size_t(i)])),
                qint32(i)};
        const int Sign = FSortOrder == Qt::AscendingOrder ? 1 : -1;
        std::sort(Keyed.begin(), Keyed.end(), [Sign](const TKeyed &A, const TKeyed &B) {
            const int Result = A.Key.compare(B.Key) * Sign;
            return Result < 0 || (Result == 0 && A.Entry < B.Entry);
        });
        for (size_t i = 0; i < Keyed.size(); ++i)
            FOrder[i] = Keyed[i].Entry;
        return;
    }

    std::vector<qint32> Numbers(static_cast<size_t>(Count));
    for (qsizetype i = 0; i < Count; ++i)
        Numbers[size_t(i)] =
            FSortColumn == SizeColumn ? FArchive->ItemSize(i) : FArchive->ItemOffset(i);
    SortEntries(FOrder, FSortOrder, [&](qint32 A, qint32 B) {
        return (Numbers[size_t(A)] > Numbers[size_t(B)]) -
               (Numbers[size_t(A)] < Numbers[size_t(B)]);
    });
}

void TEntryListModel::ApplyFilter(bool Narrowing)
{
    if (FPattern.isEmpty()) {
        FRows = FOrder;
        return;
    }
    const std::vector<qint32> &From = Narrowing ? FRows : FOrder;
    std::vector<qint32> Kept;
    Kept.reserve(From.size());
    for (const qint32 Entry : From) {
        if (TwzNameMatcher::WildcardMatch(FPattern, TwzNameMatcher::Key(EntryCaption(Entry))))
            Kept.push_back(Entry);
    }
    Kept.shrink_to_fit();
    FRows = std::move(Kept);
}

QString TEntryListModel::EntryCaption(qsizetype Entry) const
{
    if (!FEdited.isEmpty()) {
        const auto Edited = FEdited.constFind(Entry);
        if (Edited != FEdited.constEnd())
            return *Edited;
    }
    return FArchive->ItemName(Entry);
}

QString TEntryListModel::Caption(int Row) const
{
    return EntryCaption(EntryAt(Row));
}

int TEntryListModel::RowOf(qsizetype Entry) const
{
    const auto Found = std::find(FRows.begin(), FRows.end(), qint32(Entry));
    return Entry < 0 || Found == FRows.end() ? -1 : int(Found - FRows.begin());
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
    return Parent.isValid() ? 0 : int(FRows.size());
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
    if (Name == FArchive->ItemName(Entry))
        FEdited.remove(Entry);
    else
        FEdited.insert(Entry, Name);
    emit dataChanged(Index, Index, {Qt::DisplayRole, Qt::EditRole});
    return true;
}

QVariant TEntryListModel::headerData(int Section, Qt::Orientation Orientation, int Role) const
{
    if (Orientation != Qt::Horizontal)
        return QVariant();
    if (Role == Qt::DisplayRole) {
        switch (Section) {
        case NameColumn:
            return QStringLiteral("ファイル名");
        case SizeColumn:
            return QStringLiteral("サイズ");
        case OffsetColumn:
            return QStringLiteral("オフセット");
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
