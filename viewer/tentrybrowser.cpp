/*
 * Drives the entry list and the folder tree, which take turns in one stacked area, together with
 * the filter bar and two status bar labels. The list model always holds the archive; the tree
 * model gets it only while the tree is shown and is emptied when the tree is switched off.
 * Selection and the current row are carried as archive entries, not rows: KeepSelection and
 * KeepTreeSelection keep them across a sort, filter or column change, and Remember and Restore
 * carry them to a new archive by matching each entry's UTF-8 name. Both views' selection models
 * feed the same slots, so the status text and the CurrentEntryChanged and SelectionChanged signals
 * follow whichever view is shown.
 */
#include "tentrybrowser.h"

#include "tentrylistmodel.h"
#include "tentrytreemodel.h"
#include "tfilelistview.h"
#include "tfiletreeview.h"
#include "tfilteredit.h"
#include "tviewersettings.h"
#include "twzcmb.h"
#include "twzsizetext.h"

#include <QApplication>
#include <QHeaderView>
#include <QLabel>
#include <QLayout>
#include <QSignalBlocker>
#include <QStackedWidget>
#include <QStatusBar>
#include <QTimer>
#include <QToolBar>

#include <new>

namespace {

// Copies the name's bytes, so a memo holds them apart from the archive they were read from.
QByteArray Utf8Name(const TwzCMB &Archive, qsizetype Entry)
{
    const QUtf8StringView name = Archive.ItemNameUtf8(Entry);
    return QByteArray(name.data(), name.size());
}

} // namespace

