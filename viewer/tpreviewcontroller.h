#pragma once

#include <QObject>

class QBoxLayout;
class QSplitter;
class TPreviewPane;
class TViewerSettings;
class TwzCMB;

// The preview beside the list: a splitter put in the list's place, holding
// the list and the pane, hidden until asked for. Entries are read only
// while the pane is shown.
class TPreviewController : public QObject
{
    Q_OBJECT

public:
    // Puts the splitter where List (the entries, as list or tree) is in Layout.
    TPreviewController(QBoxLayout &Layout, QWidget &List, TViewerSettings &Settings,
                       QObject *Parent = nullptr);

    TPreviewPane *Pane() const { return FPane; }
    bool IsShown() const { return FShown; }

    void SetArchive(const TwzCMB *Archive);
    // Shows or hides the pane; Entry is what it shows when it appears.
    void SetShown(bool On, int Entry);
    // Shows Entry (-1: none) while the pane is shown.
    void ShowEntry(int Entry);
    // The splitter as the user left it, for the next start.
    void SaveState();

private:
    QWidget &FList;
    TViewerSettings &FSettings;
    QSplitter *FSplitter = nullptr;
    TPreviewPane *FPane = nullptr;
    bool FShown = false;
};
