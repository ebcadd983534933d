#include "textractioncontroller.h"

#include "tdesktopseam.h"
#include "twriteouttexts.h"
#include "twzerrors.h"
#include "twzextraction.h"

#include <QCoreApplication>
#include <QDir>
#include <QDrag>
#include <QGuiApplication>
#include <QMimeData>
#include <QPointer>
#include <QStyle>
#include <QTemporaryDir>
#include <QTimer>
#include <QUrl>
#include <QWidget>

namespace {

// The part of a caption after its last "\", "/" or ":".
QString BareFileName(const QString &Caption)
{
    for (qsizetype i = Caption.size(); i > 0; --i) {
        const QChar c = Caption[i - 1];
        if (c == QLatin1Char('\\') || c == QLatin1Char('/') || c == QLatin1Char(':'))
            return Caption.mid(i);
    }
    return Caption;
}

} // namespace

TExtractionController::TExtractionController(QWidget &Window, TDesktopSeam &Seam,
                                             TBusyScope::TState &Busy)
    : FWindow(Window), FSeam(Seam), FBusy(Busy)
{
}

QWidget *TExtractionController::MessageOwner(const TProgressReporter &Progress)
{
    QWidget *owner = Progress.MessageOwner();
    return owner ? owner : &FWindow;
}

bool TExtractionController::WriteOut(const TwzCMB &Archive, const QString &Folder,
                                     const QStringList &Captions, QString *Status)
{
    TwzExtraction job(Archive);
    try {
        job.Open(Folder);
    } catch (const TwzFolderOpenError &error) { // gone since it was chosen
        throw TwzError(
            TWriteOutTexts::tr("Cannot write into folder %1 (%2)").arg(Folder, error.Reason()));
    }
    for (const QString &caption : Captions)
        job.AddName(caption);

    const TBusyScope busy(FWindow, FBusy);
    std::unique_ptr<TProgressReporter> progress = FSeam.CreateProgress(&FWindow, Captions.size());
    progress->SetByteCount(job.RequestedBytes());
    bool collect = false;
    bool stopping = false;
    qint64 shown = 0; // failures told in a box
    QStringList collected;
    const TwzExtraction::TwzSummary summary = job.Run(
        [&](const TwzExtraction::TwzResult &Result) {
            if (Result.Ok() || FBusy.CloseRequested)
                return;
            // Once gathering or stopping, a failure goes to the summary: what
            // was in progress when the user said so is still told.
            if (collect || stopping) {
                collected << Result.Name + QStringLiteral(": ") +
                                 TWriteOutTexts::FailureReason(Result, true);
                return;
            }
            // No entry starts behind the box; the ones being written finish.
            job.Hold(true);
            const TFailureChoice choice = FSeam.ShowFailure(
                MessageOwner(*progress), TWriteOutTexts::FailureBox(Result, true));
            ++shown;
            collect = choice == TFailureChoice::CollectRest;
            if (choice == TFailureChoice::Stop || FBusy.CloseRequested) {
                // The entries in progress finish or are dropped whole.
                stopping = true;
                job.RequestStop();
            }
            job.Hold(false);
        },
        [&](qint64 EntriesDone, qint64 BytesDone) {
            // Results come in request order: the first one not yet reported
            // is the one the work waits for.
            if (EntriesDone < Captions.size())
                progress->SetCurrentItem(Captions[EntriesDone]);
            if (!stopping && (!progress->Report(EntriesDone, BytesDone) || FBusy.CloseRequested))
                stopping = true;
            return !stopping;
        });
    progress.reset();
    if (FBusy.CloseRequested)
        return false;
    if (!collected.isEmpty())
        FSeam.ShowFailureSummary(
            &FWindow, TWriteOutTexts::SummaryHeadline(shown + collected.size(), shown), collected);
    if (Status)
        *Status = TWriteOutTexts::Status(summary, Folder);
    return !summary.Cancelled;
}

