#include "tshellopener.h"

#include <QCoreApplication>
#include <QProcess>
#include <QTimer>

TShellOpener::TShellOpener(const QString &Program) : FProgram(Program)
{
    FProcess = new QProcess(this);
}

TShellOpener *TShellOpener::Start(const QString &FileName, const QString &Program, int Watch)
{
    // No parent: neither the window nor the program's end takes it, and
    // with it the application it may be running, down.
    auto *opener = new TShellOpener(Program);
    QProcess *process = opener->FProcess;
    // Nothing to read: an application that xdg-open keeps running may write
    // on and on, and must not block on a pipe nobody empties.
    process->setStandardInputFile(QProcess::nullDevice());
    process->setStandardOutputFile(QProcess::nullDevice());
    process->setStandardErrorFile(QProcess::nullDevice());
    // Queued: a start that fails at once is told after the caller has
    // connected to Failed.
    connect(
        process, &QProcess::finished, opener,
        [opener](int ExitCode, QProcess::ExitStatus Status) {
            opener->Finished(ExitCode, Status == QProcess::CrashExit);
        },
        Qt::QueuedConnection);
    connect(
        process, &QProcess::errorOccurred, opener,
        [opener](QProcess::ProcessError Error) {
            if (Error == QProcess::FailedToStart)
                opener->Errored();
        },
        Qt::QueuedConnection);
    QTimer::singleShot(Watch, opener, [opener] { opener->FWatching = false; });
    process->start(Program, {FileName});
    return opener;
}

QString TShellOpener::ExitReason(const QString &Program, int ExitCode)
{
    // xdg-open's documented exit codes.
    QString why;
    switch (ExitCode) {
    case 1:
        why = QCoreApplication::translate("TShellOpener", "%1 was used wrongly").arg(Program);
        break;
    case 2:
        why = QCoreApplication::translate("TShellOpener", "the file is missing");
        break;
    case 3:
        why = QCoreApplication::translate("TShellOpener", "no application opens this kind of file");
        break;
    case 4:
        why = QCoreApplication::translate("TShellOpener", "the application could not be started");
        break;
    default:
        why = QCoreApplication::translate("TShellOpener", "%1 failed").arg(Program);
        break;
    }
    return QCoreApplication::translate("TShellOpener", "%1 (exit code %3 of %2)")
        .arg(why, Program)
        .arg(ExitCode);
}

void TShellOpener::Finished(int ExitCode, bool Crashed)
{
    if (FWatching && Crashed)
        emit Failed(QCoreApplication::translate("TShellOpener", "%1 crashed").arg(FProgram));
    else if (FWatching && ExitCode != 0)
        emit Failed(ExitReason(FProgram, ExitCode));
    deleteLater();
}

void TShellOpener::Errored()
{
    emit Failed(QCoreApplication::translate("TShellOpener", "Cannot run %1 (%2)")
                    .arg(FProgram, FProcess->errorString()));
    deleteLater();
}
