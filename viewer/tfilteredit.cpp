#include "tfilteredit.h"

#include <QKeyEvent>

bool TFilterEdit::event(QEvent *Event)
{
    if (Event->type() == QEvent::ShortcutOverride &&
        static_cast<QKeyEvent *>(Event)->matches(QKeySequence::SelectAll)) {
        // Not claimed: the window's select-all takes it.
        Event->ignore();
        return true;
    }
    // Tab is taken before the focus chain sees it: it always leads to the list.
    if (Event->type() == QEvent::KeyPress) {
        const auto *key = static_cast<QKeyEvent *>(Event);
        if (key->key() == Qt::Key_Tab && key->modifiers() == Qt::NoModifier) {
            emit LeaveForward();
            Event->accept();
            return true;
        }
    }
    return QLineEdit::event(Event);
}

void TFilterEdit::keyPressEvent(QKeyEvent *Event)
{
    if (Event->key() == Qt::Key_Escape && Event->modifiers() == Qt::NoModifier) {
        emit Dismissed();
        Event->accept();
        return;
    }
    if (Event->key() == Qt::Key_Down) {
        emit LeaveDown();
        Event->accept();
        return;
    }
    if (Event->key() == Qt::Key_Return || Event->key() == Qt::Key_Enter) {
        emit LeaveForward();
        Event->accept();
        return;
    }
    QLineEdit::keyPressEvent(Event);
}
