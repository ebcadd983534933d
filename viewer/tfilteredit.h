#pragma once

#include <QLineEdit>

// The filter field above the list: Esc asks to clear and hide it, and Tab,
// Enter and Down move on into the list. Ctrl+A is left to the window, which
// selects the entries with it everywhere.
class TFilterEdit : public QLineEdit
{
    Q_OBJECT

public:
    using QLineEdit::QLineEdit;

signals:
    void Dismissed();
    // Down: on to the first row shown.
    void LeaveDown();
    // Tab, Enter: on to the list, keeping a row already selected.
    void LeaveForward();

protected:
    bool event(QEvent *Event) override;
    void keyPressEvent(QKeyEvent *Event) override;
};
