#pragma once

#include <QTreeView>

// The report-style list of entry names. Select-all is one selection range so
// that it stays instant on a million rows, and a double-click is reported
// also on empty space, where QTreeView stays silent. Enter opens as a
// double-click does; Shift+F10 and the Menu key ask for the context menu at
// the current row; a name that does not fit shows whole in a tooltip.
class TFileListView : public QTreeView
{
    Q_OBJECT

public:
    using QTreeView::QTreeView;

    void selectAll() override;

signals:
    void DblClick();
    // The mouse pulls the selected rows out of the list: the window decides
    // what they carry, as the rows themselves are not files yet.
    void DragOut();

protected:
    void mouseDoubleClickEvent(QMouseEvent *Event) override;
    void keyPressEvent(QKeyEvent *Event) override;
    bool viewportEvent(QEvent *Event) override;
    void startDrag(Qt::DropActions SupportedActions) override;

private:
    // Where a menu asked for from the keyboard appears, in viewport coordinates.
    QPoint KeyboardMenuPoint() const;
};
