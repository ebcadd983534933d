#pragma once

#include "twzcmb.h"
#include "twzextraction.h"

#include <QByteArrayView>
#include <QString>
#include <QStringList>

#include <functional>

class QCommandLineParser;
class TEntrySelection;

// The command-line tool: parses a command and its options and runs it on
// the archive core. Data goes to stdout, messages to stderr.
class TCmbTool
{
public:
    // Exit statuses, as tar and unzip use them.
    enum TExitCode { Success = 0, SomeFailed = 1, Trouble = 2 };

    int Run(const QStringList &Arguments);

    // Prints Text and a line end on stderr. Control characters are escaped,
    // so that a name from an archive cannot drive the terminal.
    static void Say(const QString &Text);
    // Prints "cmbtool: Text" on stderr, escaped as Say() does.
    static void Complain(const QString &Text);
    // An encoding's name on the command line: auto, cp932 (or another name
    // of Shift-JIS), utf-8. False for anything else.
    static bool ParseEncoding(const QString &Text, TwzEncoding &Encoding);

private:
    int List(const QCommandLineParser &Parser);
    int Extract(const QCommandLineParser &Parser);
    int Cat(const QCommandLineParser &Parser);
    int Verify(const QCommandLineParser &Parser);

    int UsageError(const QString &Text);
    // Writes Text to stdout; SomeFailed, with the reason on stderr, when it
    // cannot be written (closed, disk full).
    static int PrintOut(QByteArrayView Text);
    // Reports each pattern that matched no entry; returns their number.
    static qint64 ReportUnmatched(const TEntrySelection &Selection);
    // The encoding and the index name; false after a usage error.
    bool ReadOptions(const QCommandLineParser &Parser, TwzEncoding &Encoding);
    // Runs Load, which reads the index and returns false for a missing one;
    // false after the reason has been printed.
    bool LoadWith(const std::function<void()> &Load);
    // Loads the index named by the first positional argument.
    bool LoadArchive(const QCommandLineParser &Parser);
    static QString DescribeFailure(const TwzExtraction::TwzResult &Result);

    QString FCommand;
    QString FIndexName;
    TwzCMB FArchive;
};
