#pragma once

#include "tfakedesktopseam.h"
#include "tfilelistview.h"
#include "tfrmmain.h"
#include "tviewerfixture.h"

#include <QAction>
#include <QTemporaryDir>

#include <memory>

// A main window on the fake desktop with a fresh folder and first-start
// settings, made again for each test.
class TWindowFixture
{
protected:
    std::unique_ptr<QTemporaryDir> FDir;
    std::unique_ptr<TFakeDesktopSeam> FSeam;
    std::unique_ptr<TfrmMain> FWindow;

    // False when the folder could not be made.
    bool SetUpWindow()
    {
        ResetSettings();
        FDir = std::make_unique<QTemporaryDir>();
        FSeam = std::make_unique<TFakeDesktopSeam>();
        FWindow = std::make_unique<TfrmMain>(*FSeam);
        return FDir->isValid();
    }
    void TearDownWindow()
    {
        FWindow.reset();
        FSeam.reset();
        FDir.reset();
    }

    QAction *Action(const char *Name) const
    {
        return FWindow->findChild<QAction *>(QString::fromLatin1(Name));
    }
    TFileListView *List() const
    {
        return FWindow->findChild<TFileListView *>(QStringLiteral("lvFiles"));
    }
};
