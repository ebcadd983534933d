/*
 * Presents an archive's entries as a table of name and, with details on, size and offset, for
 * views to show, sort, filter and rename. Two tables map rows to entries: FOrder holds the sorted
 * order and stays empty for index order, and FRows holds, while a filter is set, the entries that
 * pass it in that order. Each change of archive, sort or filter resets the model, rebuilds the
 * order where needed and then lays the filter over it. Selections pass between rows and entries as
 * one flag per entry, so they outlast a re-sort or a new filter. A rename is only asked for by
 * signal; the model changes no name itself.
 */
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
    // A new archive starts unsorted; the filter text is kept and tested in full against the new
    // names, since the old rows say nothing of them.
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
    // The same state signals no column change.
    if (On == FDetails)
        return;
    // FDetails flips between begin and end, so columnCount reads 1 before and 3 after, as the
    // signal pair expects.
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
    TFilterPass pass = TFilterPass::All;
    // "ab" to "abc" narrows, "abc" to "ab" widens, "ab" to "xb" tests all. Narrowing needs an old
    // text, since the empty filter has no row table; widening needs a new text, since an empty one
    // shows everything anyway.
    if (!FFilter.isEmpty() && CharacterPrefix(FFilter, Text))
        pass = TFilterPass::Narrowing;
    else if (!Text.isEmpty() && CharacterPrefix(Text, FFilter))
        pass = TFilterPass::Widening;
    beginResetModel();
    FFilter = Text;
    // The matcher is set before ApplyFilter, which tests with it.
    FMatcher = TwzWildcard::Containing(Text);
    ApplyFilter(pass);
    endResetModel();
}

void TEntryListModel::sort(int Column, Qt::SortOrder Order)
{
    // Other columns are ignored, leaving order and filter as they were.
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
    // Already in index order: no reset, so views keep their rows and selection.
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
    const qsizetype count = EntryCount();
    FOrder.clear();
    // The old table is freed; index order, or fewer than two entries, needs none.
    FOrder.shrink_to_fit();
    if (FSortColumn == NoSort || count < 2)
        return;
    if (FSortColumn == NameColumn) {
        BuildNameOrder();
        return;
    }
    // Number and entry in one word: one integer sort, and equal numbers
    // fall into index order by themselves. Descending turns the number
    // round, not the entry.
    const bool ascending = FSortOrder == Qt::AscendingOrder;
    std::vector<quint64> keyed(static_cast<size_t>(count));
    for (qsizetype i = 0; i < count; ++i) {
        const qint32 number =
            FSortColumn == SizeColumn ? FArchive->ItemSize(i) : FArchive->ItemOffset(i);
        // Flipping the sign bit turns signed order into unsigned: -1 becomes 0x7FFFFFFF and 0
        // becomes 0x80000000, so negatives come first.
        quint32 rank = quint32(number) ^ 0x80000000u;
        // Sizes 5, 3, 5 for entries 0, 1, 2 give keys ordering 1, 0, 2 ascending and 0, 2, 1
        // descending.
        if (!ascending)
            rank = ~rank;
        keyed[size_t(i)] = (quint64(rank) << 32) | quint32(i);
    }
    std::sort(keyed.begin(), keyed.end());
    FOrder.resize(size_t(count));
    for (size_t i = 0; i < keyed.size(); ++i)
        FOrder[i] = qint32(keyed[i] & 0xFFFFFFFFu);
}

