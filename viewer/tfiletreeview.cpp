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
    return Index.isValid() && !(Index.flags() & Qt::ItemNeverHasChildren);
}

void TFileTreeView::keyPressEvent(QKeyEvent *Event)
{
    const bool Plain = (Event->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier;
    const QModelIndex Current = currentIndex().siblingAtColumn(0);
    if ((Event->key() == Qt::Key_Return || Event->key() == Qt::Key_Enter) && Plain &&
        state() != EditingState) {
        if (IsFolder(Current))
            setExpanded(Current, !isExpanded(Current));
        else
            emit DblClick();
        Event->accept();
        return;
    }
    if (Event->key() == Qt::Key_Backspace && Plain && state() != EditingState) {
        const QModelIndex Up = Current.parent();
        if (Up.isValid()) {
            selectionModel()->setCurrentIndex(Up, QItemSelectionModel::ClearAndSelect |
                                                      QItemSelectionModel::Rows);
            scrollTo(Up);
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
    const QModelIndex Index = indexAt(Event->position().toPoint());
    QTreeView::mouseDoubleClickEvent(Event);
    if (Event->button() == Qt::LeftButton && !IsFolder(Index.siblingAtColumn(0)))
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
