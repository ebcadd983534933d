#pragma once

#include <QTreeView>

// The entries as a tree of folders, with the keys of any tree: Right and
// Left open and close a folder, Enter on a folder opens or closes it and on
// an entry opens as a double-click does, Backspace goes to the row of the
// folder above; typing a name's start jumps to it. Shift+F10 and the Menu
// key ask for the context menu at the current row. Rows are all one height,
// so that a folder of many entries opens without measuring each.
class TFileTreeView : public QTreeView
{
    Q_OBJECT

public:
    explicit TFileTreeView(QWidget *Parent = nullptr);

signals:
    // An entry row was double-clicked or Enter was pressed on it.
    void DblClick();
    // The mouse pulls the selected rows out of the tree.
    void DragOut();

protected:
    void keyPressEvent(QKeyEvent *Event) override;
    void mouseDoubleClickEvent(QMouseEvent *Event) override;
    bool viewportEvent(QEvent *Event) override;
    void startDrag(Qt::DropActions SupportedActions) override;

private:
    bool IsFolder(const QModelIndex &Index) const;
};
