#pragma once

#include "tbusyscope.h"

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>

#include <functional>
#include <utility>
#include <vector>

class QAbstractItemView;
class QLabel;
class QStackedWidget;
class QStatusBar;
class QToolBar;
class TEntryListModel;
class TEntryTreeModel;
class TFileListView;
class TFileTreeView;
class TFilterEdit;
class TViewerSettings;
class TwzCMB;

// The list of entries as the user browses it: the model behind the list,
// the filter field, sorting by a column or back to index order, the details
// columns, and the status bar's account of what is shown and selected. The
// entries show as the flat list or, when asked, as a tree of folders in the
// list's place; a selected folder then stands for the entries under it.
class TEntryBrowser : public QObject
{
    Q_OBJECT

public:
    // What a reload keeps: the selected entries and the current one, by
    // their place and their name's bytes, and the order the list had.
    struct TMemo
    {
        std::vector<std::pair<qsizetype, QByteArray>> Selected;
        qsizetype Current = -1;
        QByteArray CurrentName;
        int SortColumn = -1;
        Qt::SortOrder SortOrder = Qt::AscendingOrder;
        // In the folder tree: the open and the selected folders, and the
        // current one, by their names ("img\icons\").
        QStringList OpenFolders;
        QStringList SelectedFolders;
        QString CurrentFolder;
    };

    TEntryBrowser(TFileListView &List, QToolBar &FilterBar, QStatusBar &StatusBar,
                  TViewerSettings &Settings, const TBusyScope::TState &Busy,
                  QObject *Parent = nullptr);

    TEntryListModel *Model() const { return FModel; }
    TEntryTreeModel *TreeModel() const { return FTreeModel; }
    TFileTreeView *TreeView() const { return FTree; }
    // The list or the tree, whichever is shown, and the place both share.
    QAbstractItemView *ActiveView() const;
    QWidget *Area() const;

    // The folder tree instead of the flat list; the current entry stays current.
    void SetFolderTree(bool On);
    bool FolderTree() const { return FTreeOn; }

    // Shows Archive's entries in index order (null: none). A new index is
    // shown whole: NewIndex clears the filter's text first.
    void ShowArchive(const TwzCMB *Archive, bool NewIndex);
    // The filter field shown or not, as it was left; never its text.
    void RestoreSettings();

    // The captions of the selected entries in list order; a selected
    // folder stands for the entries under it that are shown.
    QStringList SelectedCaptions() const;
    // The selected entries as SelectedCaptions lists them.
    QList<qsizetype> SelectedEntries() const;
    // The first selected entry row's entry (never under a folder), or -1.
    qsizetype FirstSelectedEntry() const;
    // Opens the name editor on the current row if it is selected, else on
    // the first selected row; an editor open already keeps going.
    void EditName();
    // The first selected row in list order, or -1.
    int FirstSelectedRow() const;
    bool HasSelection() const;
    // A selected row is an entry, not only folders.
    bool EntrySelected() const;
    // The folder the user is in in the folder tree, as the start of the
    // names in it ("img\icons\"): the current row's folder, or the current
    // folder itself. Empty in the flat list and at the top.
    QString ShownFolder() const;
    // The entry of the current row, or -1.
    int CurrentEntry() const;

    void SelectAll();
    void SortByColumn(int Section);
    void SortByIndex();
    void SetDetails(bool On);
    // Shows the filter field and puts the keyboard there.
    void ShowFilter();
    // The filter's hint, the column headers and the status bar in the
    // language now spoken.
    void Retranslate();

    TMemo Remember(const TwzCMB &Archive) const;
    // After Archive was read again: the order, and selected what reads the same.
    void Restore(const TwzCMB &Archive, const TMemo &Memo);

signals:
    // The current row shows another entry (-1: none).
    void CurrentEntryChanged(int Entry);
    // The selected rows changed, or the rows were made again.
    void SelectionChanged();

private:
    // Rebuilds the list with Change, keeping selected what stays shown.
    void KeepSelection(const std::function<void()> &Change);
    void KeepTreeSelection(const std::function<void()> &Change);
    // After the tree's rows were made again: a filter opens every folder
    // that leads to a match, no filter opens what was open before it.
    void OpenTreeFolders();
    void SetCurrentRow(QAbstractItemView &View, const QModelIndex &Index);
    void UpdateCurrentName();
    QStringList OpenFolders() const;
    void RestoreTree(const TwzCMB &Archive, const TMemo &Memo,
                     const std::function<bool(qsizetype, const QByteArray &)> &Same);
    void FilterChanged(const QString &Text);
    void FilterDismissed();
    // From the filter into the list: FirstRow makes the first row shown
    // current and selected; otherwise a selected row stays, and with none
    // the first row is taken.
    void EnterList(bool FirstRow);
    void UpdateStatus();

    TFileListView &FList;
    QToolBar &FFilterBar;
    QStatusBar &FStatusBar;
    TViewerSettings &FSettings;
    const TBusyScope::TState &FBusy;
    TEntryListModel *FModel = nullptr;
    TEntryTreeModel *FTreeModel = nullptr;
    TFileTreeView *FTree = nullptr;
    QStackedWidget *FArea = nullptr;
    TFilterEdit *FFilter = nullptr;
    QLabel *FStatus = nullptr;
    QLabel *FCurrentName = nullptr; // the current entry's full name, in the tree
    const TwzCMB *FArchive = nullptr;
    bool FHasArchive = false;
    bool FTreeOn = false;
    QStringList FOpenBeforeFilter; // the folders open when a filter began
};
