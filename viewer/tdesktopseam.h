#pragma once

#include "tprogressreporter.h"

#include <QString>
#include <QStringList>

#include <functional>
#include <memory>

class QDialog;
class QWidget;

// A failed entry as a box shows it.
struct TFailureBox
{
    QString Text;         // the message, as ShowWarningMessage or ShowMessage shows it
    QString Detail;       // why it failed, shown below the message
    bool Plain = false;   // no icon, as ShowMessage; otherwise the warning icon
    bool Choices = false; // offers "以降のエラーを表示しない" and "中止" beside OK
};

// What the user answered to a failure box.
enum class TFailureChoice {
    Ok,          // go on, and show the next failure as well
    CollectRest, // go on, and gather the rest into one summary at the end
    Stop,        // stop the work
};

// The answer to "save the changes?".
enum class TSaveChoice { Save, Discard, Cancel };

// Everything the window asks of the desktop: dialogs, message boxes and the
// shell. Tests put a fake behind it so that every action runs without a modal
// window; the program uses TQtDesktopSeam.
class TDesktopSeam
{
public:
    virtual ~TDesktopSeam() = default;

    // The file-open dialog, offering PreviousPath (a file's path, or a
    // folder to start in). Filter holds one or more filters split by ";;",
    // the first chosen. Returns the chosen path, or an empty string when
    // the user cancels. The path need not exist.
    virtual QString GetOpenFileName(QWidget *Owner, const QString &Title, const QString &Filter,
                                    const QString &PreviousPath) = 0;

    // The folder browser, opening at StartFolder (if any). Returns the
    // chosen folder, or empty on cancel.
    virtual QString BrowseForFolder(QWidget *Owner, const QString &Title,
                                    const QString &StartFolder) = 0;

    // The file-open dialog for several existing files, starting in
    // StartFolder. Empty on cancel.
    virtual QStringList GetOpenFileNames(QWidget *Owner, const QString &Title,
                                         const QString &StartFolder) = 0;

    // The file-save dialog, offering StartPath; it asks itself before an
    // existing file is chosen. Empty on cancel.
    virtual QString GetSaveFileName(QWidget *Owner, const QString &Title, const QString &Filter,
                                    const QString &StartPath) = 0;

    // Asks whether the changes are saved: 保存 / 保存しない / キャンセル,
    // キャンセル for Esc.
    virtual TSaveChoice AskToSave(QWidget *Owner, const QString &Text) = 0;

    // A question with Lines below it in a list, Accept and キャンセル as
    // answers; Esc cancels. True for Accept.
    virtual bool Confirm(QWidget *Owner, const QString &Text, const QStringList &Lines,
                         const QString &Accept) = 0;

    // A message box with the warning icon and an OK button.
    virtual void ShowWarningMessage(QWidget *Owner, const QString &Text) = 0;

    // A message box with no icon and an OK button that Enter and Esc press.
    virtual void ShowMessage(QWidget *Owner, const QString &Text) = 0;

    // A failed entry: the box of Box.Text with Box.Detail below it. OK is the
    // default and what Enter and Esc press. A desktop that offers no choices
    // shows the plain box and answers Ok.
    virtual TFailureChoice ShowFailure(QWidget *Owner, const TFailureBox &Box)
    {
        if (Box.Plain)
            ShowMessage(Owner, Box.Text);
        else
            ShowWarningMessage(Owner, Box.Text);
        return TFailureChoice::Ok;
    }

    // The failures gathered after CollectRest: Text, and below it a list
    // that scrolls, one line per failure.
    virtual void ShowFailureSummary(QWidget *Owner, const QString &Text, const QStringList &Lines)
    {
        ShowWarningMessage(Owner, Text + QLatin1Char('\n') + Lines.join(QLatin1Char('\n')));
    }

    // The error display: a message box with the critical icon. Text is shown
    // as given (see TwzApplication::ErrorDisplayText).
    virtual void ShowError(QWidget *Owner, const QString &Text) = 0;

    // Asks the desktop to open FileName with its associated application,
    // without waiting for it. When the desktop answers that it cannot, Failed
    // runs later, from the event loop, with the reason.
    virtual void ShellOpenFile(const QString &FileName,
                               const std::function<void(const QString &Reason)> &Failed) = 0;

    // Runs Dialog modally; returns its result code.
    virtual int ExecModal(QDialog &Dialog) = 0;

    // Feedback for work on ItemCount items that may take long; a dialog
    // owned by Owner appears when it does.
    virtual std::unique_ptr<TProgressReporter> CreateProgress(QWidget *Owner, qint64 ItemCount) = 0;
};