TEntryBrowser::TEntryBrowser(TFileListView &List, QToolBar &FilterBar, QStatusBar &StatusBar,
                             TViewerSettings &Settings, const TBusyScope::TState &Busy,
                             QObject *Parent)
    : QObject(Parent), FList(List), FFilterBar(FilterBar), FStatusBar(StatusBar),
      FSettings(Settings), FBusy(Busy)
{
    FModel = new TEntryListModel(this);
    FList.setModel(FModel);
    // The tree takes turns with the list in the list's place.
    FArea = new QStackedWidget(FList.parentWidget());
    FArea->setObjectName(QStringLiteral("stFiles"));
    // The stacked area takes the list's place in its parent's layout; replaceWidget hands back the
    // list's old layout item, which is deleted here. Without a layout the area is only parented.
    if (QLayout *layout = FList.parentWidget() ? FList.parentWidget()->layout() : nullptr)
        delete layout->replaceWidget(&FList, FArea);
    // The list is the first page and the tree the second; focus is sent to the list until
    // SetFolderTree moves the proxy.
    FArea->addWidget(&FList);
    FTree = new TFileTreeView(FArea);
    FTree->setObjectName(QStringLiteral("tvFiles"));
    FArea->addWidget(FTree);
    FArea->setFocusProxy(&FList);
    FTreeModel = new TEntryTreeModel(this);
    FTree->setModel(FTreeModel);
    FTree->header()->setSectionResizeMode(TEntryTreeModel::NameColumn, QHeaderView::Stretch);
    FTree->header()->setSectionsClickable(true);
    // Sort indicators stay hidden until a header click or a restored memo sorts the view.
    FTree->header()->setSortIndicatorShown(false);
    // The name column takes the width the others leave; a click on a
    // column header sorts by it.
    FList.header()->setSectionResizeMode(TEntryListModel::NameColumn, QHeaderView::Stretch);
    FList.header()->setSectionsClickable(true);
    FList.header()->setSortIndicatorShown(false);

    FFilter = new TFilterEdit(&FFilterBar);
    FFilter->setObjectName(QStringLiteral("edFilter"));
    FFilter->setClearButtonEnabled(true);
    FFilter->setPlaceholderText(tr("Part of a name (* and ? work too)"));
    FFilterBar.addWidget(FFilter);
    // The bar starts hidden, and its toggle action is kept out of menus; ShowFilter and
    // RestoreSettings bring the bar up.
    FFilterBar.hide();
    FFilterBar.toggleViewAction()->setVisible(false);

    FStatus = new QLabel(&FStatusBar);
    FStatus->setObjectName(QStringLiteral("lblStatus"));
    FStatusBar.addWidget(FStatus, 1);
    FCurrentName = new QLabel(&FStatusBar);
    FCurrentName->setObjectName(QStringLiteral("lblCurrentName"));
    // An ignored horizontal policy keeps a long path from widening the status bar; the label is
    // shown only with the tree.
    FCurrentName->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    FCurrentName->setTextFormat(Qt::PlainText);
    FStatusBar.addWidget(FCurrentName, 2);
    FCurrentName->hide();

    // The list's selection and model resets drive the status text, the selection signal and the
    // clearing of messages; the tree's are wired the same way below.
    QItemSelectionModel *selection = FList.selectionModel();
    connect(selection, &QItemSelectionModel::selectionChanged, this, &TEntryBrowser::UpdateStatus);
    connect(FModel, &QAbstractItemModel::modelReset, this, &TEntryBrowser::UpdateStatus);
    // What a write-out left in the status bar gives way to what is shown now.
    connect(selection, &QItemSelectionModel::selectionChanged, &FStatusBar,
            &QStatusBar::clearMessage);
    connect(FModel, &QAbstractItemModel::modelReset, &FStatusBar, &QStatusBar::clearMessage);
    connect(FList.header(), &QHeaderView::sectionClicked, this, &TEntryBrowser::SortByColumn);
    connect(FFilter, &QLineEdit::textChanged, this, &TEntryBrowser::FilterChanged);
    connect(FFilter, &TFilterEdit::Dismissed, this, &TEntryBrowser::FilterDismissed);
    // Leaving downward starts at the first row; leaving forward keeps what is selected (see
    // EnterList).
    connect(FFilter, &TFilterEdit::LeaveDown, this, [this] { EnterList(true); });
    connect(FFilter, &TFilterEdit::LeaveForward, this, [this] { EnterList(false); });
    connect(selection, &QItemSelectionModel::currentChanged, this,
            [this] { emit CurrentEntryChanged(CurrentEntry()); });
    connect(selection, &QItemSelectionModel::selectionChanged, this,
            &TEntryBrowser::SelectionChanged);
    connect(FModel, &QAbstractItemModel::modelReset, this, &TEntryBrowser::SelectionChanged);

    QItemSelectionModel *treeSelection = FTree->selectionModel();
    connect(treeSelection, &QItemSelectionModel::selectionChanged, this,
            &TEntryBrowser::UpdateStatus);
    connect(FTreeModel, &QAbstractItemModel::modelReset, this, &TEntryBrowser::UpdateStatus);
    connect(treeSelection, &QItemSelectionModel::selectionChanged, &FStatusBar,
            &QStatusBar::clearMessage);
    connect(treeSelection, &QItemSelectionModel::selectionChanged, this,
            &TEntryBrowser::SelectionChanged);
    connect(FTreeModel, &QAbstractItemModel::modelReset, this, &TEntryBrowser::SelectionChanged);
    connect(FTree->header(), &QHeaderView::sectionClicked, this, &TEntryBrowser::SortByColumn);
    // Only the tree shows the current entry's full name in the status bar, so only its current row
    // updates the label.
    connect(treeSelection, &QItemSelectionModel::currentChanged, this, [this] {
        UpdateCurrentName();
        emit CurrentEntryChanged(CurrentEntry());
    });
    // A renamed entry or folder shows its new full name.
    connect(FTreeModel, &QAbstractItemModel::dataChanged, this, &TEntryBrowser::UpdateCurrentName);
}

QWidget *TEntryBrowser::Area() const
{
    return FArea;
}

QAbstractItemView *TEntryBrowser::ActiveView() const
{
    return FTreeOn ? static_cast<QAbstractItemView *>(FTree) : &FList;
}

void TEntryBrowser::SetFolderTree(bool On)
{
    if (On == FTreeOn)
        return;
    // The entry the user is on stays the current one, selected.
    const int current = CurrentEntry();
    // Read before FTreeOn changes, while ActiveView still names the view being left.
    const bool hadFocus = ActiveView()->hasFocus();
    FTreeOn = On;
    FSettings.SetFolderTree(On);
    if (On) {
        // The tree takes the list's details and filter before the archive, so it shows the same
        // columns and matches.
        FTreeModel->SetDetails(FModel->Details());
        FTreeModel->SetFilter(FFilter->text());
        try {
            FTreeModel->SetArchive(FArchive);
        } catch (const std::bad_alloc &) {
            // Called from the menu: no exception may reach the event loop.
            FStatusBar.showMessage(tr("Not enough memory to show the folders"));
        }
        // Reopens the folders kept from before a filter, or every folder while a filter is on.
        OpenTreeFolders();
        // When the tree has no row for the entry, no row is made current.
        const QModelIndex index = FTreeModel->IndexOfEntry(current);
        if (index.isValid())
            SetCurrentRow(*FTree, index);
    } else {
        // While the tree is on, FilterChanged changes only the tree's filter, so the list may be
        // behind; the text is applied here, keeping the list's own selection.
        KeepSelection([&] { FModel->SetFilter(FFilter->text()); });
        // The tree holds memory for each entry: none while it is not shown.
        FTreeModel->SetArchive(nullptr);
        const int row = FModel->RowOf(current);
        if (row >= 0)
            SetCurrentRow(FList, FModel->index(row));
    }
    // The shown page and the focus proxy both follow the view now active.
    FArea->setCurrentWidget(ActiveView());
    FArea->setFocusProxy(ActiveView());
    // Focus moves only if the old view had it, so switching from the menu does not pull focus out
    // of another widget.
    if (hadFocus)
        ActiveView()->setFocus(Qt::OtherFocusReason);
    FCurrentName->setVisible(On);
    UpdateCurrentName();
    UpdateStatus();
    // Sent even if nothing changed in either view: the view now shown has its own selection, which
    // the switch alone does not signal.
    emit SelectionChanged();
    emit CurrentEntryChanged(CurrentEntry());
}

