#pragma once

// Runs cmbtool as a separate program, for the command-line tests.

#include <QByteArray>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QMap>
#include <QProcess>
#include <QString>
#include <QStringList>

#include <unistd.h>

struct TCmbToolRun
{
    int Code = -1; // -1: did not end normally in time
    QByteArray Out;
    QByteArray Err;
};

// Runs cmbtool with Arguments in WorkingDirectory; its standard output goes
// to StdoutFile when one is given. The standard descriptors in Closed are
// closed, as `>&-` closes them. Input, when not null, is its standard input.
inline TCmbToolRun RunCmbTool(const QStringList &Arguments, const QString &WorkingDirectory,
                              const QString &StdoutFile = QString(), const QList<int> &Closed = {},
                              const QByteArray &Input = QByteArray())
{
    QProcess process;
    process.setWorkingDirectory(WorkingDirectory);
    if (!StdoutFile.isEmpty())
        process.setStandardOutputFile(StdoutFile);
    if (!Closed.isEmpty()) {
        process.setChildProcessModifier([Closed] {
            for (const int handle : Closed)
                ::close(handle);
        });
    }
    process.start(QStringLiteral(CMBTOOL_PATH), Arguments);
    if (!Input.isNull()) {
        process.write(Input);
        process.closeWriteChannel();
    }
    TCmbToolRun run;
    if (!process.waitForFinished(120000) || process.exitStatus() != QProcess::NormalExit)
        return run;
    run.Code = process.exitCode();
    run.Out = process.readAllStandardOutput();
    run.Err = process.readAllStandardError();
    return run;
}

// Relative path -> content of every file below Folder.
inline QMap<QString, QByteArray> FileContents(const QString &Folder)
{
    QMap<QString, QByteArray> files;
    QDirIterator it(Folder, QDir::Files | QDir::Hidden | QDir::System,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        QFile file(path);
        files.insert(QDir(Folder).relativeFilePath(path),
                     file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray());
    }
    return files;
}
