#pragma once

#include "tdesktopseam.h"

#include <QDialog>
#include <QList>
#include <QStringList>
#include <QTimer>

#include <functional>
#include <memory>

// Stands in for the desktop: records every request and answers from a
// script, so that the window's actions run without a modal window.
class TFakeDesktopSeam : public TDesktopSeam
{
public:
    struct TCall
    {
        // "open", "folder", "warning", "message", "error", "shell", "modal",
        // "progress", "summary", "openfiles", "savefile", "asksave", "confirm"
        QString Kind;
        // the message, the dialog's title, the file name, or the number of items
        QString Text;
        // a failure box's reason, or a summary's lines
        QString Detail = QString();
        // a failure box offered the choices beside OK
        bool Choices = false;
    };

    // Long work's reports: items done, bytes done.
    struct TReport
    {
        qint64 Items;
        qint64 Bytes;
    };
    QList<TReport> Reports;
    // The fake progress asks to stop once this many items are done, or this
    // many bytes of the work are copied; -1: never.
    qint64 CancelAfterItems = -1;
    qint64 CancelAfterBytes = -1;
    // How many progress displays, the first ones made, are never asked to stop.
    int UncancelledProgresses = 0;
    // Runs inside every report, with the items done.
    std::function<void(qint64 Items)> OnReport;
    // What long work said of itself: its bytes in all, and each item it
    // named as the one being worked on (once per change).
    qint64 ByteCount = -1;
    QStringList CurrentItems;
    QStringList Labels;
    QWidget *LastFolderOwner = nullptr;
    QString LastFolderStart;

    // Answers to failure boxes, taken from the front; none left = OK.
    QList<TFailureChoice> FailureAnswers;
    // Runs inside every failure box before it is answered.
    std::function<void(const TFailureBox &)> OnFailure;

    QList<TCall> Calls;
    QStringList OpenFileAnswers; // taken from the front; none left = cancel
    QStringList FolderAnswers;
    // The reason the desktop gives, a moment later, for not opening a file;
    // empty: it opens it.
    QString ShellOpenFailure;
    // Runs inside ExecModal with the dialog still alive; accepts it by default.
    std::function<int(QDialog &)> OnExecModal;

    // Answers to the dialogs of changing an archive, taken from the front.
    QList<QStringList> OpenFilesAnswers; // none left = cancel
    QStringList SaveFileAnswers;         // none left = cancel
    QList<TSaveChoice> SaveAnswers;      // none left = cancel
    QList<bool> ConfirmAnswers;          // none left = cancel

    QString LastOpenTitle;
    QString LastOpenFilter;
    QString LastOpenPreviousPath;

    QStringList Texts(const QString &Kind) const
    {
        QStringList result;
        for (const TCall &call : Calls)
            if (call.Kind == Kind)
                result << call.Text;
        return result;
    }
    QStringList Errors() const { return Texts(QStringLiteral("error")); }

