/*
 * Gives the tree view list-like behaviour: the constructor sets uniform rows, whole-row extended
 * selection, editing by the edit key or a click on a selected row, a custom context menu and
 * drag-only dragging. The key and double-click handlers tell folders from entries by the model's
 * never-has-children flag: folders expand or collapse, entries emit DblClick. The context-menu
 * keys go to TKeyboardMenu before the view's own handling, and a started drag is only reported as
 * DragOut.
 */
#include "tfiletreeview.h"
#include "tkeyboardmenu.h"

#include <QContextMenuEvent>
#include <QHeaderView>
#include <QKeyEvent>
#include <QMouseEvent>

TFileTreeView::TFileTreeView(QWidget *Parent) : QTreeView(Parent)
{
    setUniformRowHeights(true);
    setAllColumnsShowFocus(true);
    setWordWrap(false);
    setSelectionMode(ExtendedSelection);
    setSelectionBehavior(SelectRows);
    setEditTriggers(EditKeyPressed | SelectedClicked);
    setContextMenuPolicy(Qt::CustomContextMenu);
    setDragEnabled(true);
    setDragDropMode(DragOnly);
    setSortingEnabled(false);
    header()->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    header()->setStretchLastSection(false);
    header()->setSectionsMovable(true);
    header()->setFirstSectionMovable(false);
    header()->setDefaultSectionSize(160);
}

bool TFileTreeView::IsFolder(const QModelIndex &Index) const
{
    // An invalid index is no folder, so Enter with no current row emits DblClick.
    return Index.isValid() && !(Index.flags() & Qt::ItemNeverHasChildren);
}

void TFileTreeView::keyPressEvent(QKeyEvent *Event)
{
    const bool plain = (Event->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier;
    // The current cell may lie in any column; column 0 is the one whose parent and flags are used.
    const QModelIndex current = currentIndex().siblingAtColumn(0);
    if ((Event->key() == Qt::Key_Return || Event->key() == Qt::Key_Enter) && plain &&
        state() != EditingState) {
        if (IsFolder(current))
            setExpanded(current, !isExpanded(current));
        else
            emit DblClick();
        Event->accept();
        return;
    }
    if (Event->key() == Qt::Key_Backspace && plain && state() != EditingState) {
        const QModelIndex up = current.parent();
        // A top-level row has no folder above, yet the key is still accepted.
        if (up.isValid()) {
            selectionModel()->setCurrentIndex(up, QItemSelectionModel::ClearAndSelect |
                                                      QItemSelectionModel::Rows);
            scrollTo(up);
        }
        Event->accept();
        return;
    }
    if (TKeyboardMenu::HandleKey(*this, Event))
        return;
    QTreeView::keyPressEvent(Event);
}

void TFileTreeView::mouseDoubleClickEvent(QMouseEvent *Event)
{
    // A folder opens or closes; an entry opens as in the list.
    const QModelIndex index = indexAt(Event->position().toPoint());
    QTreeView::mouseDoubleClickEvent(Event);
    if (Event->button() == Qt::LeftButton && !IsFolder(index.siblingAtColumn(0)))
        emit DblClick();
}

bool TFileTreeView::viewportEvent(QEvent *Event)
{
    if (TKeyboardMenu::HandleViewportEvent(*this, Event))
        return true;
    return QTreeView::viewportEvent(Event);
}

void TFileTreeView::startDrag(Qt::DropActions)
{
    emit DragOut();
}
