#include "textractioncontroller.h"

#include "tdesktopseam.h"
#include "twriteouttexts.h"
#include "twzerrors.h"
#include "twzextraction.h"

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
    QString Why;
    if (!Job.Open(Folder, &Why)) // gone since it was chosen
        throw TwzError(QStringLiteral("フォルダ %1 に書き出せません (%2)").arg(Folder, Why));
    for (const QString &Caption : Captions)
        Job.AddName(Caption);

    const TBusyScope Busy(FWindow, FBusy);
    std::unique_ptr<TProgressReporter> Progress = FSeam.CreateProgress(&FWindow, Captions.size());
    bool Collect = false;
    bool Stopping = false;
    QStringList Collected;
    const TwzExtraction::TwzSummary Summary = Job.Run(
        [&](const TwzExtraction::TwzResult &Result) {
            // Once a stop is asked for, what finished meanwhile is not shown.
            if (Result.Ok() || Stopping || FBusy.CloseRequested)
                return;
            if (Collect) {
                Collected << Result.Name + QStringLiteral(": ") +
                                 TWriteOutTexts::FailureReason(Result, true);
                return;
            }
            const TFailureChoice Choice = FSeam.ShowFailure(
                MessageOwner(*Progress), TWriteOutTexts::FailureBox(Result, true));
            Collect = Choice == TFailureChoice::CollectRest;
            if (Choice == TFailureChoice::Stop || FBusy.CloseRequested) {
                // The entries in progress are dropped whole.
                Stopping = true;
                Job.RequestStop();
            }
        },
        [&](qint64 EntriesDone, qint64 BytesDone) {
            if (!Stopping && (!Progress->Report(EntriesDone, BytesDone) || FBusy.CloseRequested))
                Stopping = true;
            return !Stopping;
        });
    Progress.reset();
    if (FBusy.CloseRequested)
        return false;
    if (!Collected.isEmpty())
        FSeam.ShowFailureSummary(&FWindow,
                                 QStringLiteral("%1 件は正常に書き出せませんでした")
                                     .arg(TWriteOutTexts::Count(Collected.size())),
                                 Collected);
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
    QString Why;
    if (!Job.Open(Folder, &Why))
        throw TwzFileCreateError(QStringLiteral("%1 (%2)").arg(Folder, Why));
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
        Box.Text = Caption + TWriteOutTexts::NotWrittenSuffix;
        if (Result.Ok())
            Box.Detail = QStringLiteral("フォルダを表す名前です");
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
    Box.Text = QStringLiteral("「%1」をアプリケーションで開けませんでした").arg(Caption);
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
