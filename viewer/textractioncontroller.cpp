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
        const QChar C = Caption[i - 1];
        if (C == QLatin1Char('\\') || C == QLatin1Char('/') || C == QLatin1Char(':'))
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
    QWidget *Owner = Progress.MessageOwner();
    return Owner ? Owner : &FWindow;
}

bool TExtractionController::WriteOut(const TwzCMB &Archive, const QString &Folder,
                                     const QStringList &Captions, QString *Status)
{
    TwzExtraction Job(Archive);
    try {
        Job.Open(Folder);
    } catch (const TwzFolderOpenError &Error) { // gone since it was chosen
        throw TwzError(
            TWriteOutTexts::tr("Cannot write into folder %1 (%2)").arg(Folder, Error.Reason()));
    }
    for (const QString &Caption : Captions)
        Job.AddName(Caption);

    const TBusyScope Busy(FWindow, FBusy);
    std::unique_ptr<TProgressReporter> Progress = FSeam.CreateProgress(&FWindow, Captions.size());
    Progress->SetByteCount(Job.RequestedBytes());
    bool Collect = false;
    bool Stopping = false;
    qint64 Shown = 0; // failures told in a box
    QStringList Collected;
    const TwzExtraction::TwzSummary Summary = Job.Run(
        [&](const TwzExtraction::TwzResult &Result) {
            if (Result.Ok() || FBusy.CloseRequested)
                return;
            // Once gathering or stopping, a failure goes to the summary: what
            // was in progress when the user said so is still told.
            if (Collect || Stopping) {
                Collected << Result.Name + QStringLiteral(": ") +
                                 TWriteOutTexts::FailureReason(Result, true);
                return;
            }
            // No entry starts behind the box; the ones being written finish.
            Job.Hold(true);
            const TFailureChoice Choice = FSeam.ShowFailure(
                MessageOwner(*Progress), TWriteOutTexts::FailureBox(Result, true));
            ++Shown;
            Collect = Choice == TFailureChoice::CollectRest;
            if (Choice == TFailureChoice::Stop || FBusy.CloseRequested) {
                // The entries in progress finish or are dropped whole.
                Stopping = true;
                Job.RequestStop();
            }
            Job.Hold(false);
        },
        [&](qint64 EntriesDone, qint64 BytesDone) {
            // Results come in request order: the first one not yet reported
            // is the one the work waits for.
            if (EntriesDone < Captions.size())
                Progress->SetCurrentItem(Captions[EntriesDone]);
            if (!Stopping && (!Progress->Report(EntriesDone, BytesDone) || FBusy.CloseRequested))
                Stopping = true;
            return !Stopping;
        });
    Progress.reset();
    if (FBusy.CloseRequested)
        return false;
    if (!Collected.isEmpty())
        FSeam.ShowFailureSummary(
            &FWindow, TWriteOutTexts::SummaryHeadline(Shown + Collected.size(), Shown), Collected);
    if (Status)
        *Status = TWriteOutTexts::Status(Summary, Folder);
    return !Summary.Cancelled;
}

void TExtractionController::OpenWithApplication(const TwzCMB &Archive, const QString &Caption)
{
    FTemp.RemoveCopy();
    // Named as the entry's file, so the desktop picks the application by
    // its name; the bytes are those of the entry the full caption names.
    const QString Name = BareFileName(Caption);
    TwzExtraction Job(Archive);
    const QString Folder = FTemp.Folder();
    try {
        Job.Open(Folder);
    } catch (const TwzFolderOpenError &Error) {
        throw TwzFileCreateError(QStringLiteral("%1 (%2)").arg(Folder, Error.Reason()));
    }
    Job.AddName(Caption, Name);

    const TBusyScope Busy(FWindow, FBusy);
    const std::unique_ptr<TProgressReporter> Progress = FSeam.CreateProgress(&FWindow, 1);
    // Written as a write-out writes: a refused name, an unreadable entry or
    // a full disk leaves nothing, and the file is complete and closed before
    // anyone is told of it.
    TwzExtraction::TwzResult Result;
    const TwzExtraction::TwzSummary Summary =
        Job.Run([&](const TwzExtraction::TwzResult &Written) { Result = Written; },
                [&](qint64, qint64 BytesDone) {
                    return Progress->Report(0, BytesDone) && !FBusy.CloseRequested;
                });
    if (Summary.Cancelled || FBusy.CloseRequested)
        return;
    if (!Result.Ok() || Result.IsFolder) {
        TFailureBox Box = TWriteOutTexts::FailureBox(Result, false);
        Box.Text = TWriteOutTexts::NotWritten(Caption);
        if (Result.Ok())
            Box.Detail = TWriteOutTexts::tr("The name stands for a folder");
        FSeam.ShowFailure(MessageOwner(*Progress), Box);
        return;
    }
    FTemp.SetCopy(Name);
    // The desktop answers later, if at all; the window may be gone by then.
    FSeam.ShellOpenFile(
        Result.Path, [this, Window = QPointer<QWidget>(&FWindow), Caption](const QString &Reason) {
            if (Window)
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
    TFailureBox Box;
    Box.Text =
        QCoreApplication::translate("TWriteOutTexts", "Could not open \"%1\" with its application")
            .arg(Caption);
    Box.Detail = Reason;
    FSeam.ShowFailure(&FWindow, Box);
}

std::unique_ptr<QMimeData> TExtractionController::DragOutData(const TwzCMB &Archive,
                                                              const QStringList &Captions)
{
    if (Captions.isEmpty())
        return nullptr;
    // A folder per drag: a drop target may still be copying from the last one.
    // It goes with the run's folder.
    const QString Private = FTemp.Folder();
    QTemporaryDir Folder(Private + QStringLiteral("/drag-XXXXXX"));
    if (!Folder.isValid())
        throw TwzFileCreateError(QStringLiteral("%1 (%2)").arg(Private, Folder.errorString()));
    Folder.setAutoRemove(false);
    // A drag's private folder is no place to tell the user of.
    if (!WriteOut(Archive, Folder.path(), Captions))
        return nullptr;
    // What the folder holds now was written whole; a failed entry left nothing.
    const QDir Written(Folder.path());
    QList<QUrl> Urls;
    for (const QString &Name : Written.entryList(
             QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System, QDir::Name))
        Urls << QUrl::fromLocalFile(Written.filePath(Name));
    if (Urls.isEmpty())
        return nullptr;
    auto Data = std::make_unique<QMimeData>();
    Data->setUrls(Urls);
    return Data;
}

void TExtractionController::DragOut(const TwzCMB &Archive, const QStringList &Captions,
                                    QWidget &Source)
{
    std::unique_ptr<QMimeData> Data = DragOutData(Archive, Captions);
    // Let go while the entries were written: there is no drop to offer.
    if (!Data || !(QGuiApplication::mouseButtons() & Qt::LeftButton))
        return;
    auto *Drag = new QDrag(&Source);
    QStyle *Style = Source.style();
    const int Size = Style->pixelMetric(QStyle::PM_LargeIconSize);
    Drag->setPixmap(Style->standardIcon(QStyle::SP_FileIcon).pixmap(Size));
    Drag->setMimeData(Data.release());
    Drag->exec(Qt::CopyAction, Qt::CopyAction);
}