void TExtractionController::OpenWithApplication(const TwzCMB &Archive, const QString &Caption)
{
    FTemp.RemoveCopy();
    // Named as the entry's file, so the desktop picks the application by
    // its name; the bytes are those of the entry the full caption names.
    const QString name = BareFileName(Caption);
    TwzExtraction job(Archive);
    const QString folder = FTemp.Folder();
    try {
        job.Open(folder);
    } catch (const TwzFolderOpenError &error) {
        throw TwzFileCreateError(QStringLiteral("%1 (%2)").arg(folder, error.Reason()));
    }
    job.AddName(Caption, name);

    const TBusyScope busy(FWindow, FBusy);
    const std::unique_ptr<TProgressReporter> progress = FSeam.CreateProgress(&FWindow, 1);
    // Written as a write-out writes: a refused name, an unreadable entry or
    // a full disk leaves nothing, and the file is complete and closed before
    // anyone is told of it.
    TwzExtraction::TwzResult result;
    const TwzExtraction::TwzSummary summary =
        job.Run([&](const TwzExtraction::TwzResult &Written) { result = Written; },
                [&](qint64, qint64 BytesDone) {
                    return progress->Report(0, BytesDone) && !FBusy.CloseRequested;
                });
    if (summary.Cancelled || FBusy.CloseRequested)
        return;
    if (!result.Ok() || result.IsFolder) {
        TFailureBox box = TWriteOutTexts::FailureBox(result, false);
        box.Text = TWriteOutTexts::NotWritten(Caption);
        if (result.Ok())
            box.Detail = TWriteOutTexts::tr("The name stands for a folder");
        FSeam.ShowFailure(MessageOwner(*progress), box);
        return;
    }
    FTemp.SetCopy(name);
    // The desktop answers later, if at all; the window may be gone by then.
    FSeam.ShellOpenFile(
        result.Path, [this, window = QPointer<QWidget>(&FWindow), Caption](const QString &Reason) {
            if (window)
                ShowShellFailure(Caption, Reason);
        });
}

void TExtractionController::ShowShellFailure(const QString &Caption, const QString &Reason)
{
    // Not in the middle of other work: its boxes and progress come first.
    if (FBusy.Busy) {
        QTimer::singleShot(200, &FWindow,
                           [this, Caption, Reason] { ShowShellFailure(Caption, Reason); });
        return;
    }
    TFailureBox box;
    box.Text =
        QCoreApplication::translate("TWriteOutTexts", "Could not open \"%1\" with its application")
            .arg(Caption);
    box.Detail = Reason;
    FSeam.ShowFailure(&FWindow, box);
}

std::unique_ptr<QMimeData> TExtractionController::DragOutData(const TwzCMB &Archive,
                                                              const QStringList &Captions)
{
    if (Captions.isEmpty())
        return nullptr;
    // A folder per drag: a drop target may still be copying from the last one.
    // It goes with the run's folder.
    const QString privateFolder = FTemp.Folder();
    QTemporaryDir folder(privateFolder + QStringLiteral("/drag-XXXXXX"));
    if (!folder.isValid())
        throw TwzFileCreateError(
            QStringLiteral("%1 (%2)").arg(privateFolder, folder.errorString()));
    folder.setAutoRemove(false);
    // A drag's private folder is no place to tell the user of.
    if (!WriteOut(Archive, folder.path(), Captions))
        return nullptr;
    // What the folder holds now was written whole; a failed entry left nothing.
    const QDir written(folder.path());
    QList<QUrl> urls;
    for (const QString &name : written.entryList(
             QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System, QDir::Name))
        urls << QUrl::fromLocalFile(written.filePath(name));
    if (urls.isEmpty())
        return nullptr;
    auto data = std::make_unique<QMimeData>();
    data->setUrls(urls);
    return data;
}

void TExtractionController::DragOut(const TwzCMB &Archive, const QStringList &Captions,
                                    QWidget &Source)
{
    std::unique_ptr<QMimeData> data = DragOutData(Archive, Captions);
    // Let go while the entries were written: there is no drop to offer.
    if (!data || !(QGuiApplication::mouseButtons() & Qt::LeftButton))
        return;
    auto *drag = new QDrag(&Source);
    QStyle *style = Source.style();
    const int size = style->pixelMetric(QStyle::PM_LargeIconSize);
    drag->setPixmap(style->standardIcon(QStyle::SP_FileIcon).pixmap(size));
    drag->setMimeData(data.release());
    drag->exec(Qt::CopyAction, Qt::CopyAction);
}
