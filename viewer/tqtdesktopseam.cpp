#include "tqtdesktopseam.h"

#include "tqtprogressreporter.h"
#include "tshellopener.h"
#include "twzapplication.h"

#include <QCoreApplication>
#include <QDialog>
#include <QFileDialog>
#include <QFileInfo>
#include <QMessageBox>
#include <QPushButton>
#include <QTextEdit>

QString TQtDesktopSeam::GetOpenFileName(QWidget *Owner, const QString &Title, const QString &Filter,
                                        const QString &PreviousPath)
{
    QFileDialog Dialog(Owner, Title);
    // Qt's own dialog, because a platform dialog may refuse a typed name of a
    // file that does not exist; the window reports that case itself.
    Dialog.setOption(QFileDialog::DontUseNativeDialog);
    Dialog.setAcceptMode(QFileDialog::AcceptOpen);
    Dialog.setFileMode(QFileDialog::AnyFile);
    Dialog.setNameFilter(Filter);
    if (QFileInfo(PreviousPath).isDir())
        Dialog.setDirectory(PreviousPath);
    else if (!PreviousPath.isEmpty())
        Dialog.selectFile(PreviousPath);
    if (Dialog.exec() != QDialog::Accepted)
        return QString();
    const QStringList Files = Dialog.selectedFiles();
    return Files.isEmpty() ? QString() : Files.first();
}

QString TQtDesktopSeam::BrowseForFolder(QWidget *Owner, const QString &Title,
                                        const QString &StartFolder)
{
    return QFileDialog::getExistingDirectory(Owner, Title, StartFolder);
}

QStringList TQtDesktopSeam::GetOpenFileNames(QWidget *Owner, const QString &Title,
                                             const QString &StartFolder)
{
    return QFileDialog::getOpenFileNames(Owner, Title, StartFolder);
}

QString TQtDesktopSeam::GetSaveFileName(QWidget *Owner, const QString &Title, const QString &Filter,
                                        const QString &StartPath)
{
    return QFileDialog::getSaveFileName(Owner, Title, StartPath, Filter);
}

TSaveChoice TQtDesktopSeam::AskToSave(QWidget *Owner, const QString &Text)
{
    QMessageBox Box(QMessageBox::Warning, TwzApplication::Title(), Text, QMessageBox::NoButton,
                    Owner);
    Box.setObjectName(QStringLiteral("dlgSaveChanges"));
    // The texts of this program's language, whatever Qt's own catalogue has.
    QPushButton *Save = Box.addButton(QCoreApplication::translate("TQtDesktopSeam", "Save"),
                                      QMessageBox::AcceptRole);
    QPushButton *Discard = Box.addButton(
        QCoreApplication::translate("TQtDesktopSeam", "Don't Save"), QMessageBox::DestructiveRole);
    QPushButton *Cancel = Box.addButton(QCoreApplication::translate("TQtDesktopSeam", "Cancel"),
                                        QMessageBox::RejectRole);
    Box.setDefaultButton(Save);
    Box.setEscapeButton(Cancel);
    Box.exec();
    if (Box.clickedButton() == Save)
        return TSaveChoice::Save;
    if (Box.clickedButton() == Discard)
        return TSaveChoice::Discard;
    return TSaveChoice::Cancel;
}

bool TQtDesktopSeam::Confirm(QWidget *Owner, const QString &Text, const QStringList &Lines,
                             const QString &Accept)
{
    QMessageBox Box(QMessageBox::Question, TwzApplication::Title(), Text, QMessageBox::NoButton,
                    Owner);
    Box.setObjectName(QStringLiteral("dlgConfirm"));
    QPushButton *Yes = Box.addButton(Accept, QMessageBox::AcceptRole);
    QPushButton *No = Box.addButton(QCoreApplication::translate("TQtDesktopSeam", "Cancel"),
                                    QMessageBox::RejectRole);
    Box.setDefaultButton(No);
    Box.setEscapeButton(No);
    if (!Lines.isEmpty()) {
        // The list is what is asked about: shown open, one line each.
        Box.setDetailedText(Lines.join(QLatin1Char('\n')));
        for (QAbstractButton *Button : Box.buttons()) {
            if (Box.buttonRole(Button) == QMessageBox::ActionRole)
                Button->click();
        }
    }
    Box.exec();
    return Box.clickedButton() == Yes;
}

