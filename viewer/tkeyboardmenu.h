#pragma once

class QAbstractItemView;
class QEvent;
class QKeyEvent;

// The context menu asked for from the keyboard (the Menu key, Shift+F10)
// appears at the current row, not wherever the mouse is, in the list and in
// the folder tree alike.
class TKeyboardMenu
{
public:
    // For the view's keyPressEvent: true when Event asked for the menu.
    static bool HandleKey(QAbstractItemView &View, QKeyEvent *Event);
    // For the view's viewportEvent: true when Event asked for the menu.
    static bool HandleViewportEvent(QAbstractItemView &View, QEvent *Event);
};
