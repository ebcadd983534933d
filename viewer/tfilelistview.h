#pragma once

#include <QTableView>

// The report-style list of entry names: a column header and rows of one
// height, drawn as a plain list (no grid, no row numbers). A table view
// keeps no record per row, so a million rows cost no layout pass and little
// memory. Select-all is one selection range so that it stays instant, and a
// double-click is reported also on empty space. Enter opens as a
// double-click does; Shift+F10 and the Menu key ask for the context menu at
// the current row; a name that does not fit shows whole in a tooltip. Keys
// move as in a list: Home and End to the first and last row, Left and Right
// scroll sideways.
class TFileListView : public QTableView
{
    Q_OBJECT

public:
    explicit TFileListView(QWidget *Parent = nullptr);

    // The column header.
    QHeaderView *header() const { return horizontalHeader(); }

    void selectAll() override;
    void reset() override;
    void doItemsLayout() override;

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
    void changeEvent(QEvent *Event) override;
    QModelIndex moveCursor(CursorAction Action, Qt::KeyboardModifiers Modifiers) override;

private:
    // Every row as high as the font needs.
    void UpdateRowHeight();

    bool FLaidOut = true; // the rows of the last reset have been laid out
};