static void ShowBox(QWidget *Owner, QMessageBox::Icon Icon, const QString &Text)
{
    QMessageBox Box(Icon, TwzApplication::Title(), Text, QMessageBox::Ok, Owner);
    Box.setEscapeButton(QMessageBox::Ok);
    Box.exec();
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
    QMessageBox Message(Box.Plain ? QMessageBox::NoIcon : QMessageBox::Warning,
                        TwzApplication::Title(), Box.Text, QMessageBox::Ok, Owner);
    Message.setObjectName(QStringLiteral("dlgFailure"));
    Message.setInformativeText(Box.Detail);
    QPushButton *Collect = nullptr;
    QPushButton *Stop = nullptr;
    if (Box.Choices) {
        Collect = Message.addButton(
            QCoreApplication::translate("TQtDesktopSeam", "Do Not Show Further Errors"),
            QMessageBox::ActionRole);
        Collect->setObjectName(QStringLiteral("btnCollectRest"));
        Stop = Message.addButton(QCoreApplication::translate("TQtDesktopSeam", "Stop"),
                                 QMessageBox::RejectRole);
        Stop->setObjectName(QStringLiteral("btnStop"));
    }
    // Pressing on as before goes on as before: one box per failure.
    Message.setDefaultButton(QMessageBox::Ok);
    Message.setEscapeButton(QMessageBox::Ok);
    Message.exec();
    if (Collect && Message.clickedButton() == Collect)
        return TFailureChoice::CollectRest;
    if (Stop && Message.clickedButton() == Stop)
        return TFailureChoice::Stop;
    return TFailureChoice::Ok;
}

void TQtDesktopSeam::ShowFailureSummary(QWidget *Owner, const QString &Text,
                                        const QStringList &Lines)
{
    QMessageBox Message(QMessageBox::Warning, TwzApplication::Title(), Text, QMessageBox::Ok,
                        Owner);
    Message.setObjectName(QStringLiteral("dlgFailureSummary"));
    Message.setDetailedText(Lines.join(QLatin1Char('\n')));
    Message.setEscapeButton(QMessageBox::Ok);
    // The list is what the box is for: shown open rather than behind a
    // click, one line per entry, wide enough to read.
    for (QAbstractButton *Button : Message.buttons()) {
        if (Message.buttonRole(Button) == QMessageBox::ActionRole)
            Button->click();
    }
    if (auto *List = Message.findChild<QTextEdit *>()) {
        List->setLineWrapMode(QTextEdit::NoWrap);
        List->setMinimumSize(List->fontMetrics().averageCharWidth() * 80,
                             List->fontMetrics().height() * 12);
    }
    Message.exec();
}

void TQtDesktopSeam::ShellOpenFile(const QString &FileName,
                                   const std::function<void(const QString &Reason)> &Failed)
{
    // xdg-open itself rather than QDesktopServices, which starts it detached
    // and so never learns that the desktop has nothing to open the file with.
    TShellOpener *Opener = TShellOpener::Start(FileName);
    QObject::connect(Opener, &TShellOpener::Failed, Opener,
                     [Failed](const QString &Reason) { Failed(Reason); });
}

int TQtDesktopSeam::ExecModal(QDialog &Dialog)
{
    return Dialog.exec();
}

std::unique_ptr<TProgressReporter> TQtDesktopSeam::CreateProgress(QWidget *Owner, qint64 ItemCount)
{
    return std::make_unique<TQtProgressReporter>(Owner, ItemCount);
}
