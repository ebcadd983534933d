/*
 * Holds the window busy for the lifetime of one scope: construction marks it busy and filters
 * input application-wide, and destruction stops filtering and carries out a close asked for
 * meanwhile.
 */
#include "tbusyscope.h"

#include <QCoreApplication>
#include <QEvent>
#include <QTimer>
#include <QWidget>

TBusyScope::TBusyScope(QWidget &Window, TState &State) : FWindow(Window), FState(State)
{
    FState.Busy = true;
    FState.CloseRequested = false;
    QCoreApplication::instance()->installEventFilter(this);
}

TBusyScope::~TBusyScope()
{
    QCoreApplication::instance()->removeEventFilter(this);
    FState.Busy = false;
    if (FState.CloseRequested)
        QTimer::singleShot(0, &FWindow, &QWidget::close);
}

bool TBusyScope::eventFilter(QObject *Watched, QEvent *Event)
{
    switch (Event->type()) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::Wheel:
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
    case QEvent::ContextMenu:
    case QEvent::DragEnter:
    case QEvent::DragMove:
    case QEvent::Drop:
    case QEvent::TouchBegin:
    case QEvent::TouchUpdate:
    case QEvent::TouchEnd:
        // Returning true swallows the event; widgets of other top-level windows get false.
        return Watched->isWidgetType() && static_cast<QWidget *>(Watched)->window() == &FWindow;
    default:
        return false;
    }
}
