#pragma once

#include <QString>
#include <QStringList>

struct TCommand;

// The command-line tool: finds the command, parses its options and runs it
// (see tcommandtable.cpp for the commands).
class TCmbTool
{
public:
    int Run(const QStringList &Arguments);

private:
    int RunCommand(const TCommand &Command, const QStringList &Arguments);
    static QByteArray GeneralHelp();
};
