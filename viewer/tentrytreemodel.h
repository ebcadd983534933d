#pragma once

#include "twznametree.h"
#include "twzwildcard.h"

#include <QAbstractItemModel>
#include <QIcon>
#include <QItemSelection>
#include <QList>
#include <QLocale>
#include <QStringList>

#include <vector>

class TwzCMB;

// The entries of an archive as a tree of folders, read from the core's name
// tree: folder rows (a folder icon and the last component), then entry rows
// (the last component, the full name as tooltip), each folder's sub-folders
// first. Rows map to folders and entries through per-folder ranges of
// integers, so that sorting within every folder and filtering move numbers,
// not names; text is made only for the rows that are painted. A name edited
// in place is not kept here: it is asked for as renames of the entries (the
// archive shown is the one place names live), and comes back as a new archive.
class TEntryTreeModel : public QAbstractItemModel
{
    Q_OBJECT

public:
    using TFolder = TwzNameTree::TFolder;
    enum TColumn { NameColumn, SizeColumn, OffsetColumn };
    static constexpr int NoSort = -1;
    static constexpr TFolder NoFolder = ~TFolder(0);

    explicit TEntryTreeModel(QObject *Parent = nullptr);

    // Builds the tree of Archive's entries (null: none), in index order;
    // the filter stays and applies. Archive must outlive its use.
    void SetArchive(const TwzCMB *Archive);
    const TwzCMB *Archive() const { return FArchive; }
    const TwzNameTree &Tree() const { return FTree; }
    void Retranslate();
    void SetDetails(bool On);

    // Keeps the entries whose full name matches as in the flat list, and
    // the folders that lead to them. Empty: all.
    void SetFilter(const QString &Text);
    bool Filtered() const { return FFiltering; }

    // Orders every folder's sub-folders and entries by Column; equal keys
    // keep their order. The rows move; open folders and the selection stay.
    void sort(int Column, Qt::SortOrder Order = Qt::AscendingOrder) override;
    void SortByIndex();
    int SortColumn() const { return FSortColumn; }
    Qt::SortOrder SortOrder() const { return FSortOrder; }

    // What a row stands for: a folder (NoFolder for an entry row) or an entry (-1 for a folder).
    TFolder FolderAt(const QModelIndex &Index) const;
    qsizetype EntryAt(const QModelIndex &Index) const;
    // The row of a folder or entry, invalid when it is not shown.
    QModelIndex IndexOfFolder(TFolder Folder) const;
    QModelIndex IndexOfEntry(qsizetype Entry) const;
    // Entries shown in the whole tree.
    qint64 ShownEntryCount() const;
    // The folder's names joined by "\" with one at the end ("img\icons\"); empty for the top.
    QString FolderPrefix(TFolder Folder) const;
    // The folder a prefix names, or NoFolder.
    TFolder FindFolder(const QString &Prefix) const;

    // The rows Selection covers, as they are: folders and entries apart.
    void MarkSelected(const QItemSelection &Selection, std::vector<bool> &Folders,
                      std::vector<bool> &Entries) const;
    // The rows of those folders and entries that are shown, in runs; not
    // what lies under a folder among them.
    QItemSelection SelectionOf(const std::vector<bool> &Folders,
                               const std::vector<bool> &Entries) const;
    // The entries Selection stands for: selected ones and, with Under, the
    // shown ones under selected folders; in the order the tree shows them.
    std::vector<qsizetype> SelectedEntries(const QItemSelection &Selection,
                                           bool Under = true) const;
    // How many entries and bytes Selection stands for, each counted once.
    void Account(const QItemSelection &Selection, qint64 &Entries, qint64 &Bytes) const;

    // The name the entry actions use.
    QString Caption(qsizetype Entry) const;

    QModelIndex index(int Row, int Column = NameColumn,
                      const QModelIndex &Parent = QModelIndex()) const override;
    QModelIndex parent(const QModelIndex &Child) const override;
    int rowCount(const QModelIndex &Parent = QModelIndex()) const override;
    int columnCount(const QModelIndex &Parent = QModelIndex()) const override;
    bool hasChildren(const QModelIndex &Parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &Index, int Role = Qt::DisplayRole) const override;
    bool setData(const QModelIndex &Index, const QVariant &Value, int Role = Qt::EditRole) override;
    QVariant headerData(int Section, Qt::Orientation Orientation,
                        int Role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex &Index) const override;

signals:
    // An entry's or a folder's name was edited: Entries are to be named
    // Names, all or none. For a folder, Folder and NewFolder are its old and
    // new prefix ("img\\icons\\"); empty for an entry.
    void RenameAsked(const QList<qsizetype> &Entries, const QStringList &Names,
                     const QString &Folder, const QString &NewFolder);
    // A name typed for a row cannot be one in the tree: Why says so.
    void RenameRefused(const QString &Old, const QString &Name, const QString &Why);

private:
    // A folder's rows: its shown sub-folders, then its shown entries, each
    // a range of the tables below; its own row in its parent; what is
    // shown under it.
    struct TRows
    {
        quint32 SubStart = 0;
        quint32 SubCount = 0;
        quint32 SubShown = 0;
        quint32 EntryStart = 0;
        quint32 EntryCount = 0;
        quint32 EntryShown = 0;
        quint32 Row = 0;
        qint64 ShownEntries = 0;
        qint64 ShownBytes = 0;
    };

    const std::vector<TFolder> &SubRows() const { return FFiltering ? FSubShown : FSubOrder; }
    const std::vector<quint32> &EntryRows() const { return FFiltering ? FEntryShown : FEntryOrder; }
    // The tables in index order.
    void BuildOrder();
    // Sorts by Column, or back to index order with NoSort.
    void Reorder(int Column, Qt::SortOrder Order);
    void SortEntries();
    void SortFolders();
    // The shown rows and the totals after the order or the filter changed;
    // Narrowing: only the entries on show can stay.
    void ApplyFilter(bool Narrowing = false);
    void NumberRows();
    // A folder's name or an entry's last component as shown.
    QString FolderName(TFolder Folder) const;
    QString EntryName(qsizetype Entry) const;
    // The full names a rename makes; false when Name cannot be one.
    bool RenamedFolder(TFolder Folder, const QString &Name, QList<qsizetype> &Entries,
                       QStringList &Names) const;
    bool RenamedEntry(qsizetype Entry, const QString &Name, QString &NewName) const;
    // True when a folder above Entry or Folder is marked.
    bool UnderMarked(TFolder Folder, const std::vector<bool> &Marked) const;

    const TwzCMB *FArchive = nullptr;
    TwzNameTree FTree;
    std::vector<TRows> FRows; // per folder
    std::vector<TFolder> FSubOrder;
    std::vector<TFolder> FSubShown;
    std::vector<quint32> FEntryOrder;
    std::vector<quint32> FEntryShown;
    bool FFiltering = false;
    bool FDetails = false;
    QString FFilter;
    TwzWildcard FMatcher = TwzWildcard::Containing(QString());
    int FSortColumn = NoSort;
    Qt::SortOrder FSortOrder = Qt::AscendingOrder;
    QLocale FLocale;
    QIcon FFolderIcon;
    QIcon FFileIcon;
    QIcon FWarningIcon;
};
