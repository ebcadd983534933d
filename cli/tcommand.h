#pragma once

#include <QList>

class QCommandLineParser;
class TCommandContext;

// One command of cmbtool. Each lives in its own file (tlistcommand.cpp ...)
// and is listed once in tcommandtable.cpp: help, dispatch and argument
// counts come from this row.
struct TCommand
{
    const char *Name;
    const char *Synopsis;  // options and arguments, for `cmbtool --help`
    const char *Summary;   // what it does, for both helps
    const char *Arguments; // the positional arguments, as the usage line shows them
    int MinArguments;
    int MaxArguments; // -1: no limit
    void (*AddOptions)(QCommandLineParser &Parser);
    int (*Run)(TCommandContext &Context); // the exit status
};

// Every command, in the order the help lists them.
const QList<const TCommand *> &Commands();
const TCommand *FindCommand(const QString &Name);
