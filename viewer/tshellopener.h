#pragma once

#include <QObject>
#include <QString>

class QProcess;

// One request to the desktop to open a file with its application, run as
// xdg-open does it, without waiting: Failed is emitted later, on this
// thread, when the desktop says it cannot (no application for the type, no
// xdg-open at all). xdg-open may itself run the application until it is
// closed; after WatchMilliseconds it is taken to have started and its end is
// no longer reported. The request deletes itself when xdg-open ends, and is
// never killed: the window closing leaves the application running.
class TShellOpener : public QObject
{
    Q_OBJECT

public:
    static constexpr int WatchMilliseconds = 10000;

    // Starts Program (xdg-open unless a test gives another) on FileName,
    // watching it for Watch milliseconds.
    static TShellOpener *Start(const QString &FileName,
                               const QString &Program = QStringLiteral("xdg-open"),
                               int Watch = WatchMilliseconds);

    // The reason for xdg-open's exit code, as the user is told it.
    static QString ExitReason(const QString &Program, int ExitCode);

signals:
    void Failed(const QString &Reason);

private:
    explicit TShellOpener(const QString &Program);
    void Finished(int ExitCode, bool Crashed);
    void Errored();

    QProcess *FProcess = nullptr;
    QString FProgram;
    bool FWatching = true;
};
