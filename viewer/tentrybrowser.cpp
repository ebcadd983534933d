#include "tentrybrowser.h"

#include "tentrylistmodel.h"
#include "tfilelistview.h"
#include "tfilteredit.h"
#include "tviewersettings.h"
#include "twzcmb.h"
#include "twzsizetext.h"

#include <QGuiApplication>
#include <QHeaderView>
#include <QLabel>
#include <QSignalBlocker>
#include <QStatusBar>
#include <QTimer>
#include <QToolBar>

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
}

void TEntryBrowser::ShowArchive(const TwzCMB *Archive, bool NewIndex)
{
    if (NewIndex && !FFilter->text().isEmpty()) {
        // Cleared before the new entries come, so that they are not
        // filtered once for nothing.
        const QSignalBlocker Quiet(FFilter);
        FFilter->clear();
        FModel->SetFilter(QString());
    }
    FList.header()->setSortIndicatorShown(false);
    FModel->SetArchive(Archive);
    FHasArchive = Archive != nullptr;
    UpdateStatus();
}

void TEntryBrowser::Retranslate()
{
    FFilter->setPlaceholderText(tr("Part of a name (* and ? work too)"));
    FModel->Retranslate();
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
    // The rows are what is shown: a filter's hidden entries are never selected.
    const auto Runs = TEntryListModel::Runs(FList.selectionModel()->selection());
    QStringList Captions;
    for (const auto &[First, Last] : Runs) {
        for (int Row = First; Row <= Last; ++Row)
            Captions << FModel->Caption(Row);
    }
    return Captions;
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
    // Rows are not entries once the list is sorted or filtered.
    const QModelIndex Current = FList.selectionModel()->currentIndex();
    return Current.isValid() ? int(FModel->EntryAt(Current.row())) : -1;
}

void TEntryBrowser::SelectAll()
{
    FList.selectAll();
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
    KeepSelection([&] { FModel->SortByIndex(); });
    FList.header()->setSortIndicatorShown(false);
}

void TEntryBrowser::SetDetails(bool On)
{
    KeepSelection([&] { FModel->SetDetails(On); });
    if (On) {
        // Room for the largest number an entry can have.
        const int Width =
            FList.fontMetrics().horizontalAdvance(QStringLiteral("2,147,483,647")) + 16;
        FList.header()->resizeSection(TEntryListModel::SizeColumn, Width);
        FList.header()->resizeSection(TEntryListModel::OffsetColumn, Width);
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
    KeepSelection([&] { FModel->SetFilter(Text); });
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

void TEntryBrowser::UpdateStatus()
{
    if (!FHasArchive) {
        FStatus->clear();
        return;
    }
    const qsizetype Total = FModel->EntryCount();
    const int Shown = FModel->rowCount();
    qsizetype Selected = 0;
    qint64 Bytes = 0;
    for (const auto &[First, Last] : TEntryListModel::Runs(FList.selectionModel()->selection())) {
        Selected += Last - First + 1;
        for (int Row = First; Row <= Last; ++Row)
            Bytes += qMax<qint64>(0, FModel->EntrySize(Row));
    }
    QString Text;
    if (Selected == 0)
        Text = FModel->Filtered() ? tr("Shown: %2 of %1").arg(Total).arg(Shown)
                                  : tr("Entries: %1").arg(Total);
    else if (FModel->Filtered())
        Text = tr("Shown: %2 of %1, selected: %3 (%4)")
                   .arg(Total)
                   .arg(Shown)
                   .arg(Selected)
                   .arg(TwzSizeText::Of(Bytes));
    else
        Text = tr("Selected: %2 of %1 (%3)").arg(Total).arg(Selected).arg(TwzSizeText::Of(Bytes));
    FStatus->setText(Text);
}