void TEntryBrowser::SetCurrentRow(QAbstractItemView &View, const QModelIndex &Index)
{
    // Index becomes the only selected row as well as the current one, then is scrolled into view.
    View.selectionModel()->setCurrentIndex(Index, QItemSelectionModel::ClearAndSelect |
                                                      QItemSelectionModel::Rows);
    View.scrollTo(Index);
}

void TEntryBrowser::UpdateCurrentName()
{
    // In the list the label is hidden, so it is emptied; in the tree a row that is not an entry
    // gives an empty text.
    const qsizetype entry = FTreeOn ? FTreeModel->EntryAt(FTree->currentIndex()) : -1;
    FCurrentName->setText(entry >= 0 ? FTreeModel->Caption(entry) : QString());
}

void TEntryBrowser::OpenTreeFolders()
{
    // Under a filter every folder is expanded, so each match is visible.
    if (FTreeModel->Filtered()) {
        FTree->expandAll();
        return;
    }
    // Without a filter, the folders open before it was typed are expanded once and the list is
    // dropped; a prefix whose folder is gone finds no index and is skipped.
    for (const QString &prefix : std::as_const(FOpenBeforeFilter)) {
        const QModelIndex index = FTreeModel->IndexOfFolder(FTreeModel->FindFolder(prefix));
        if (index.isValid())
            FTree->expand(index);
    }
    FOpenBeforeFilter.clear();
}

void TEntryBrowser::ShowArchive(const TwzCMB *Archive, bool NewIndex)
{
    // Without NewIndex the filter text and the folders kept for it stay as they are.
    if (NewIndex && !FFilter->text().isEmpty()) {
        // Cleared before the new entries come, so that they are not
        // filtered once for nothing.
        const QSignalBlocker quiet(FFilter);
        FFilter->clear();
        FModel->SetFilter(QString());
        FTreeModel->SetFilter(QString());
        FOpenBeforeFilter.clear();
    }
    // The headers show no sort after an archive is shown; Restore sets them again when its memo
    // has a sort.
    FList.header()->setSortIndicatorShown(false);
    FTree->header()->setSortIndicatorShown(false);
    FArchive = Archive;
    // UpdateStatus shows nothing while there is no archive.
    FHasArchive = Archive != nullptr;
    FModel->SetArchive(Archive);
    // The tree model is loaded only while the tree is shown; SetFolderTree loads it when the tree
    // is switched on.
    if (FTreeOn) {
        FTreeModel->SetArchive(Archive);
        OpenTreeFolders();
    }
    UpdateCurrentName();
    UpdateStatus();
}

void TEntryBrowser::Retranslate()
{
    // Set again from the same translatable text, so the placeholder follows the new language.
    FFilter->setPlaceholderText(tr("Part of a name (* and ? work too)"));
    FModel->Retranslate();
    FTreeModel->Retranslate();
    // A folder's entry count is a text in the language spoken.
    FTree->viewport()->update();
    UpdateStatus();
}

void TEntryBrowser::RestoreSettings()
{
    // A text typed for another index would hide entries of the next one.
    if (FSettings.FilterShown())
        FFilterBar.show();
}

QStringList TEntryBrowser::SelectedCaptions() const
{
    if (FTreeOn) {
        QStringList captions;
        // The tree model turns the selection, folder rows included, into entries, and the captions
        // come from the tree model.
        for (const qsizetype entry :
             FTreeModel->SelectedEntries(FTree->selectionModel()->selection()))
            captions << FTreeModel->Caption(entry);
        return captions;
    }
    // The rows are what is shown: a filter's hidden entries are never selected.
    const auto runs = TEntryListModel::Runs(FList.selectionModel()->selection());
    QStringList captions;
    for (const auto &[first, last] : runs) {
        for (int row = first; row <= last; ++row)
            captions << FModel->Caption(row);
    }
    return captions;
}

