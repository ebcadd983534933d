#pragma once

#include <QLineEdit>

// The filter field above the list: Esc asks to clear and hide it, and the
// arrow keys move on into the list.
class TFilterEdit : public QLineEdit
{
    Q_OBJECT

public:
    using QLineEdit::QLineEdit;

signals:
    void Dismissed();
    void LeaveDown();

protected:
    void keyPressEvent(QKeyEvent *Event) override;
};
