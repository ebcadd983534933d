#include "tshellopener.h"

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
    auto *Opener = new TShellOpener(Program);
    QProcess *Process = Opener->FProcess;
    // Nothing to read: an application that xdg-open keeps running may write
    // on and on, and must not block on a pipe nobody empties.
    Process->setStandardInputFile(QProcess::nullDevice());
    Process->setStandardOutputFile(QProcess::nullDevice());
    Process->setStandardErrorFile(QProcess::nullDevice());
    // Queued: a start that fails at once is told after the caller has
    // connected to Failed.
    connect(
        Process, &QProcess::finished, Opener,
        [Opener](int ExitCode, QProcess::ExitStatus Status) {
            Opener->Finished(ExitCode, Status == QProcess::CrashExit);
        },
        Qt::QueuedConnection);
    connect(
        Process, &QProcess::errorOccurred, Opener,
        [Opener](QProcess::ProcessError Error) {
            if (Error == QProcess::FailedToStart)
                Opener->Errored();
        },
        Qt::QueuedConnection);
    QTimer::singleShot(Watch, Opener, [Opener] { Opener->FWatching = false; });
    Process->start(Program, {FileName});
    return Opener;
}

QString TShellOpener::ExitReason(const QString &Program, int ExitCode)
{
    // xdg-open's documented exit codes.
    QString Why;
    switch (ExitCode) {
    case 1:
        Why = QStringLiteral("%1 の使い方が誤っています").arg(Program);
        break;
    case 2:
        Why = QStringLiteral("ファイルがありません");
        break;
    case 3:
        Why = QStringLiteral("この種類のファイルを開くアプリケーションがありません");
        break;
    case 4:
        Why = QStringLiteral("アプリケーションを起動できませんでした");
        break;
    default:
        Why = QStringLiteral("%1 が失敗しました").arg(Program);
        break;
    }
    return QStringLiteral("%1 (%2 の終了コード %3)").arg(Why, Program).arg(ExitCode);
}

void TShellOpener::Finished(int ExitCode, bool Crashed)
{
    if (FWatching && Crashed)
        emit Failed(QStringLiteral("%1 が異常終了しました").arg(FProgram));
    else if (FWatching && ExitCode != 0)
        emit Failed(ExitReason(FProgram, ExitCode));
    deleteLater();
}

void TShellOpener::Errored()
{
    emit Failed(QStringLiteral("%1 を実行できません (%2)").arg(FProgram, FProcess->errorString()));
    deleteLater();
}