QList<qsizetype> TEntryBrowser::SelectedEntries() const
{
    QList<qsizetype> entries;
    if (FTreeOn) {
        // The tree model gives the entries; in the list each selected row maps to its entry, row
        // by row within each run.
        const std::vector<qsizetype> under =
            FTreeModel->SelectedEntries(FTree->selectionModel()->selection());
        return QList<qsizetype>(under.begin(), under.end());
    }
    for (const auto &[first, last] : TEntryListModel::Runs(FList.selectionModel()->selection())) {
        // The row bound skips any part of a range beyond the rows the model now has.
        for (int row = first; row <= last && row < FModel->rowCount(); ++row)
            entries << FModel->EntryAt(row);
    }
    return entries;
}

qsizetype TEntryBrowser::FirstSelectedEntry() const
{
    if (FTreeOn) {
        const std::vector<qsizetype> entries =
            FTreeModel->SelectedEntries(FTree->selectionModel()->selection(), false);
        return entries.empty() ? -1 : entries.front();
    }
    // The lowest selected row gives the entry, not the current row.
    const int row = FirstSelectedRow();
    return row < 0 ? -1 : FModel->EntryAt(row);
}

void TEntryBrowser::EditName()
{
    QAbstractItemView *view = ActiveView();
    // An editor open already (a click on a selected name) keeps going.
    QWidget *focus = QApplication::focusWidget();
    if (focus && view->viewport()->isAncestorOf(focus))
        return;
    QItemSelectionModel *selection = view->selectionModel();
    QModelIndex index;
    if (FTreeOn) {
        // A folder's row is renamed as readily as an entry's.
        const QModelIndex current = selection->currentIndex().siblingAtColumn(0);
        if (current.isValid() && selection->isSelected(current))
            index = current;
        else if (selection->hasSelection())
            index = QModelIndex(selection->selection().first().topLeft()).siblingAtColumn(0);
    } else if (const int row = FirstSelectedRow(); row >= 0) {
        index = FModel->index(row);
    }
    if (!index.isValid())
        return;
    // NoUpdate moves the current index without touching the selection, so every selected row stays
    // selected while one name is edited.
    selection->setCurrentIndex(index, QItemSelectionModel::NoUpdate);
    view->scrollTo(index);
    view->edit(index);
}

bool TEntryBrowser::HasSelection() const
{
    return ActiveView()->selectionModel()->hasSelection();
}

bool TEntryBrowser::EntrySelected() const
{
    if (!FTreeOn)
        return HasSelection();
    // Only entry rows count in the tree: a selection of folder rows alone gives false. Each range
    // is walked row by row under its own parent.
    for (const QItemSelectionRange &range : FTree->selectionModel()->selection()) {
        for (int row = range.top(); row <= range.bottom(); ++row) {
            if (FTreeModel->EntryAt(FTreeModel->index(row, 0, range.parent())) >= 0)
                return true;
        }
    }
    return false;
}

QString TEntryBrowser::ShownFolder() const
{
    // Empty in the list and when the tree's current row is neither a folder nor an entry;
    // otherwise the prefix of the current folder, or of the folder holding the current entry.
    if (!FTreeOn)
        return QString();
    const QModelIndex current = FTree->currentIndex();
    TEntryTreeModel::TFolder folder = FTreeModel->FolderAt(current);
    if (folder == TEntryTreeModel::NoFolder) {
        const qsizetype entry = FTreeModel->EntryAt(current);
        if (entry < 0)
            return QString();
        folder = FTreeModel->Tree().EntryFolder(entry);
    }
    return FTreeModel->FolderPrefix(folder);
}

int TEntryBrowser::FirstSelectedRow() const
{
    int first = -1;
    // Ranges may come in any order, so every top is compared; -1 stays when nothing is selected.
    for (const QItemSelectionRange &range : FList.selectionModel()->selection()) {
        if (first < 0 || range.top() < first)
            first = range.top();
    }
    return first;
}

int TEntryBrowser::CurrentEntry() const
{
    // -1 when there is no current row or, in the tree, when it is not an entry.
    if (FTreeOn)
        return int(FTreeModel->EntryAt(FTree->currentIndex()));
    // Rows are not entries once the list is sorted or filtered.
    const QModelIndex current = FList.selectionModel()->currentIndex();
    return current.isValid() ? int(FModel->EntryAt(current.row())) : -1;
}

