#include "tfilteredit.h"

#include <QKeyEvent>

void TFilterEdit::keyPressEvent(QKeyEvent *Event)
{
    if (Event->key() == Qt::Key_Escape && Event->modifiers() == Qt::NoModifier) {
        emit Dismissed();
        Event->accept();
        return;
    }
    if (Event->key() == Qt::Key_Down || Event->key() == Qt::Key_Return ||
        Event->key() == Qt::Key_Enter) {
        emit LeaveDown();
        Event->accept();
        return;
    }
    QLineEdit::keyPressEvent(Event);
}