void TEntryListModel::BuildNameOrder()
{
    // Every name's key once, in one buffer: a comparison is then a plain
    // compare of two stretches of it.
    const qsizetype count = EntryCount();
    std::string keys;
    std::vector<quint64> starts(size_t(count) + 1);
    for (qsizetype i = 0; i < count; ++i) {
        // starts holds count+1 offsets; key i is keys from starts[i] up to starts[i+1].
        starts[size_t(i)] = keys.size();
        const QUtf8StringView name = FArchive->ItemNameUtf8(i);
        TwzNameFold::AppendSortKey(QByteArrayView(name.data(), name.size()), keys);
    }
    starts[size_t(count)] = keys.size();
    // Sorted as (key, entry) records: each comparison reads the two keys
    // directly, and equal keys fall into index order.
    struct TKeyed
    {
        const char *Key;
        quint32 Size;
        qint32 Entry;
    };
    std::vector<TKeyed> keyed(static_cast<size_t>(count));
    for (qsizetype i = 0; i < count; ++i)
        keyed[size_t(i)] = {keys.data() + starts[size_t(i)],
                            quint32(starts[size_t(i) + 1] - starts[size_t(i)]), qint32(i)};
    // The offsets are no longer needed and are freed before the sort.
    starts = {};
    const int sign = FSortOrder == Qt::AscendingOrder ? 1 : -1;
    std::sort(keyed.begin(), keyed.end(), [sign](const TKeyed &A, const TKeyed &B) {
        const int order = std::string_view(A.Key, A.Size).compare(std::string_view(B.Key, B.Size));
        // The compare result is brought to -1, 0 or 1 before the sign turns it, so descending
        // reverses names while ties still go by ascending entry, as in BuildOrder.
        const int result = ((order > 0) - (order < 0)) * sign;
        return result < 0 || (result == 0 && A.Entry < B.Entry);
    });
    FOrder.resize(size_t(count));
    for (size_t i = 0; i < keyed.size(); ++i)
        FOrder[i] = keyed[i].Entry;
}

bool TEntryListModel::PassesFilter(qsizetype Entry)
{
    // Matching reads the name's UTF-8 bytes, not the caption string.
    const QUtf8StringView name = FArchive->ItemNameUtf8(Entry);
    return FMatcher.Matches(QByteArrayView(name.data(), name.size()));
}

void TEntryListModel::ApplyFilter(TFilterPass Pass)
{
    // No filter: every entry is a row and both tables are freed.
    if (FFilter.isEmpty()) {
        FFiltering = false;
        FRows = {};
        FSpareRows = {};
        return;
    }
    // Narrowing works on FRows only when it holds the previous text's result.
    if (Pass == TFilterPass::Narrowing && FFiltering) {
        // What stays is a subset in the same order: in place.
        size_t kept = 0;
        // kept never passes the read position, so writing back over FRows loses no unread entry.
        for (const qint32 entry : FRows) {
            if (PassesFilter(entry))
                FRows[kept++] = entry;
        }
        FRows.resize(kept);
        return;
    }
    // Rows on show come in the order's order: a widened text keeps each as
    // it comes by, and tests only the others. The new rows go into the
    // table kept from the pass before, so that typing does not keep asking
    // the system for fresh memory.
    const bool widening = Pass == TFilterPass::Widening && FFiltering;
    std::vector<qint32> &kept = FSpareRows;
    kept.clear();
    size_t shown = 0;
    const qsizetype count = EntryCount();
    for (qsizetype i = 0; i < count; ++i) {
        const qint32 entry = qint32(OrderAt(i));
        // FRows follows the order, so one position walks it alongside: with order 4, 1, 7 and row
        // 1 shown, 4 is tested, 1 kept untested, 7 tested.
        if (widening && shown < FRows.size() && FRows[shown] == entry) {
            kept.push_back(entry);
            ++shown;
        } else if (PassesFilter(entry)) {
            kept.push_back(entry);
        }
    }
    // The old rows become the spare table for the next pass.
    FRows.swap(kept);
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
    // Unsorted and unfiltered, the row is the entry; otherwise a linear search, up to count steps
    // each call.
    if (!FFiltering && FOrder.empty())
        return int(Entry);
    const std::vector<qint32> &rows = FFiltering ? FRows : FOrder;
    const auto found = std::find(rows.begin(), rows.end(), qint32(Entry));
    return found == rows.end() ? -1 : int(found - rows.begin());
}

qint64 TEntryListModel::EntrySize(int Row) const
{
    return FArchive->ItemSize(EntryAt(Row));
}

