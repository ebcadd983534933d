/*
 * Puts the desktop seam on Qt widgets. Each method builds a file dialog or message box on the
 * stack, owned by the given window, runs it modally and turns the button pressed into the seam's
 * answer. Box titles come from TwzApplication::Title(), and button texts are translated under the
 * "TQtDesktopSeam" context. Opening a file is handed to TShellOpener, whose failure arrives later
 * through the callback. Progress goes to a TQtProgressReporter, and nothing is kept between calls.
 */
#include "tqtdesktopseam.h"

#include "tqtprogressreporter.h"
#include "tshellopener.h"
#include "twzapplication.h"

#include <QCoreApplication>
#include <QDialog>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTextEdit>

QString TQtDesktopSeam::GetOpenFileName(QWidget *Owner, const QString &Title, const QString &Filter,
                                        const QString &PreviousPath)
{
    QFileDialog dialog(Owner, Title);
    // Qt's own dialog, because a platform dialog may refuse a typed name of a
    // file that does not exist; the window reports that case itself.
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    // AnyFile rather than ExistingFile, so that the name of a file that does not exist comes back
    // to the caller instead of being refused here.
    dialog.setFileMode(QFileDialog::AnyFile);
    dialog.setNameFilter(Filter);
    // A folder opens the dialog in it; any other non-empty path is preselected, with its folder
    // shown; an empty path leaves Qt's starting folder.
    if (QFileInfo(PreviousPath).isDir())
        dialog.setDirectory(PreviousPath);
    else if (!PreviousPath.isEmpty())
        dialog.selectFile(PreviousPath);
    // Cancel and closing the dialog both give an empty string.
    if (dialog.exec() != QDialog::Accepted)
        return QString();
    const QStringList files = dialog.selectedFiles();
    return files.isEmpty() ? QString() : files.first();
}

QString TQtDesktopSeam::BrowseForFolder(QWidget *Owner, const QString &Title,
                                        const QString &StartFolder)
{
    QFileDialog dialog(Owner, Title, StartFolder);
    dialog.setFileMode(QFileDialog::Directory);
    dialog.setOption(QFileDialog::ShowDirsOnly);
    if (dialog.exec() != QDialog::Accepted)
        return QString();
    // value(0) gives an empty string if nothing came back.
    QString chosen = dialog.selectedFiles().value(0);
    // Qt's own dialog answers with the folder it shows when the full path of
    // a folder listed in it was typed (Qt 6.4): the folder typed is meant,
    // and files must not go into the one above it.
    if (const auto *edit = dialog.findChild<QLineEdit *>(QStringLiteral("fileNameEdit"))) {
        // The typed text is read against the shown folder. An absolute text stays as typed: shown
        // /home/u and typed /home/u/pics give /home/u/pics rather than /home/u.
        const QString typed = edit->text();
        const QFileInfo info(dialog.directory().filePath(typed));
        // An empty text is skipped, as it would only name the shown folder again.
        if (!typed.isEmpty() && info.isDir())
            chosen = info.absoluteFilePath();
    }
    return chosen;
}

// Qt's static helpers, which may use the platform's dialog. An empty list or string means the user
// cancelled.
QStringList TQtDesktopSeam::GetOpenFileNames(QWidget *Owner, const QString &Title,
                                             const QString &StartFolder)
{
    return QFileDialog::getOpenFileNames(Owner, Title, StartFolder);
}

QString TQtDesktopSeam::GetSaveFileName(QWidget *Owner, const QString &Title, const QString &Filter,
                                        const QString &StartPath)
{
    // Qt takes the start path before the filter.
    return QFileDialog::getSaveFileName(Owner, Title, StartPath, Filter);
}

TSaveChoice TQtDesktopSeam::AskToSave(QWidget *Owner, const QString &Text)
{
    QMessageBox box(QMessageBox::Warning, TwzApplication::Title(), Text, QMessageBox::NoButton,
                    Owner);
    box.setObjectName(QStringLiteral("dlgSaveChanges"));
    // The texts of this program's language, whatever Qt's own catalogue has.
    QPushButton *save = box.addButton(QCoreApplication::translate("TQtDesktopSeam", "Save"),
                                      QMessageBox::AcceptRole);
    QPushButton *discard = box.addButton(
        QCoreApplication::translate("TQtDesktopSeam", "Don't Save"), QMessageBox::DestructiveRole);
    QPushButton *cancel = box.addButton(QCoreApplication::translate("TQtDesktopSeam", "Cancel"),
                                        QMessageBox::RejectRole);
    // Enter saves; Escape, like closing the box, counts as Cancel.
    box.setDefaultButton(save);
    box.setEscapeButton(cancel);
    box.exec();
    if (box.clickedButton() == save)
        return TSaveChoice::Save;
    if (box.clickedButton() == discard)
        return TSaveChoice::Discard;
    // Anything but Save or Discard, a closed box included, is Cancel.
    return TSaveChoice::Cancel;
}