void TEntryBrowser::SelectAll()
{
    ActiveView()->selectAll();
}

void TEntryBrowser::KeepTreeSelection(const std::function<void()> &Change)
{
    QItemSelectionModel *selection = FTree->selectionModel();
    std::vector<bool> folders, entries;
    // The selection is taken as one flag per folder and per entry, and the current row as a folder
    // or an entry, before Change rebuilds the rows.
    FTreeModel->MarkSelected(selection->selection(), folders, entries);
    const QModelIndex current = selection->currentIndex();
    const TEntryTreeModel::TFolder currentFolder = FTreeModel->FolderAt(current);
    const qsizetype currentEntry = FTreeModel->EntryAt(current);
    Change();
    const QItemSelection kept = FTreeModel->SelectionOf(folders, entries);
    // Mapped back to the rows that hold the same folders and entries now; ones hidden by a filter
    // drop out. An empty result leaves the selection as the change left it.
    if (!kept.isEmpty())
        selection->select(kept, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    // A current folder is found again as that folder, otherwise the row of the entry that was
    // current.
    const QModelIndex now = currentFolder != TEntryTreeModel::NoFolder
                                ? FTreeModel->IndexOfFolder(currentFolder)
                                : FTreeModel->IndexOfEntry(currentEntry);
    if (now.isValid()) {
        selection->setCurrentIndex(now, QItemSelectionModel::NoUpdate);
        FTree->scrollTo(now);
    }
    UpdateCurrentName();
    // The current entry may have moved or gone, so the signal is sent every time.
    emit CurrentEntryChanged(this->CurrentEntry());
}

void TEntryBrowser::KeepSelection(const std::function<void()> &Change)
{
    QItemSelectionModel *selection = FList.selectionModel();
    // One flag per entry index, which a sort, filter or column change does not renumber, unlike
    // rows.
    const std::vector<bool> entries = FModel->SelectedEntries(selection->selection());
    const QModelIndex current = selection->currentIndex();
    const qsizetype currentEntry = current.isValid() ? FModel->EntryAt(current.row()) : -1;
    Change();
    const QItemSelection kept = FModel->SelectionOf(entries);
    if (!kept.isEmpty())
        selection->select(kept, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    // The keyboard goes on from the row it was on, if that is still shown.
    const int currentRow = FModel->RowOf(currentEntry);
    if (currentRow >= 0) {
        selection->setCurrentIndex(FModel->index(currentRow), QItemSelectionModel::NoUpdate);
        FList.scrollTo(FModel->index(currentRow));
    }
    // A reset moves the current row without saying so.
    emit CurrentEntryChanged(this->CurrentEntry());
}

void TEntryBrowser::SortByColumn(int Section)
{
    // Nothing is sorted while busy, and unlike a filter the click is not tried again later.
    if (FBusy.Busy)
        return;
    // A second click on the same column turns the order round.
    const Qt::SortOrder order =
        FModel->SortColumn() == Section && FModel->SortOrder() == Qt::AscendingOrder
            ? Qt::DescendingOrder
            : Qt::AscendingOrder;
    // The wait cursor covers the sort and is restored in both branches before the header changes.
    QGuiApplication::setOverrideCursor(Qt::WaitCursor);
    if (FTreeOn) {
        // Within every folder; the tree keeps what is open and selected itself.
        const Qt::SortOrder treeOrder =
            FTreeModel->SortColumn() == Section && FTreeModel->SortOrder() == Qt::AscendingOrder
                ? Qt::DescendingOrder
                : Qt::AscendingOrder;
        FTreeModel->sort(Section, treeOrder);
        QGuiApplication::restoreOverrideCursor();
        FTree->header()->setSortIndicator(Section, treeOrder);
        FTree->header()->setSortIndicatorShown(true);
        return;
    }
    KeepSelection([&] { FModel->sort(Section, order); });
    QGuiApplication::restoreOverrideCursor();
    QHeaderView *header = FList.header();
    header->setSortIndicator(Section, order);
    header->setSortIndicatorShown(true);
}

void TEntryBrowser::SortByIndex()
{
    if (FBusy.Busy)
        return;
    // Back to index order, which the header shows with no indicator; the list keeps its selection
    // across the reorder.
    if (FTreeOn) {
        FTreeModel->SortByIndex();
        FTree->header()->setSortIndicatorShown(false);
        return;
    }
    KeepSelection([&] { FModel->SortByIndex(); });
    FList.header()->setSortIndicatorShown(false);
}

void TEntryBrowser::SetDetails(bool On)
{
    // The list model is changed even while the tree is shown, so switching back finds the same
    // columns.
    KeepSelection([&] { FModel->SetDetails(On); });
    // Selected rows take in the new columns.
    if (FTreeOn)
        KeepTreeSelection([&] { FTreeModel->SetDetails(On); });
    else
        FTreeModel->SetDetails(On);
    if (On) {
        // Room for the largest number an entry can have.
        const int width =
            FList.fontMetrics().horizontalAdvance(QStringLiteral("2,147,483,647")) + 16;
        // All four number columns, in both views, get the same width.
        FList.header()->resizeSection(TEntryListModel::SizeColumn, width);
        FList.header()->resizeSection(TEntryListModel::OffsetColumn, width);
        FTree->header()->resizeSection(TEntryTreeModel::SizeColumn, width);
        FTree->header()->resizeSection(TEntryTreeModel::OffsetColumn, width);
        // Names keep at least the width they had alone. Not while the window
        // is made: it comes back at the size it was left at.
        QWidget *window = FList.window();
        // Example: number columns 100 wide and 20 pixels of window outside the list's viewport
        // need 160 + 200 + 20 = 380 pixels.
        const int needed = 160 + 2 * width + (window->width() - FList.viewport()->width());
        if (window->isVisible() && window->width() < needed && !window->isMaximized() &&
            !window->isFullScreen())
            window->resize(needed, window->height());
    }
    FSettings.SetDetails(On);
}

void TEntryBrowser::ShowFilter()
{
    FFilterBar.show();
    // The text is selected so that typing replaces it.
    FFilter->setFocus(Qt::ShortcutFocusReason);
    FFilter->selectAll();
    // Records that the bar is shown; no text is stored.
    FSettings.SetFilter(true, QString());
}

void TEntryBrowser::FilterChanged(const QString &Text)
{
    if (FBusy.Busy) {
        // The write-out in progress works on the rows it took; the filter
        // applies when it is done.
        QTimer::singleShot(50, this, [this] { FilterChanged(FFilter->text()); });
        return;
    }
    if (FTreeOn) {
        // The folders open before the filter open again when it is gone.
        if (!FTreeModel->Filtered() && !Text.isEmpty())
            FOpenBeforeFilter = OpenFolders();
        KeepTreeSelection([&] {
            FTreeModel->SetFilter(Text);
            OpenTreeFolders();
        });
    } else {
        KeepSelection([&] { FModel->SetFilter(Text); });
    }
    // The bar's visibility is stored, not the text.
    FSettings.SetFilter(!FFilterBar.isHidden(), QString());
}

void TEntryBrowser::FilterDismissed()
{
    // Clearing sends textChanged, so FilterChanged removes the filter before the bar is hidden.
    FFilter->clear();
    FFilterBar.hide();
    FList.setFocus(Qt::OtherFocusReason);
    FSettings.SetFilter(false, QString());
}

void TEntryBrowser::EnterList(bool FirstRow)
{
    // With FirstRow, row 0 becomes current and the only selected row; otherwise an existing
    // selection is kept and the current row moves to its first row only if it is not selected
    // itself. Without rows only focus moves.
    if (FTreeOn) {
        FTree->setFocus(Qt::TabFocusReason);
        if (FTreeModel->rowCount() == 0)
            return;
        QItemSelectionModel *selection = FTree->selectionModel();
        if (!FirstRow && selection->hasSelection()) {
            const QModelIndex current = selection->currentIndex();
            if (!current.isValid() || !selection->isSelected(current.siblingAtColumn(0))) {
                const QModelIndex first = selection->selection().first().topLeft();
                selection->setCurrentIndex(first, QItemSelectionModel::NoUpdate);
                FTree->scrollTo(first);
            }
            return;
        }
        SetCurrentRow(*FTree, FTreeModel->index(0));
        return;
    }
    FList.setFocus(Qt::TabFocusReason);
    if (FModel->rowCount() == 0)
        return;
    QItemSelectionModel *selection = FList.selectionModel();
    const int selected = FirstSelectedRow();
    if (!FirstRow && selected >= 0) {
        // Enter and the entry commands act on what is selected already.
        const QModelIndex current = selection->currentIndex();
        if (!current.isValid() || !selection->isRowSelected(current.row())) {
            selection->setCurrentIndex(FModel->index(selected), QItemSelectionModel::NoUpdate);
            FList.scrollTo(FModel->index(selected));
        }
        return;
    }
    selection->setCurrentIndex(FModel->index(0),
                               QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    FList.scrollTo(FModel->index(0));
}

TEntryBrowser::TMemo TEntryBrowser::Remember(const TwzCMB &Archive) const
{
    // An entry stays selected when it reads the same in the new encoding:
    // its bytes and its place are unchanged, only its name may read otherwise.
    TMemo memo;
    if (FTreeOn) {
        std::vector<bool> folders, entries;
        QItemSelectionModel *selection = FTree->selectionModel();
        FTreeModel->MarkSelected(selection->selection(), folders, entries);
        // Each selected entry is kept with its index and name bytes, so Restore can check that the
        // same index still holds the same name.
        for (size_t entry = 0; entry < entries.size(); ++entry) {
            if (entries[entry])
                memo.Selected.emplace_back(qsizetype(entry), Utf8Name(Archive, qsizetype(entry)));
        }
        // Folders are kept by prefix and found again by it in RestoreTree.
        for (size_t folder = 0; folder < folders.size(); ++folder) {
            if (folders[folder])
                memo.SelectedFolders << FTreeModel->FolderPrefix(TEntryTreeModel::TFolder(folder));
        }
        // The current row is kept as an entry or, when it is a folder row, as that folder's
        // prefix.
        const QModelIndex current = selection->currentIndex();
        memo.Current = FTreeModel->EntryAt(current);
        if (memo.Current >= 0)
            memo.CurrentName = Utf8Name(Archive, memo.Current);
        else if (FTreeModel->FolderAt(current) != TEntryTreeModel::NoFolder)
            memo.CurrentFolder = FTreeModel->FolderPrefix(FTreeModel->FolderAt(current));
        memo.SortColumn = FTreeModel->SortColumn();
        memo.SortOrder = FTreeModel->SortOrder();
        // The open folders are kept as prefixes, like the selected ones.
        memo.OpenFolders = OpenFolders();
        return memo;
    }
    QItemSelectionModel *selection = FList.selectionModel();
    const std::vector<bool> entries = FModel->SelectedEntries(selection->selection());
    for (size_t entry = 0; entry < entries.size(); ++entry) {
        if (entries[entry])
            memo.Selected.emplace_back(qsizetype(entry), Utf8Name(Archive, qsizetype(entry)));
    }
    const QModelIndex currentIndex = selection->currentIndex();
    memo.Current = currentIndex.isValid() ? FModel->EntryAt(currentIndex.row()) : -1;
    if (memo.Current >= 0)
        memo.CurrentName = Utf8Name(Archive, memo.Current);
    memo.SortColumn = FModel->SortColumn();
    memo.SortOrder = FModel->SortOrder();
    return memo;
}

void TEntryBrowser::Restore(const TwzCMB &Archive, const TMemo &Memo)
{
    // An entry matches when its index is still within the archive and its UTF-8 name is byte for
    // byte the one remembered. Example: entry 5 named a.jpg stays selected only if entry 5 of the
    // new archive is a.jpg too.
    const auto same = [&Archive](qsizetype Entry, const QByteArray &Name) {
        if (Entry >= Archive.Count())
            return false;
        const QUtf8StringView now = Archive.ItemNameUtf8(Entry);
        return QByteArrayView(now.data(), now.size()) == QByteArrayView(Name);
    };
    if (FTreeOn) {
        RestoreTree(Archive, Memo, same);
        return;
    }
    // The sort is applied first, so selection and current row go onto the rows in their final
    // order.
    if (Memo.SortColumn != TEntryListModel::NoSort) {
        FModel->sort(Memo.SortColumn, Memo.SortOrder);
        FList.header()->setSortIndicator(Memo.SortColumn, Memo.SortOrder);
        FList.header()->setSortIndicatorShown(true);
    }
    // One flag per entry of the new archive; same's range check keeps every index set here inside
    // it.
    std::vector<bool> kept(size_t(Archive.Count()), false);
    for (const auto &[entry, name] : Memo.Selected) {
        if (same(entry, name))
            kept[size_t(entry)] = true;
    }
    QItemSelectionModel *selection = FList.selectionModel();
    const QItemSelection rows = FModel->SelectionOf(kept);
    if (!rows.isEmpty())
        selection->select(rows, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    const int currentRow = Memo.Current >= 0 && same(Memo.Current, Memo.CurrentName)
                               ? FModel->RowOf(Memo.Current)
                               : -1;
    if (currentRow >= 0) {
        selection->setCurrentIndex(FModel->index(currentRow), QItemSelectionModel::NoUpdate);
        FList.scrollTo(FModel->index(currentRow));
    }
}

void TEntryBrowser::RestoreTree(const TwzCMB &Archive, const TMemo &Memo,
                                const std::function<bool(qsizetype, const QByteArray &)> &Same)
{
    // The same order as the list: sort first, then open folders, then selection and current row.
    if (Memo.SortColumn != TEntryTreeModel::NoSort) {
        FTreeModel->sort(Memo.SortColumn, Memo.SortOrder);
        FTree->header()->setSortIndicator(Memo.SortColumn, Memo.SortOrder);
        FTree->header()->setSortIndicatorShown(true);
    }
    for (const QString &prefix : Memo.OpenFolders) {
        const QModelIndex index = FTreeModel->IndexOfFolder(FTreeModel->FindFolder(prefix));
        if (index.isValid())
            FTree->expand(index);
    }
    std::vector<bool> entries(size_t(Archive.Count()), false);
    for (const auto &[entry, name] : Memo.Selected) {
        if (Same(entry, name))
            entries[size_t(entry)] = true;
    }
    // Sized by the tree's folder count now; a prefix that is gone gives NoFolder and is skipped.
    std::vector<bool> folders(size_t(FTreeModel->Tree().FolderCount()), false);
    for (const QString &prefix : Memo.SelectedFolders) {
        const TEntryTreeModel::TFolder folder = FTreeModel->FindFolder(prefix);
        if (folder != TEntryTreeModel::NoFolder)
            folders[folder] = true;
    }
    QItemSelectionModel *selection = FTree->selectionModel();
    const QItemSelection rows = FTreeModel->SelectionOf(folders, entries);
    if (!rows.isEmpty())
        selection->select(rows, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    QModelIndex current;
    // Remember keeps a current folder only when no entry is current, so at most one of these
    // applies.
    if (Memo.Current >= 0 && Same(Memo.Current, Memo.CurrentName))
        current = FTreeModel->IndexOfEntry(Memo.Current);
    else if (!Memo.CurrentFolder.isEmpty())
        current = FTreeModel->IndexOfFolder(FTreeModel->FindFolder(Memo.CurrentFolder));
    if (current.isValid()) {
        selection->setCurrentIndex(current, QItemSelectionModel::NoUpdate);
        FTree->scrollTo(current);
    }
}

QStringList TEntryBrowser::OpenFolders() const
{
    QStringList open;
    // Prefixes of expanded folders, from folder 1 on; a folder with no row in the tree now is left
    // out.
    const qsizetype folders = FTreeModel->Tree().FolderCount();
    for (qsizetype folder = 1; folder < folders; ++folder) {
        const QModelIndex index = FTreeModel->IndexOfFolder(TEntryTreeModel::TFolder(folder));
        if (index.isValid() && FTree->isExpanded(index))
            open << FTreeModel->FolderPrefix(TEntryTreeModel::TFolder(folder));
    }
    return open;
}

void TEntryBrowser::UpdateStatus()
{
    if (!FHasArchive) {
        FStatus->clear();
        return;
    }
    // The total always comes from the list model; with the tree on, the shown count, the filter
    // state and the selection come from the tree.
    qint64 total = FModel->EntryCount();
    qint64 shown = FModel->rowCount();
    qint64 selected = 0;
    qint64 bytes = 0;
    bool filtered = FModel->Filtered();
    if (FTreeOn) {
        // A selected folder counts the entries under it, once each.
        shown = FTreeModel->ShownEntryCount();
        filtered = FTreeModel->Filtered();
        FTreeModel->Account(FTree->selectionModel()->selection(), selected, bytes);
    } else {
        for (const auto &[first, last] :
             TEntryListModel::Runs(FList.selectionModel()->selection())) {
            selected += last - first + 1;
            for (int row = first; row <= last; ++row)
                bytes += qMax<qint64>(0, FModel->EntrySize(row));
        }
    }
    QString text;
    // Example: 120 entries, 8 shown by a filter, none selected: "Shown: 8 of 120"; with no filter:
    // "Entries: 120".
    if (selected == 0)
        text =
            filtered ? tr("Shown: %2 of %1").arg(total).arg(shown) : tr("Entries: %1").arg(total);
    else if (filtered)
        text = tr("Shown: %2 of %1, selected: %3 (%4)")
                   .arg(total)
                   .arg(shown)
                   .arg(selected)
                   .arg(TwzSizeText::Of(bytes));
    else
        text = tr("Selected: %2 of %1 (%3)").arg(total).arg(selected).arg(TwzSizeText::Of(bytes));
    FStatus->setText(text);
}
