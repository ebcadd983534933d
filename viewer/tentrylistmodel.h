#pragma once

#include <QAbstractTableModel>
#include <QHash>
#include <QItemSelection>
#include <QLocale>
#include <QString>

#include "twzwildcard.h"

#include <utility>
#include <vector>

class TwzCMB;

// The entries of an archive as the list shows them: the name column
// "ファイル名" (editable), and with details on the size and the offset. Rows
// map to entries through a permutation, so that sorting and filtering a
// million entries moves integers, not names; text is made only for the rows
// that are painted. A name edited in place is asked for as a rename of the
// entry (RenameAsked); the list shows it once the archive has it.
class TEntryListModel : public QAbstractTableModel
{
    Q_OBJECT

public:
    enum TColumn { NameColumn, SizeColumn, OffsetColumn };
    static constexpr int NoSort = -1;

    explicit TEntryListModel(QObject *Parent = nullptr);

    // Shows the entries of Archive (null: none) in index order; the filter
    // stays and applies. Archive must outlive its use.
    void SetArchive(const TwzCMB *Archive);
    const TwzCMB *Archive() const { return FArchive; }
    // The column headers are asked for again, in the language now spoken.
    void Retranslate();

    // Adds or removes the size and offset columns.
    void SetDetails(bool On);
    bool Details() const { return FDetails; }

    // Keeps the entries whose name contains Text, compared as the archive
    // compares names ("*" and "?" wildcards, "\" and "/" alike). Empty: all.
    void SetFilter(const QString &Text);
    QString Filter() const { return FFilter; }
    bool Filtered() const { return !FFilter.isEmpty(); }

    // Orders the entries by Column; equal keys keep index order.
    void sort(int Column, Qt::SortOrder Order = Qt::AscendingOrder) override;
    // Back to index order.
    void SortByIndex();
    int SortColumn() const { return FSortColumn; }
    Qt::SortOrder SortOrder() const { return FSortOrder; }

    qsizetype EntryCount() const; // all entries, shown or not
    qsizetype EntryAt(int Row) const { return FFiltering ? FRows[size_t(Row)] : OrderAt(Row); }
    // The row an entry is shown in, or -1 (not shown, or Entry is -1).
    int RowOf(qsizetype Entry) const;
    // The name a row shows and the entry actions use.
    QString Caption(int Row) const;
    qint64 EntrySize(int Row) const;

    // The selected rows as sorted, disjoint [first, last] runs.
    static std::vector<std::pair<int, int>> Runs(const QItemSelection &Selection);
    // Which entries Selection covers, by entry index; and the rows those
    // entries are shown in now, as few ranges as their order allows.
    std::vector<bool> SelectedEntries(const QItemSelection &Selection) const;
    QItemSelection SelectionOf(const std::vector<bool> &Entries) const;

    // Column 0 unless told: most callers want the name.
    QModelIndex index(int Row, int Column = NameColumn,
                      const QModelIndex &Parent = QModelIndex()) const override;
    int rowCount(const QModelIndex &Parent = QModelIndex()) const override;
    int columnCount(const QModelIndex &Parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &Index, int Role = Qt::DisplayRole) const override;
    bool setData(const QModelIndex &Index, const QVariant &Value, int Role = Qt::EditRole) override;
    // The column headers, for the folder tree too: both views speak alike.
    static QVariant ColumnHeader(int Section, Qt::Orientation Orientation, int Role);
    QVariant headerData(int Section, Qt::Orientation Orientation,
                        int Role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex &Index) const override;

signals:
    // A name was edited in place: Entry is to be called Name.
    void RenameAsked(qsizetype Entry, const QString &Name);

private:
    // Which entries a new filter text needs to test.
    enum class TFilterPass {
        All,
        Narrowing, // the text grew: only the rows on show can stay
        Widening,  // the text shrank: the rows on show stay untested
    };

    QString EntryCaption(qsizetype Entry) const;
    // The entry at Position in the order, all entries counted.
    qsizetype OrderAt(qsizetype Position) const
    {
        return FOrder.empty() ? Position : FOrder[size_t(Position)];
    }
    // Entry order after the last sort, or index order.
    void BuildOrder();
    void BuildNameOrder();
    // The shown rows: the order, less what the filter drops.
    void ApplyFilter(TFilterPass Pass);
    bool PassesFilter(qsizetype Entry);

    const TwzCMB *FArchive = nullptr;
    // All entries in display order; empty for index order, which needs no
    // table. Holds a million entries in 4 MB, and none until a sort.
    std::vector<qint32> FOrder;
    // Row -> entry, the shown ones, while a filter is on.
    std::vector<qint32> FRows;
    std::vector<qint32> FSpareRows; // the rows before the last full pass
    bool FFiltering = false;
    bool FDetails = false;
    QString FFilter;
    TwzWildcard FMatcher = TwzWildcard::Containing(QString());
    int FSortColumn = NoSort;
    Qt::SortOrder FSortOrder = Qt::AscendingOrder;
    QLocale FLocale; // numbers with thousands separators
};
