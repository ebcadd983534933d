/*
 * Puts a context menu asked for from the keyboard at the view's current row. On Shift+F10, or on a
 * keyboard ContextMenu event in a view with a custom menu policy, both handlers emit
 * customContextMenuRequested with that point and accept the event.
 */
#include "tkeyboardmenu.h"

#include <QAbstractItemView>
#include <QContextMenuEvent>
#include <QKeyEvent>

namespace {

// Where the menu appears, in viewport coordinates.
QPoint MenuPoint(const QAbstractItemView &View)
{
    const QRect row = View.visualRect(View.currentIndex().siblingAtColumn(0));
    // With no current index, or a row scrolled out of the viewport, the rectangle is invalid or
    // lies outside, so the menu falls back to the viewport's centre.
    if (row.isValid() && View.viewport()->rect().intersects(row))
        return QPoint(row.left() + row.height(), row.bottom());
    return View.viewport()->rect().center();
}

bool Open(QAbstractItemView &View, QEvent *Event)
{
    emit View.customContextMenuRequested(MenuPoint(View));
    Event->accept();
    return true;
}

} // namespace

bool TKeyboardMenu::HandleKey(QAbstractItemView &View, QKeyEvent *Event)
{
    if (Event->key() != Qt::Key_F10 || Event->modifiers() != Qt::ShiftModifier)
        return false;
    return Open(View, Event);
}

bool TKeyboardMenu::HandleViewportEvent(QAbstractItemView &View, QEvent *Event)
{
    if (Event->type() != QEvent::ContextMenu ||
        static_cast<QContextMenuEvent *>(Event)->reason() != QContextMenuEvent::Keyboard ||
        View.contextMenuPolicy() != Qt::CustomContextMenu)
        return false;
    return Open(View, Event);
}
