#pragma once

#include "tbusyscope.h"

#include <QByteArray>
#include <QObject>
#include <QString>
#include <QStringList>

#include <functional>
#include <utility>
#include <vector>

class QLabel;
class QStatusBar;
class QToolBar;
class TEntryListModel;
class TFileListView;
class TFilterEdit;
class TViewerSettings;
class TwzCMB;

// The list of entries as the user browses it: the model behind the list,
// the filter field, sorting by a column or back to index order, the details
// columns, and the status bar's account of what is shown and selected.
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
    };

    TEntryBrowser(TFileListView &List, QToolBar &FilterBar, QStatusBar &StatusBar,
                  TViewerSettings &Settings, const TBusyScope::TState &Busy,
                  QObject *Parent = nullptr);

    TEntryListModel *Model() const { return FModel; }

    // Shows Archive's entries in index order (null: none). A new index is
    // shown whole: NewIndex clears the filter's text first.
    void ShowArchive(const TwzCMB *Archive, bool NewIndex);
    // The filter field shown or not, as it was left; never its text.
    void RestoreSettings();

    // The folder the user is in, archive style ("img\\icons\\"), where
    // new entries go; empty in the flat list.
    QString ShownFolder() const { return QString(); }

    // The captions of the selected rows in list order.
    QStringList SelectedCaptions() const;
    // The first selected row in list order, or -1.
    int FirstSelectedRow() const;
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

private:
    // Rebuilds the list with Change, keeping selected what stays shown.
    void KeepSelection(const std::function<void()> &Change);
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
    TFilterEdit *FFilter = nullptr;
    QLabel *FStatus = nullptr;
    bool FHasArchive = false;
};
