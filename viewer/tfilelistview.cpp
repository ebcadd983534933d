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
    QHeaderView *Columns = horizontalHeader();
    Columns->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    Columns->setHighlightSections(false);
    Columns->setSectionsMovable(true);
    Columns->setFirstSectionMovable(false);
    UpdateRowHeight();
}

void TFileListView::UpdateRowHeight()
{
    // One height for every row, from the font rather than from some row's
    // text: tall enough for Japanese and Latin names alike. Set only when
    // it changes, as a change touches every row.
    QStyleOptionViewItem Option;
    initViewItemOption(&Option);
    Option.features |= QStyleOptionViewItem::HasDisplay;
    Option.text = QStringLiteral("ファイル名 Ag");
    const int Height =
        style()->sizeFromContents(QStyle::CT_ItemViewItem, &Option, QSize(), this).height();
    QHeaderView *Rows = verticalHeader();
    if (Height > 0 && Height != Rows->defaultSectionSize()) {
        Rows->setMinimumSectionSize(qMin(Rows->minimumSectionSize(), Height));
        Rows->setDefaultSectionSize(Height);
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
        QScrollBar *Bar = horizontalScrollBar();
        Bar->setValue(Bar->value() + (Action == MoveLeft ? -Bar->singleStep() : Bar->singleStep()));
        return currentIndex();
    }
    default:
        return QTableView::moveCursor(Action, Modifiers);
    }
}

void TFileListView::selectAll()
{
    QAbstractItemModel *Model = model();
    QItemSelectionModel *Selection = selectionModel();
    if (!Model || !Selection || selectionMode() == NoSelection)
        return;
    const int Rows = Model->rowCount(rootIndex());
    if (Rows == 0)
        return;
    const QModelIndex First = Model->index(0, 0, rootIndex());
    const QModelIndex Last =
        Model->index(Rows - 1, Model->columnCount(rootIndex()) - 1, rootIndex());
    Selection->select(QItemSelection(First, Last),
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
    const bool Plain = (Event->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier;
    if ((Event->key() == Qt::Key_Return || Event->key() == Qt::Key_Enter) && Plain &&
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
        const auto *Help = static_cast<QHelpEvent *>(Event);
        const QModelIndex Index = indexAt(Help->pos());
        const QString Text = Index.data(Qt::DisplayRole).toString();
        if (Index.isValid() && sizeHintForIndex(Index).width() > visualRect(Index).width())
            QToolTip::showText(Help->globalPos(), Text, viewport(), visualRect(Index));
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
