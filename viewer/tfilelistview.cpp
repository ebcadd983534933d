#include "tfilelistview.h"

#include <QContextMenuEvent>
#include <QHelpEvent>
#include <QItemSelection>
#include <QItemSelectionModel>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QToolTip>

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
    QTreeView::mouseDoubleClickEvent(Event);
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
    if (Event->key() == Qt::Key_F10 && Event->modifiers() == Qt::ShiftModifier) {
        emit customContextMenuRequested(KeyboardMenuPoint());
        Event->accept();
        return;
    }
    QTreeView::keyPressEvent(Event);
}

QPoint TFileListView::KeyboardMenuPoint() const
{
    const QRect Row = visualRect(currentIndex().siblingAtColumn(0));
    if (Row.isValid() && viewport()->rect().intersects(Row))
        return QPoint(Row.left() + Row.height(), Row.bottom());
    return viewport()->rect().center();
}

bool TFileListView::viewportEvent(QEvent *Event)
{
    // The Menu key: the menu at the current row, not wherever the mouse is.
    if (Event->type() == QEvent::ContextMenu &&
        static_cast<QContextMenuEvent *>(Event)->reason() == QContextMenuEvent::Keyboard &&
        contextMenuPolicy() == Qt::CustomContextMenu) {
        emit customContextMenuRequested(KeyboardMenuPoint());
        Event->accept();
        return true;
    }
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
    return QTreeView::viewportEvent(Event);
}

void TFileListView::startDrag(Qt::DropActions)
{
    emit DragOut();
}
