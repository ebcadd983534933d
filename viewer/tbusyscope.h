#pragma once

#include <QObject>

class QWidget;

// Marks long work that lets events through: other actions wait, the
// window takes no input, and a close asked for meanwhile stops the work and
// is carried out once it has ended. The progress dialog and the message
// boxes are windows of their own and keep their input; the window's close
// button keeps working, which a modal progress dialog would not allow.
class TBusyScope : public QObject
{
public:
    // Whether long work runs in the window, and whether a close was asked
    // for meanwhile: shared by the window and whoever runs the work.
    struct TState
    {
        bool Busy = false;
        bool CloseRequested = false;
    };

    TBusyScope(QWidget &Window, TState &State);
    ~TBusyScope() override;
    TBusyScope(const TBusyScope &) = delete;
    TBusyScope &operator=(const TBusyScope &) = delete;

protected:
    bool eventFilter(QObject *Watched, QEvent *Event) override;

private:
    QWidget &FWindow;
    TState &FState;
};