std::vector<std::pair<int, int>> TEntryListModel::Runs(const QItemSelection &Selection)
{
    std::vector<std::pair<int, int>> ranges;
    ranges.reserve(size_t(Selection.size()));
    for (const QItemSelectionRange &range : Selection) {
        // Invalid ranges are skipped.
        if (range.isValid())
            ranges.emplace_back(range.top(), range.bottom());
    }
    std::sort(ranges.begin(), ranges.end());
    // Ranges of several columns of one row, or overlapping ones, count once.
    std::vector<std::pair<int, int>> merged;
    for (const auto &range : ranges) {
        // The +1 joins touching runs: (0,2), (3,4), (6,6) become (0,4), (6,6); a row selected in
        // several columns gives equal ranges that merge into one.
        if (!merged.empty() && range.first <= merged.back().second + 1)
            merged.back().second = std::max(merged.back().second, range.second);
        else
            merged.push_back(range);
    }
    return merged;
}

std::vector<bool> TEntryListModel::SelectedEntries(const QItemSelection &Selection) const
{
    // Flags are per entry, not per row, so they still hold after the rows are reordered or
    // filtered; SelectionOf turns them back into rows.
    std::vector<bool> entries(size_t(EntryCount()), false);
    for (const auto &[first, last] : Runs(Selection)) {
        // Rows past the last row are ignored.
        for (int row = first; row <= last && row < rowCount(); ++row)
            entries[size_t(EntryAt(row))] = true;
    }
    return entries;
}

QItemSelection TEntryListModel::SelectionOf(const std::vector<bool> &Entries) const
{
    QItemSelection selection;
    const int rows = rowCount();
    const int lastColumn = columnCount() - 1;
    for (int row = 0; row < rows;) {
        // An entry beyond the flags' size counts as unselected.
        if (size_t(EntryAt(row)) >= Entries.size() || !Entries[size_t(EntryAt(row))]) {
            ++row;
            continue;
        }
        const int first = row;
        // Consecutive flagged rows make one range across all columns: flags 1, 1, 0, 1 give rows 0
        // to 1 and row 3.
        while (row + 1 < rows && size_t(EntryAt(row + 1)) < Entries.size() &&
               Entries[size_t(EntryAt(row + 1))])
            ++row;
        selection.append(QItemSelectionRange(index(first, 0), index(row, lastColumn)));
        ++row;
    }
    return selection;
}

QModelIndex TEntryListModel::index(int Row, int Column, const QModelIndex &Parent) const
{
    return QAbstractTableModel::index(Row, Column, Parent);
}

int TEntryListModel::rowCount(const QModelIndex &Parent) const
{
    if (Parent.isValid())
        return 0;
    // Filtering: the kept entries; otherwise every entry, sorted or not.
    return FFiltering ? int(FRows.size()) : int(EntryCount());
}

int TEntryListModel::columnCount(const QModelIndex &Parent) const
{
    // Child indexes get no columns, keeping the table flat.
    return Parent.isValid() ? 0 : (FDetails ? 3 : 1);
}

QVariant TEntryListModel::data(const QModelIndex &Index, int Role) const
{
    if (!Index.isValid() || Index.row() >= rowCount())
        return QVariant();
    const qsizetype entry = EntryAt(Index.row());
    switch (Index.column()) {
    case NameColumn:
        if (Role == Qt::DisplayRole || Role == Qt::EditRole)
            return EntryCaption(entry);
        break;
    case SizeColumn:
    case OffsetColumn:
        if (Role == Qt::DisplayRole) {
            const qint32 value = Index.column() == SizeColumn ? FArchive->ItemSize(entry)
                                                              : FArchive->ItemOffset(entry);
            // Size gets FLocale's group separators; offset stays plain digits.
            return Index.column() == SizeColumn ? FLocale.toString(value) : QString::number(value);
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
    const qsizetype entry = EntryAt(Index.row());
    const QString name = Value.toString();
    // An unchanged name asks for nothing yet still counts as accepted; the cell keeps showing the
    // archive's name until the archive changes it.
    if (name != FArchive->ItemName(entry))
        emit RenameAsked(entry, name);
    return true;
}

void TEntryListModel::Retranslate()
{
    // Every column's header is marked changed, so views read the tr() texts again.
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
    // Size and offset headers align right, like their cells.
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
    Qt::ItemFlags flags =
        Qt::ItemIsSelectable | Qt::ItemIsEnabled | Qt::ItemNeverHasChildren | Qt::ItemIsDragEnabled;
    // Only the name cell opens an editor.
    if (Index.column() == NameColumn)
        flags |= Qt::ItemIsEditable;
    return flags;
}
