#pragma once

#include "tfakedesktopseam.h"
#include "tfilelistview.h"
#include "tfrmmain.h"
#include "tviewerfixture.h"

#include <QAction>
#include <QApplication>
#include <QTemporaryDir>
#include <QTest>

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

    // A window made again on the same desktop, as at the next start.
    void NewWindow()
    {
        FWindow.reset();
        FWindow = std::make_unique<TfrmMain>(*FSeam);
    }
    // On screen and active, so that keys reach it.
    void ShowWindow()
    {
        FWindow->show();
        QApplication::setActiveWindow(FWindow.get());
        QVERIFY(QTest::qWaitForWindowActive(FWindow.get()));
    }
    // Writes an archive of Entries into the folder and opens it; its path,
    // or "" when it did not open.
    QString Open(const QList<QPair<QString, QByteArray>> &Entries,
                 const QString &FileName = QStringLiteral("test.cmb"))
    {
        const QString path = WriteArchive(FDir->path(), FileName, Entries);
        return FWindow->OpenIndexFile(path) ? path : QString();
    }
    // The captions of the selected rows, top to bottom.
    QStringList Selected() const
    {
        QStringList names;
        for (const auto &[first, last] :
             TEntryListModel::Runs(List()->selectionModel()->selection()))
            for (int row = first; row <= last; ++row)
                names << FWindow->EntryModel()->Caption(row);
        return names;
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
