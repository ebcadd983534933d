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

QByteArray Utf8Name(const TwzCMB &Archive, qsizetype Entry)
{
    const QUtf8StringView Name = Archive.ItemNameUtf8(Entry);
    return QByteArray(Name.data(), Name.size());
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
    if (QLayout *Layout = FList.parentWidget() ? FList.parentWidget()->layout() : nullptr)
        delete Layout->replaceWidget(&FList, FArea);
    FArea->addWidget(&FList);
    FTree = new TFileTreeView(FArea);
    FTree->setObjectName(QStringLiteral("tvFiles"));
    FArea->addWidget(FTree);
    FArea->setFocusProxy(&FList);
    FTreeModel = new TEntryTreeModel(this);
    FTree->setModel(FTreeModel);
    FTree->header()->setSectionResizeMode(TEntryTreeModel::NameColumn, QHeaderView::Stretch);
    FTree->header()->setSectionsClickable(true);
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
    FFilterBar.hide();
    FFilterBar.toggleViewAction()->setVisible(false);

    FStatus = new QLabel(&FStatusBar);
    FStatus->setObjectName(QStringLiteral("lblStatus"));
    FStatusBar.addWidget(FStatus, 1);
    FCurrentName = new QLabel(&FStatusBar);
    FCurrentName->setObjectName(QStringLiteral("lblCurrentName"));
    FCurrentName->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    FCurrentName->setTextFormat(Qt::PlainText);
    FStatusBar.addWidget(FCurrentName, 2);
    FCurrentName->hide();

    QItemSelectionModel *Selection = FList.selectionModel();
    connect(Selection, &QItemSelectionModel::selectionChanged, this, &TEntryBrowser::UpdateStatus);
    connect(FModel, &QAbstractItemModel::modelReset, this, &TEntryBrowser::UpdateStatus);
    // What a write-out left in the status bar gives way to what is shown now.
    connect(Selection, &QItemSelectionModel::selectionChanged, &FStatusBar,
            &QStatusBar::clearMessage);
    connect(FModel, &QAbstractItemModel::modelReset, &FStatusBar, &QStatusBar::clearMessage);
    connect(FList.header(), &QHeaderView::sectionClicked, this, &TEntryBrowser::SortByColumn);
    connect(FFilter, &QLineEdit::textChanged, this, &TEntryBrowser::FilterChanged);
    connect(FFilter, &TFilterEdit::Dismissed, this, &TEntryBrowser::FilterDismissed);
    connect(FFilter, &TFilterEdit::LeaveDown, this, [this] { EnterList(true); });
    connect(FFilter, &TFilterEdit::LeaveForward, this, [this] { EnterList(false); });
    connect(Selection, &QItemSelectionModel::currentChanged, this,
            [this] { emit CurrentEntryChanged(CurrentEntry()); });
    connect(Selection, &QItemSelectionModel::selectionChanged, this,
            &TEntryBrowser::SelectionChanged);
    connect(FModel, &QAbstractItemModel::modelReset, this, &TEntryBrowser::SelectionChanged);

    QItemSelectionModel *TreeSelection = FTree->selectionModel();
    connect(TreeSelection, &QItemSelectionModel::selectionChanged, this,
            &TEntryBrowser::UpdateStatus);
    connect(FTreeModel, &QAbstractItemModel::modelReset, this, &TEntryBrowser::UpdateStatus);
    connect(TreeSelection, &QItemSelectionModel::selectionChanged, &FStatusBar,
            &QStatusBar::clearMessage);
    connect(TreeSelection, &QItemSelectionModel::selectionChanged, this,
            &TEntryBrowser::SelectionChanged);
    connect(FTreeModel, &QAbstractItemModel::modelReset, this, &TEntryBrowser::SelectionChanged);
    connect(FTree->header(), &QHeaderView::sectionClicked, this, &TEntryBrowser::SortByColumn);
    connect(TreeSelection, &QItemSelectionModel::currentChanged, this, [this] {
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
    const int Current = CurrentEntry();
    const bool HadFocus = ActiveView()->hasFocus();
    FTreeOn = On;
    FSettings.SetFolderTree(On);
    if (On) {
        FTreeModel->SetDetails(FModel->Details());
        FTreeModel->SetFilter(FFilter->text());
        try {
            FTreeModel->SetArchive(FArchive);
        } catch (const std::bad_alloc &) {
            // Called from the menu: no exception may reach the event loop.
            FStatusBar.showMessage(tr("Not enough memory to show the folders"));
        }
        OpenTreeFolders();
        const QModelIndex Index = FTreeModel->IndexOfEntry(Current);
        if (Index.isValid())
            SetCurrentRow(*FTree, Index);
    } else {
        KeepSelection([&] { FModel->SetFilter(FFilter->text()); });
        // The tree holds memory for each entry: none while it is not shown.
        FTreeModel->SetArchive(nullptr);
        const int Row = FModel->RowOf(Current);
        if (Row >= 0)
            SetCurrentRow(FList, FModel->index(Row));
    }
    FArea->setCurrentWidget(ActiveView());
    FArea->setFocusProxy(ActiveView());
    if (HadFocus)
        ActiveView()->setFocus(Qt::OtherFocusReason);
    FCurrentName->setVisible(On);
    UpdateCurrentName();
    UpdateStatus();
    emit SelectionChanged();
    emit CurrentEntryChanged(CurrentEntry());
}

void TEntryBrowser::SetCurrentRow(QAbstractItemView &View, const QModelIndex &Index)
{
    View.selectionModel()->setCurrentIndex(Index, QItemSelectionModel::ClearAndSelect |
                                                      QItemSelectionModel::Rows);
    View.scrollTo(Index);
}

void TEntryBrowser::UpdateCurrentName()
{
    const qsizetype Entry = FTreeOn ? FTreeModel->EntryAt(FTree->currentIndex()) : -1;
    FCurrentName->setText(Entry >= 0 ? FTreeModel->Caption(Entry) : QString());
}

void TEntryBrowser::OpenTreeFolders()
{
    if (FTreeModel->Filtered()) {
        FTree->expandAll();
        return;
    }
    for (const QString &Prefix : std::as_const(FOpenBeforeFilter)) {
        const QModelIndex Index = FTreeModel->IndexOfFolder(FTreeModel->FindFolder(Prefix));
        if (Index.isValid())
            FTree->expand(Index);
    }
    FOpenBeforeFilter.clear();
}

void TEntryBrowser::ShowArchive(const TwzCMB *Archive, bool NewIndex)
{
    if (NewIndex && !FFilter->text().isEmpty()) {
        // Cleared before the new entries come, so that they are not
        // filtered once for nothing.
        const QSignalBlocker Quiet(FFilter);
        FFilter->clear();
        FModel->SetFilter(QString());
        FTreeModel->SetFilter(QString());
        FOpenBeforeFilter.clear();
    }
    FList.header()->setSortIndicatorShown(false);
    FTree->header()->setSortIndicatorShown(false);
    FArchive = Archive;
    FHasArchive = Archive != nullptr;
    FModel->SetArchive(Archive);
    if (FTreeOn) {
        FTreeModel->SetArchive(Archive);
        OpenTreeFolders();
    }
    UpdateCurrentName();
    UpdateStatus();
}

void TEntryBrowser::Retranslate()
{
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
        QStringList Captions;
        for (const qsizetype Entry :
             FTreeModel->SelectedEntries(FTree->selectionModel()->selection()))
            Captions << FTreeModel->Caption(Entry);
        return Captions;
    }
    // The rows are what is shown: a filter's hidden entries are never selected.
    const auto Runs = TEntryListModel::Runs(FList.selectionModel()->selection());
    QStringList Captions;
    for (const auto &[First, Last] : Runs) {
        for (int Row = First; Row <= Last; ++Row)
            Captions << FModel->Caption(Row);
    }
    return Captions;
}

QList<qsizetype> TEntryBrowser::SelectedEntries() const
{
    QList<qsizetype> Entries;
    if (FTreeOn) {
        const std::vector<qsizetype> Under =
            FTreeModel->SelectedEntries(FTree->selectionModel()->selection());
        return QList<qsizetype>(Under.begin(), Under.end());
    }
    for (const auto &[First, Last] : TEntryListModel::Runs(FList.selectionModel()->selection())) {
        for (int Row = First; Row <= Last && Row < FModel->rowCount(); ++Row)
            Entries << FModel->EntryAt(Row);
    }
    return Entries;
}

qsizetype TEntryBrowser::FirstSelectedEntry() const
{
    if (FTreeOn) {
        const std::vector<qsizetype> Entries =
            FTreeModel->SelectedEntries(FTree->selectionModel()->selection(), false);
        return Entries.empty() ? -1 : Entries.front();
    }
    const int Row = FirstSelectedRow();
    return Row < 0 ? -1 : FModel->EntryAt(Row);
}

void TEntryBrowser::EditName()
{
    QAbstractItemView *View = ActiveView();
    // An editor open already (a click on a selected name) keeps going.
    QWidget *Focus = QApplication::focusWidget();
    if (Focus && View->viewport()->isAncestorOf(Focus))
        return;
    QItemSelectionModel *Selection = View->selectionModel();
    QModelIndex Index;
    if (FTreeOn) {
        // A folder's row is renamed as readily as an entry's.
        const QModelIndex Current = Selection->currentIndex().siblingAtColumn(0);
        if (Current.isValid() && Selection->isSelected(Current))
            Index = Current;
        else if (Selection->hasSelection())
            Index = QModelIndex(Selection->selection().first().topLeft()).siblingAtColumn(0);
    } else if (const int Row = FirstSelectedRow(); Row >= 0) {
        Index = FModel->index(Row);
    }
    if (!Index.isValid())
        return;
    Selection->setCurrentIndex(Index, QItemSelectionModel::NoUpdate);
    View->scrollTo(Index);
    View->edit(Index);
}

bool TEntryBrowser::HasSelection() const
{
    return ActiveView()->selectionModel()->hasSelection();
}

bool TEntryBrowser::EntrySelected() const
{
    if (!FTreeOn)
        return HasSelection();
    for (const QItemSelectionRange &Range : FTree->selectionModel()->selection()) {
        for (int Row = Range.top(); Row <= Range.bottom(); ++Row) {
            if (FTreeModel->EntryAt(FTreeModel->index(Row, 0, Range.parent())) >= 0)
                return true;
        }
    }
    return false;
}

QString TEntryBrowser::ShownFolder() const
{
    if (!FTreeOn)
        return QString();
    const QModelIndex Current = FTree->currentIndex();
    TEntryTreeModel::TFolder Folder = FTreeModel->FolderAt(Current);
    if (Folder == TEntryTreeModel::NoFolder) {
        const qsizetype Entry = FTreeModel->EntryAt(Current);
        if (Entry < 0)
            return QString();
        Folder = FTreeModel->Tree().EntryFolder(Entry);
    }
    return FTreeModel->FolderPrefix(Folder);
}

int TEntryBrowser::FirstSelectedRow() const
{
    int First = -1;
    for (const QItemSelectionRange &Range : FList.selectionModel()->selection()) {
        if (First < 0 || Range.top() < First)
            First = Range.top();
    }
    return First;
}

int TEntryBrowser::CurrentEntry() const
{
    if (FTreeOn)
        return int(FTreeModel->EntryAt(FTree->currentIndex()));
    // Rows are not entries once the list is sorted or filtered.
    const QModelIndex Current = FList.selectionModel()->currentIndex();
    return Current.isValid() ? int(FModel->EntryAt(Current.row())) : -1;
}

void TEntryBrowser::SelectAll()
{
    ActiveView()->selectAll();
}

void TEntryBrowser::KeepTreeSelection(const std::function<void()> &Change)
{
    QItemSelectionModel *Selection = FTree->selectionModel();
    std::vector<bool> Folders, Entries;
    FTreeModel->MarkSelected(Selection->selection(), Folders, Entries);
    const QModelIndex Current = Selection->currentIndex();
    const TEntryTreeModel::TFolder CurrentFolder = FTreeModel->FolderAt(Current);
    const qsizetype CurrentEntry = FTreeModel->EntryAt(Current);
    Change();
    const QItemSelection Kept = FTreeModel->SelectionOf(Folders, Entries);
    if (!Kept.isEmpty())
        Selection->select(Kept, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    const QModelIndex Now = CurrentFolder != TEntryTreeModel::NoFolder
                                ? FTreeModel->IndexOfFolder(CurrentFolder)
                                : FTreeModel->IndexOfEntry(CurrentEntry);
    if (Now.isValid()) {
        Selection->setCurrentIndex(Now, QItemSelectionModel::NoUpdate);
        FTree->scrollTo(Now);
    }
    UpdateCurrentName();
    emit CurrentEntryChanged(this->CurrentEntry());
}

void TEntryBrowser::KeepSelection(const std::function<void()> &Change)
{
    QItemSelectionModel *Selection = FList.selectionModel();
    const std::vector<bool> Entries = FModel->SelectedEntries(Selection->selection());
    const QModelIndex Current = Selection->currentIndex();
    const qsizetype CurrentEntry = Current.isValid() ? FModel->EntryAt(Current.row()) : -1;
    Change();
    const QItemSelection Kept = FModel->SelectionOf(Entries);
    if (!Kept.isEmpty())
        Selection->select(Kept, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    // The keyboard goes on from the row it was on, if that is still shown.
    const int CurrentRow = FModel->RowOf(CurrentEntry);
    if (CurrentRow >= 0) {
        Selection->setCurrentIndex(FModel->index(CurrentRow), QItemSelectionModel::NoUpdate);
        FList.scrollTo(FModel->index(CurrentRow));
    }
    // A reset moves the current row without saying so.
    emit CurrentEntryChanged(this->CurrentEntry());
}

void TEntryBrowser::SortByColumn(int Section)
{
    if (FBusy.Busy)
        return;
    // A second click on the same column turns the order round.
    const Qt::SortOrder Order =
        FModel->SortColumn() == Section && FModel->SortOrder() == Qt::AscendingOrder
            ? Qt::DescendingOrder
            : Qt::AscendingOrder;
    QGuiApplication::setOverrideCursor(Qt::WaitCursor);
    if (FTreeOn) {
        // Within every folder; the tree keeps what is open and selected itself.
        const Qt::SortOrder TreeOrder =
            FTreeModel->SortColumn() == Section && FTreeModel->SortOrder() == Qt::AscendingOrder
                ? Qt::DescendingOrder
                : Qt::AscendingOrder;
        FTreeModel->sort(Section, TreeOrder);
        QGuiApplication::restoreOverrideCursor();
        FTree->header()->setSortIndicator(Section, TreeOrder);
        FTree->header()->setSortIndicatorShown(true);
        return;
    }
    KeepSelection([&] { FModel->sort(Section, Order); });
    QGuiApplication::restoreOverrideCursor();
    QHeaderView *Header = FList.header();
    Header->setSortIndicator(Section, Order);
    Header->setSortIndicatorShown(true);
}

void TEntryBrowser::SortByIndex()
{
    if (FBusy.Busy)
        return;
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
    KeepSelection([&] { FModel->SetDetails(On); });
    // Selected rows take in the new columns.
    if (FTreeOn)
        KeepTreeSelection([&] { FTreeModel->SetDetails(On); });
    else
        FTreeModel->SetDetails(On);
    if (On) {
        // Room for the largest number an entry can have.
        const int Width =
            FList.fontMetrics().horizontalAdvance(QStringLiteral("2,147,483,647")) + 16;
        FList.header()->resizeSection(TEntryListModel::SizeColumn, Width);
        FList.header()->resizeSection(TEntryListModel::OffsetColumn, Width);
        FTree->header()->resizeSection(TEntryTreeModel::SizeColumn, Width);
        FTree->header()->resizeSection(TEntryTreeModel::OffsetColumn, Width);
        // Names keep at least the width they had alone. Not while the window
        // is made: it comes back at the size it was left at.
        QWidget *Window = FList.window();
        const int Needed = 160 + 2 * Width + (Window->width() - FList.viewport()->width());
        if (Window->isVisible() && Window->width() < Needed && !Window->isMaximized() &&
            !Window->isFullScreen())
            Window->resize(Needed, Window->height());
    }
    FSettings.SetDetails(On);
}

void TEntryBrowser::ShowFilter()
{
    FFilterBar.show();
    FFilter->setFocus(Qt::ShortcutFocusReason);
    FFilter->selectAll();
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
    FSettings.SetFilter(!FFilterBar.isHidden(), QString());
}

void TEntryBrowser::FilterDismissed()
{
    FFilter->clear();
    FFilterBar.hide();
    FList.setFocus(Qt::OtherFocusReason);
    FSettings.SetFilter(false, QString());
}

void TEntryBrowser::EnterList(bool FirstRow)
{
    if (FTreeOn) {
        FTree->setFocus(Qt::TabFocusReason);
        if (FTreeModel->rowCount() == 0)
            return;
        QItemSelectionModel *Selection = FTree->selectionModel();
        if (!FirstRow && Selection->hasSelection()) {
            const QModelIndex Current = Selection->currentIndex();
            if (!Current.isValid() || !Selection->isSelected(Current.siblingAtColumn(0))) {
                const QModelIndex First = Selection->selection().first().topLeft();
                Selection->setCurrentIndex(First, QItemSelectionModel::NoUpdate);
                FTree->scrollTo(First);
            }
            return;
        }
        SetCurrentRow(*FTree, FTreeModel->index(0));
        return;
    }
    FList.setFocus(Qt::TabFocusReason);
    if (FModel->rowCount() == 0)
        return;
    QItemSelectionModel *Selection = FList.selectionModel();
    const int Selected = FirstSelectedRow();
    if (!FirstRow && Selected >= 0) {
        // Enter and the entry commands act on what is selected already.
        const QModelIndex Current = Selection->currentIndex();
        if (!Current.isValid() || !Selection->isRowSelected(Current.row())) {
            Selection->setCurrentIndex(FModel->index(Selected), QItemSelectionModel::NoUpdate);
            FList.scrollTo(FModel->index(Selected));
        }
        return;
    }
    Selection->setCurrentIndex(FModel->index(0),
                               QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    FList.scrollTo(FModel->index(0));
}

TEntryBrowser::TMemo TEntryBrowser::Remember(const TwzCMB &Archive) const
{
    // An entry stays selected when it reads the same in the new encoding:
    // its bytes and its place are unchanged, only its name may read otherwise.
    TMemo Memo;
    if (FTreeOn) {
        std::vector<bool> Folders, Entries;
        QItemSelectionModel *Selection = FTree->selectionModel();
        FTreeModel->MarkSelected(Selection->selection(), Folders, Entries);
        for (size_t Entry = 0; Entry < Entries.size(); ++Entry) {
            if (Entries[Entry])
                Memo.Selected.emplace_back(qsizetype(Entry), Utf8Name(Archive, qsizetype(Entry)));
        }
        for (size_t Folder = 0; Folder < Folders.size(); ++Folder) {
            if (Folders[Folder])
                Memo.SelectedFolders << FTreeModel->FolderPrefix(TEntryTreeModel::TFolder(Folder));
        }
        const QModelIndex Current = Selection->currentIndex();
        Memo.Current = FTreeModel->EntryAt(Current);
        if (Memo.Current >= 0)
            Memo.CurrentName = Utf8Name(Archive, Memo.Current);
        else if (FTreeModel->FolderAt(Current) != TEntryTreeModel::NoFolder)
            Memo.CurrentFolder = FTreeModel->FolderPrefix(FTreeModel->FolderAt(Current));
        Memo.SortColumn = FTreeModel->SortColumn();
        Memo.SortOrder = FTreeModel->SortOrder();
        Memo.OpenFolders = OpenFolders();
        return Memo;
    }
    QItemSelectionModel *Selection = FList.selectionModel();
    const std::vector<bool> Entries = FModel->SelectedEntries(Selection->selection());
    for (size_t Entry = 0; Entry < Entries.size(); ++Entry) {
        if (Entries[Entry])
            Memo.Selected.emplace_back(qsizetype(Entry), Utf8Name(Archive, qsizetype(Entry)));
    }
    const QModelIndex CurrentIndex = Selection->currentIndex();
    Memo.Current = CurrentIndex.isValid() ? FModel->EntryAt(CurrentIndex.row()) : -1;
    if (Memo.Current >= 0)
        Memo.CurrentName = Utf8Name(Archive, Memo.Current);
    Memo.SortColumn = FModel->SortColumn();
    Memo.SortOrder = FModel->SortOrder();
    return Memo;
}

void TEntryBrowser::Restore(const TwzCMB &Archive, const TMemo &Memo)
{
    const auto Same = [&Archive](qsizetype Entry, const QByteArray &Name) {
        if (Entry >= Archive.Count())
            return false;
        const QUtf8StringView Now = Archive.ItemNameUtf8(Entry);
        return QByteArrayView(Now.data(), Now.size()) == QByteArrayView(Name);
    };
    if (FTreeOn) {
        RestoreTree(Archive, Memo, Same);
        return;
    }
    if (Memo.SortColumn != TEntryListModel::NoSort) {
        FModel->sort(Memo.SortColumn, Memo.SortOrder);
        FList.header()->setSortIndicator(Memo.SortColumn, Memo.SortOrder);
        FList.header()->setSortIndicatorShown(true);
    }
    std::vector<bool> Kept(size_t(Archive.Count()), false);
    for (const auto &[Entry, Name] : Memo.Selected) {
        if (Same(Entry, Name))
            Kept[size_t(Entry)] = true;
    }
    QItemSelectionModel *Selection = FList.selectionModel();
    const QItemSelection Rows = FModel->SelectionOf(Kept);
    if (!Rows.isEmpty())
        Selection->select(Rows, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    const int CurrentRow = Memo.Current >= 0 && Same(Memo.Current, Memo.CurrentName)
                               ? FModel->RowOf(Memo.Current)
                               : -1;
    if (CurrentRow >= 0) {
        Selection->setCurrentIndex(FModel->index(CurrentRow), QItemSelectionModel::NoUpdate);
        FList.scrollTo(FModel->index(CurrentRow));
    }
}

void TEntryBrowser::RestoreTree(const TwzCMB &Archive, const TMemo &Memo,
                                const std::function<bool(qsizetype, const QByteArray &)> &Same)
{
    if (Memo.SortColumn != TEntryTreeModel::NoSort) {
        FTreeModel->sort(Memo.SortColumn, Memo.SortOrder);
        FTree->header()->setSortIndicator(Memo.SortColumn, Memo.SortOrder);
        FTree->header()->setSortIndicatorShown(true);
    }
    for (const QString &Prefix : Memo.OpenFolders) {
        const QModelIndex Index = FTreeModel->IndexOfFolder(FTreeModel->FindFolder(Prefix));
        if (Index.isValid())
            FTree->expand(Index);
    }
    std::vector<bool> Entries(size_t(Archive.Count()), false);
    for (const auto &[Entry, Name] : Memo.Selected) {
        if (Same(Entry, Name))
            Entries[size_t(Entry)] = true;
    }
    std::vector<bool> Folders(size_t(FTreeModel->Tree().FolderCount()), false);
    for (const QString &Prefix : Memo.SelectedFolders) {
        const TEntryTreeModel::TFolder Folder = FTreeModel->FindFolder(Prefix);
        if (Folder != TEntryTreeModel::NoFolder)
            Folders[Folder] = true;
    }
    QItemSelectionModel *Selection = FTree->selectionModel();
    const QItemSelection Rows = FTreeModel->SelectionOf(Folders, Entries);
    if (!Rows.isEmpty())
        Selection->select(Rows, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    QModelIndex Current;
    if (Memo.Current >= 0 && Same(Memo.Current, Memo.CurrentName))
        Current = FTreeModel->IndexOfEntry(Memo.Current);
    else if (!Memo.CurrentFolder.isEmpty())
        Current = FTreeModel->IndexOfFolder(FTreeModel->FindFolder(Memo.CurrentFolder));
    if (Current.isValid()) {
        Selection->setCurrentIndex(Current, QItemSelectionModel::NoUpdate);
        FTree->scrollTo(Current);
    }
}

QStringList TEntryBrowser::OpenFolders() const
{
    QStringList Open;
    const qsizetype Folders = FTreeModel->Tree().FolderCount();
    for (qsizetype Folder = 1; Folder < Folders; ++Folder) {
        const QModelIndex Index = FTreeModel->IndexOfFolder(TEntryTreeModel::TFolder(Folder));
        if (Index.isValid() && FTree->isExpanded(Index))
            Open << FTreeModel->FolderPrefix(TEntryTreeModel::TFolder(Folder));
    }
    return Open;
}

void TEntryBrowser::UpdateStatus()
{
    if (!FHasArchive) {
        FStatus->clear();
        return;
    }
    qint64 Total = FModel->EntryCount();
    qint64 Shown = FModel->rowCount();
    qint64 Selected = 0;
    qint64 Bytes = 0;
    bool Filtered = FModel->Filtered();
    if (FTreeOn) {
        // A selected folder counts the entries under it, once each.
        Shown = FTreeModel->ShownEntryCount();
        Filtered = FTreeModel->Filtered();
        FTreeModel->Account(FTree->selectionModel()->selection(), Selected, Bytes);
    } else {
        for (const auto &[First, Last] :
             TEntryListModel::Runs(FList.selectionModel()->selection())) {
            Selected += Last - First + 1;
            for (int Row = First; Row <= Last; ++Row)
                Bytes += qMax<qint64>(0, FModel->EntrySize(Row));
        }
    }
    QString Text;
    if (Selected == 0)
        Text =
            Filtered ? tr("Shown: %2 of %1").arg(Total).arg(Shown) : tr("Entries: %1").arg(Total);
    else if (Filtered)
        Text = tr("Shown: %2 of %1, selected: %3 (%4)")
                   .arg(Total)
                   .arg(Shown)
                   .arg(Selected)
                   .arg(TwzSizeText::Of(Bytes));
    else
        Text = tr("Selected: %2 of %1 (%3)").arg(Total).arg(Selected).arg(TwzSizeText::Of(Bytes));
    FStatus->setText(Text);
}
