#include "tfilelistview.h"
#include "tkeyboardmenu.h"

#include <QContextMenuEvent>
#include <QHeaderView>
#include <QHelpEvent>
#include <QItemSelection>
#include <QItemSelectionModel>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QScrollBar>
#include <QStyle>
#include <QToolTip>

TFileListView::TFileListView(QWidget *Parent) : QTableView(Parent)
{
    // A list, not a sheet: no grid, no row numbers, Tab leaves the list.
    setShowGrid(false);
    setWordWrap(false);
    setTabKeyNavigation(false);
    setCornerButtonEnabled(false);
    setHorizontalScrollMode(ScrollPerPixel);
    verticalHeader()->hide();
    verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    verticalHeader()->setMinimumSectionSize(1);
    // The column header as a list's report view has it: captions on the
    // left, no bold caption for the columns of selected rows.
    QHeaderView *columns = horizontalHeader();
    columns->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    columns->setHighlightSections(false);
    columns->setSectionsMovable(true);
    columns->setFirstSectionMovable(false);
    UpdateRowHeight();
}

void TFileListView::UpdateRowHeight()
{
    // One height for every row, from the font rather than from some row's
    // text: tall enough for Japanese and Latin names alike. Set only when
    // it changes, as a change touches every row.
    QStyleOptionViewItem option;
    initViewItemOption(&option);
    option.features |= QStyleOptionViewItem::HasDisplay;
    option.text = QStringLiteral("ファイル名 Ag");
    const int height =
        style()->sizeFromContents(QStyle::CT_ItemViewItem, &option, QSize(), this).height();
    QHeaderView *rows = verticalHeader();
    if (height > 0 && height != rows->defaultSectionSize()) {
        rows->setMinimumSectionSize(qMin(rows->minimumSectionSize(), height));
        rows->setDefaultSectionSize(height);
    }
}

void TFileListView::reset()
{
    QTableView::reset();
    FLaidOut = false;
}

void TFileListView::doItemsLayout()
{
    QTableView::doItemsLayout();
    FLaidOut = true;
}

void TFileListView::changeEvent(QEvent *Event)
{
    QTableView::changeEvent(Event);
    if (Event->type() == QEvent::FontChange || Event->type() == QEvent::StyleChange)
        UpdateRowHeight();
}

QModelIndex TFileListView::moveCursor(CursorAction Action, Qt::KeyboardModifiers Modifiers)
{
    switch (Action) {
    case MoveNext:
    case MovePrevious:
        // Focus that comes in before freshly listed rows are laid out makes
        // none of them current, as in a tree view: an index opened at start
        // shows without a focus frame.
        if (!FLaidOut && !currentIndex().isValid())
            return QModelIndex();
        return QTableView::moveCursor(Action, Modifiers);
    case MoveHome:
    case MoveEnd:
        // The first or last row, as a table gives them with Ctrl.
        return QTableView::moveCursor(Action, Modifiers | Qt::ControlModifier);
    case MoveLeft:
    case MoveRight: {
        // Rows are selected whole: sideways is for names wider than the list.
        QScrollBar *bar = horizontalScrollBar();
        bar->setValue(bar->value() + (Action == MoveLeft ? -bar->singleStep() : bar->singleStep()));
        return currentIndex();
    }
    default:
        return QTableView::moveCursor(Action, Modifiers);
    }
}

void TFileListView::selectAll()
{
    QAbstractItemModel *shown = model();
    QItemSelectionModel *selection = selectionModel();
    if (!shown || !selection || selectionMode() == NoSelection)
        return;
    const int rows = shown->rowCount(rootIndex());
    if (rows == 0)
        return;
    const QModelIndex first = shown->index(0, 0, rootIndex());
    const QModelIndex last =
        shown->index(rows - 1, shown->columnCount(rootIndex()) - 1, rootIndex());
    selection->select(QItemSelection(first, last),
                      QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
}

void TFileListView::mouseDoubleClickEvent(QMouseEvent *Event)
{
    QTableView::mouseDoubleClickEvent(Event);
    if (Event->button() == Qt::LeftButton)
        emit DblClick();
}

void TFileListView::keyPressEvent(QKeyEvent *Event)
{
    const bool plain = (Event->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier;
    if ((Event->key() == Qt::Key_Return || Event->key() == Qt::Key_Enter) && plain &&
        state() != EditingState) {
        emit DblClick();
        Event->accept();
        return;
    }
    if (TKeyboardMenu::HandleKey(*this, Event))
        return;
    QTableView::keyPressEvent(Event);
}

bool TFileListView::viewportEvent(QEvent *Event)
{
    if (TKeyboardMenu::HandleViewportEvent(*this, Event))
        return true;
    if (Event->type() == QEvent::ToolTip) {
        // Only a name that is cut off gets a tooltip, showing it whole.
        const auto *help = static_cast<QHelpEvent *>(Event);
        const QModelIndex index = indexAt(help->pos());
        const QString text = index.data(Qt::DisplayRole).toString();
        if (index.isValid() && sizeHintForIndex(index).width() > visualRect(index).width())
            QToolTip::showText(help->globalPos(), text, viewport(), visualRect(index));
        else
            QToolTip::hideText();
        return true;
    }
    return QTableView::viewportEvent(Event);
}

void TFileListView::startDrag(Qt::DropActions)
{
    emit DragOut();
}
