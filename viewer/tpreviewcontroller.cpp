/*
 * Wraps the entry list and the preview pane in a horizontal splitter that takes the list's slot in
 * the layout, and keeps the settings in step with whether the pane is shown and how the splitter
 * was left. Entries reach the pane only while FShown is set, so SetShown must turn it on before
 * ShowEntry has any effect. Hiding clears the pane, so no load keeps running unseen.
 */
#include "tpreviewcontroller.h"

#include "tpreviewpane.h"
#include "tviewersettings.h"

#include <QApplication>
#include <QBoxLayout>
#include <QSplitter>

TPreviewController::TPreviewController(QBoxLayout &Layout, QWidget &List, TViewerSettings &Settings,
                                       QObject *Parent)
    : QObject(Parent), FList(List), FSettings(Settings)
{
    FSplitter = new QSplitter(Qt::Horizontal, List.parentWidget());
    FSplitter->setObjectName(QStringLiteral("spPreview"));
    FSplitter->setChildrenCollapsible(false);
    // replaceWidget returns the layout item that held the list; deleting it frees only that item.
    // The list then becomes the splitter's first child.
    delete Layout.replaceWidget(&List, FSplitter);
    FSplitter->addWidget(&List);
    FPane = new TPreviewPane(FSplitter);
    FSplitter->addWidget(FPane);
    FSplitter->setStretchFactor(0, 1);
    FPane->hide();

    // After the pane's encoding box the arrow keys move through the entries again.
    connect(FPane, &TPreviewPane::EncodingPicked, &FList, qOverload<>(&QWidget::setFocus));
    connect(FSplitter, &QSplitter::splitterMoved, this,
            [this] { FSettings.SetPreviewSplitter(FSplitter->saveState()); });
}

void TPreviewController::SetArchive(const TwzCMB *Archive)
{
    FPane->SetArchive(Archive);
}

void TPreviewController::SetShown(bool On, int Entry)
{
    FShown = On;
    FSettings.SetPreview(On);
    if (!On) {
        // Focus leaves the pane before it hides, so the keyboard stays on the entries.
        if (FPane->isAncestorOf(QApplication::focusWidget()))
            FList.setFocus(Qt::OtherFocusReason);
        FPane->hide();
        // Nothing is read for a pane nobody sees.
        FPane->Clear();
        return;
    }
    // A pane beside a list needs more room than the list alone.
    QWidget *window = FList.window();
    if (window->isVisible() && !window->isMaximized() && !window->isFullScreen() &&
        (window->width() < 640 || window->height() < 400))
        window->resize(qMax(window->width(), 640), qMax(window->height(), 400));
    FPane->show();
    // When nothing was saved yet, the pane gets two fifths of the width, taking at least 400: a
    // 1000-pixel splitter splits 600 and 400.
    if (!FSplitter->restoreState(FSettings.PreviewSplitter())) {
        const int width = qMax(FSplitter->width(), 400);
        FSplitter->setSizes({width - width * 2 / 5, width * 2 / 5});
    }
    ShowEntry(Entry);
}

void TPreviewController::ShowEntry(int Entry)
{
    if (FShown)
        FPane->ShowEntry(Entry);
}

void TPreviewController::SaveState()
{
    if (FShown)
        FSettings.SetPreviewSplitter(FSplitter->saveState());
}