    QString GetOpenFileName(QWidget *, const QString &Title, const QString &Filter,
                            const QString &PreviousPath) override
    {
        LastOpenTitle = Title;
        LastOpenFilter = Filter;
        LastOpenPreviousPath = PreviousPath;
        Calls.append({QStringLiteral("open"), Title});
        return OpenFileAnswers.isEmpty() ? QString() : OpenFileAnswers.takeFirst();
    }
    QString BrowseForFolder(QWidget *Owner, const QString &Title,
                            const QString &StartFolder) override
    {
        LastFolderOwner = Owner;
        LastFolderStart = StartFolder;
        Calls.append({QStringLiteral("folder"), Title});
        return FolderAnswers.isEmpty() ? QString() : FolderAnswers.takeFirst();
    }
    QStringList GetOpenFileNames(QWidget *, const QString &Title, const QString &) override
    {
        Calls.append({QStringLiteral("openfiles"), Title});
        return OpenFilesAnswers.isEmpty() ? QStringList() : OpenFilesAnswers.takeFirst();
    }
    QString GetSaveFileName(QWidget *, const QString &Title, const QString &,
                            const QString &) override
    {
        Calls.append({QStringLiteral("savefile"), Title});
        return SaveFileAnswers.isEmpty() ? QString() : SaveFileAnswers.takeFirst();
    }
    TSaveChoice AskToSave(QWidget *, const QString &Text) override
    {
        Calls.append({QStringLiteral("asksave"), Text});
        return SaveAnswers.isEmpty() ? TSaveChoice::Cancel : SaveAnswers.takeFirst();
    }
    bool Confirm(QWidget *, const QString &Text, const QStringList &Lines, const QString &) override
    {
        Calls.append({QStringLiteral("confirm"), Text, Lines.join(QLatin1Char('\n'))});
        return !ConfirmAnswers.isEmpty() && ConfirmAnswers.takeFirst();
    }
    void ShowWarningMessage(QWidget *, const QString &Text) override
    {
        Calls.append({QStringLiteral("warning"), Text});
    }
    void ShowMessage(QWidget *, const QString &Text) override
    {
        Calls.append({QStringLiteral("message"), Text});
    }
    void ShowError(QWidget *, const QString &Text) override
    {
        Calls.append({QStringLiteral("error"), Text});
    }
    // A failure box counts as the warning or message it shows.
    TFailureChoice ShowFailure(QWidget *, const TFailureBox &Box) override
    {
        Calls.append({Box.Plain ? QStringLiteral("message") : QStringLiteral("warning"), Box.Text,
                      Box.Detail, Box.Choices});
        if (OnFailure)
            OnFailure(Box);
        return FailureAnswers.isEmpty() ? TFailureChoice::Ok : FailureAnswers.takeFirst();
    }
    void ShowFailureSummary(QWidget *, const QString &Text, const QStringList &Lines) override
    {
        Calls.append({QStringLiteral("summary"), Text, Lines.join(QLatin1Char('\n'))});
    }
    void ShellOpenFile(const QString &FileName,
                       const std::function<void(const QString &Reason)> &Failed) override
    {
        Calls.append({QStringLiteral("shell"), FileName});
        if (!ShellOpenFailure.isEmpty())
            QTimer::singleShot(0, [Failed, reason = ShellOpenFailure] { Failed(reason); });
    }
    int ExecModal(QDialog &Dialog) override
    {
        Calls.append({QStringLiteral("modal"), Dialog.windowTitle()});
        if (OnExecModal)
            return OnExecModal(Dialog);
        Dialog.accept();
        return Dialog.result();
    }
    std::unique_ptr<TProgressReporter> CreateProgress(QWidget *, qint64 ItemCount) override
    {
        Calls.append({QStringLiteral("progress"), QString::number(ItemCount)});
        return std::make_unique<TFakeProgress>(*this, FProgressesMade++ >= UncancelledProgresses);
    }

private:
    class TFakeProgress : public TProgressReporter
    {
    public:
        TFakeProgress(TFakeDesktopSeam &Seam, bool Cancellable)
            : FSeam(Seam), FCancellable(Cancellable)
        {
        }
        bool Report(qint64 Items, qint64 Bytes) override
        {
            FSeam.Reports.append({Items, Bytes});
            if (FSeam.OnReport)
                FSeam.OnReport(Items);
            if (FCancellable &&
                ((FSeam.CancelAfterItems >= 0 && Items >= FSeam.CancelAfterItems) ||
                 (FSeam.CancelAfterBytes >= 0 && Bytes >= FSeam.CancelAfterBytes)))
                FCancelled = true;
            return !FCancelled;
        }
        void SetByteCount(qint64 Bytes) override { FSeam.ByteCount = Bytes; }
        void SetCurrentItem(const QString &Name) override
        {
            if (FSeam.CurrentItems.isEmpty() || FSeam.CurrentItems.last() != Name)
                FSeam.CurrentItems << Name;
        }
        void SetLabel(const QString &Text) override { FSeam.Labels << Text; }
        QWidget *MessageOwner() const override { return nullptr; }

    private:
        TFakeDesktopSeam &FSeam;
        const bool FCancellable;
        bool FCancelled = false;
    };
    int FProgressesMade = 0;
};