bool TQtDesktopSeam::Confirm(QWidget *Owner, const QString &Text, const QStringList &Lines,
                             const QString &Accept)
{
    QMessageBox box(QMessageBox::Question, TwzApplication::Title(), Text, QMessageBox::NoButton,
                    Owner);
    box.setObjectName(QStringLiteral("dlgConfirm"));
    QPushButton *yes = box.addButton(Accept, QMessageBox::AcceptRole);
    QPushButton *no = box.addButton(QCoreApplication::translate("TQtDesktopSeam", "Cancel"),
                                    QMessageBox::RejectRole);
    // Enter does not accept: the Accept button has to be pressed.
    box.setDefaultButton(no);
    box.setEscapeButton(no);
    if (!Lines.isEmpty()) {
        // The list is what is asked about: shown open, one line each.
        box.setDetailedText(Lines.join(QLatin1Char('\n')));
        // setDetailedText adds QMessageBox's details toggle, the only button in ActionRole here.
        // Clicking it before exec opens the list.
        for (QAbstractButton *button : box.buttons()) {
            if (box.buttonRole(button) == QMessageBox::ActionRole)
                button->click();
        }
    }
    box.exec();
    // True only for the Accept button; Escape and closing give false.
    return box.clickedButton() == yes;
}

static void ShowBox(QWidget *Owner, QMessageBox::Icon Icon, const QString &Text)
{
    // Only Ok, which Escape and closing also press.
    QMessageBox box(Icon, TwzApplication::Title(), Text, QMessageBox::Ok, Owner);
    box.setEscapeButton(QMessageBox::Ok);
    box.exec();
}

void TQtDesktopSeam::ShowWarningMessage(QWidget *Owner, const QString &Text)
{
    ShowBox(Owner, QMessageBox::Warning, Text);
}

void TQtDesktopSeam::ShowMessage(QWidget *Owner, const QString &Text)
{
    ShowBox(Owner, QMessageBox::NoIcon, Text);
}

void TQtDesktopSeam::ShowError(QWidget *Owner, const QString &Text)
{
    ShowBox(Owner, QMessageBox::Critical, Text);
}

TFailureChoice TQtDesktopSeam::ShowFailure(QWidget *Owner, const TFailureBox &Box)
{
    // Plain boxes carry no icon; others carry a warning.
    QMessageBox message(Box.Plain ? QMessageBox::NoIcon : QMessageBox::Warning,
                        TwzApplication::Title(), Box.Text, QMessageBox::Ok, Owner);
    message.setObjectName(QStringLiteral("dlgFailure"));
    message.setInformativeText(Box.Detail);
    QPushButton *collect = nullptr;
    QPushButton *stop = nullptr;
    // Without Choices, the box has only Ok and the answer is always Ok.
    if (Box.Choices) {
        collect = message.addButton(
            QCoreApplication::translate("TQtDesktopSeam", "Do Not Show Further Errors"),
            QMessageBox::ActionRole);
        collect->setObjectName(QStringLiteral("btnCollectRest"));
        stop = message.addButton(QCoreApplication::translate("TQtDesktopSeam", "Stop"),
                                 QMessageBox::RejectRole);
        stop->setObjectName(QStringLiteral("btnStop"));
    }
    // Pressing on as before goes on as before: one box per failure.
    message.setDefaultButton(QMessageBox::Ok);
    message.setEscapeButton(QMessageBox::Ok);
    message.exec();
    // The pointer check lets a box without Choices fall through to Ok.
    if (collect && message.clickedButton() == collect)
        return TFailureChoice::CollectRest;
    if (stop && message.clickedButton() == stop)
        return TFailureChoice::Stop;
    // Ok, Escape and closing the box all go on to the next failure.
    return TFailureChoice::Ok;
}

void TQtDesktopSeam::ShowFailureSummary(QWidget *Owner, const QString &Text,
                                        const QStringList &Lines)
{
    QMessageBox message(QMessageBox::Warning, TwzApplication::Title(), Text, QMessageBox::Ok,
                        Owner);
    message.setObjectName(QStringLiteral("dlgFailureSummary"));
    message.setDetailedText(Lines.join(QLatin1Char('\n')));
    message.setEscapeButton(QMessageBox::Ok);
    // The list is what the box is for: shown open rather than behind a
    // click, one line per entry, wide enough to read.
    for (QAbstractButton *button : message.buttons()) {
        if (message.buttonRole(button) == QMessageBox::ActionRole)
            button->click();
    }
    if (auto *list = message.findChild<QTextEdit *>()) {
        list->setLineWrapMode(QTextEdit::NoWrap);
        list->setMinimumSize(list->fontMetrics().averageCharWidth() * 80,
                             list->fontMetrics().height() * 12);
    }
    message.exec();
}

void TQtDesktopSeam::ShellOpenFile(const QString &FileName,
                                   const std::function<void(const QString &Reason)> &Failed)
{
    // xdg-open itself rather than QDesktopServices, which starts it detached
    // and so never learns that the desktop has nothing to open the file with.
    TShellOpener *opener = TShellOpener::Start(FileName);
    // The opener is the connection's context, so the connection ends when the opener deletes
    // itself. Failed is captured by value, so the caller's function need not outlive this call.
    QObject::connect(opener, &TShellOpener::Failed, opener,
                     [Failed](const QString &Reason) { Failed(Reason); });
}

int TQtDesktopSeam::ExecModal(QDialog &Dialog)
{
    // The dialog's result code, such as QDialog::Accepted.
    return Dialog.exec();
}

std::unique_ptr<TProgressReporter> TQtDesktopSeam::CreateProgress(QWidget *Owner, qint64 ItemCount)
{
    // The caller owns the reporter, and its dialog goes with it.
    return std::make_unique<TQtProgressReporter>(Owner, ItemCount);
}
