#pragma once

#include "tbusyscope.h"
#include "ttempcopies.h"

#include <QString>
#include <QStringList>

#include <memory>

class QMimeData;
class QWidget;
class TDesktopSeam;
class TProgressReporter;
class TwzCMB;

// Runs the core's extraction job for the window: a write-out into a chosen
// folder, a temporary copy for an application, the files of a drag. It
// shows the progress, the failure boxes and the summary, and keeps the
// window busy meanwhile. Errors before the work starts are thrown.
class TExtractionController
{
public:
    TExtractionController(QWidget &Window, TDesktopSeam &Seam, TBusyScope::TState &Busy);

    // Writes the entries named by Captions into Folder. False when it was
    // stopped. Status, when given, receives what the status bar says of it.
    bool WriteOut(const TwzCMB &Archive, const QString &Folder, const QStringList &Captions,
                  QString *Status = nullptr);

    // Copies the entry into the private folder and hands it to the desktop.
    // When the desktop answers that it cannot open it, a box says so.
    void OpenWithApplication(const TwzCMB &Archive, const QString &Caption);

    // What a drag of these entries carries: they are written, as a
    // write-out writes, into a fresh folder of this run, and its top-level
    // items (files, and the first folder of names in folders) are offered as
    // URLs. Null when nothing was written or the work was stopped; failures
    // are reported as a write-out reports them.
    std::unique_ptr<QMimeData> DragOutData(const TwzCMB &Archive, const QStringList &Captions);
    // Writes the entries and lets the mouse carry them out of Source.
    void DragOut(const TwzCMB &Archive, const QStringList &Captions, QWidget &Source);

    // The window closes: the temporary copies go.
    void DropTempCopies() { FTemp.Clear(); }

private:
    // The desktop could not open the copy of Caption: a box, once no other
    // work of the window is running.
    void ShowShellFailure(const QString &Caption, const QString &Reason);
    // Where a message shown during long work belongs.
    QWidget *MessageOwner(const TProgressReporter &Progress);

    QWidget &FWindow;
    TDesktopSeam &FSeam;
    TBusyScope::TState &FBusy;
    TTempCopies FTemp;
};
