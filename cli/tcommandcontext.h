#pragma once

#include "twzcmb.h"

#include <QByteArrayView>
#include <QString>
#include <QStringList>

#include <functional>

class QCommandLineParser;
class TEntrySelection;
struct TCommand;

// What every command shares: its parsed command line, the messages in one
// style, and the one way an index is loaded and its failure reported. Data
// goes to stdout, messages to stderr.
class TCommandContext
{
public:
    // Exit statuses, as tar and unzip use them.
    enum TExitCode { Success = 0, SomeFailed = 1, Trouble = 2 };

    TCommandContext(const TCommand &Command, const QCommandLineParser &Parser);

    const QCommandLineParser &Parser() const { return FParser; }
    QString CommandName() const;

    // Prints Text and a line end on stderr. Control characters are escaped,
    // so that a name from an archive cannot drive the terminal.
    static void Say(const QString &Text);
    // Prints "cmbtool: Text" on stderr, escaped as Say() does.
    static void Complain(const QString &Text);
    // Complains, points at the help of Command (the general one when it is
    // empty) and returns Trouble.
    static int UsageError(const QString &Command, const QString &Text);
    int UsageError(const QString &Text) const { return UsageError(CommandName(), Text); }
    // Writes Text to stdout; SomeFailed, with the reason on stderr, when it
    // cannot be written (closed, disk full).
    static int PrintOut(QByteArrayView Text);
    // An encoding's name on the command line: auto, cp932 (or another name
    // of Shift-JIS), utf-8. False for anything else.
    static bool ParseEncoding(const QString &Text, TwzEncoding &Encoding);

    // --encoding for the commands that read an index.
    static void AddEncodingOption(QCommandLineParser &Parser);
    // -C/--directory DIR for the commands that pack files named below DIR.
    static void AddInputFolderOption(QCommandLineParser &Parser);

    // -T/--files-from, and --null for the commands that have no --null of
    // their own.
    static void AddFilesFromOptions(QCommandLineParser &Parser, bool WithNull);
    // The names or patterns asked for: the arguments after INDEX, then the
    // lines (with --null: the NUL-ended names) of the -T files. Given tells
    // whether any were asked for, so that an empty -T file takes nothing
    // rather than everything. False after the reason has been printed.
    bool ReadNames(QStringList &Names, bool &Given) const;

    // The index: the first positional argument.
    QString IndexName() const { return FIndexName; }
    // The --encoding option; false after a usage error.
    bool ReadEncoding(TwzEncoding &Encoding) const;
    // Runs Load, which reads the index (a missing one is an error like any
    // other); false after the reason has been printed. Every command reads
    // its index through here.
    bool Load(const std::function<void()> &Load) const;
    // Loads the index into Archive(); false after the reason has been printed.
    bool LoadArchive();
    TwzCMB &Archive() { return FArchive; }

    // Reports each pattern that matched no entry; returns their number.
    static qint64 ReportUnmatched(const TEntrySelection &Selection);

private:
    const TCommand &FCommand;
    const QCommandLineParser &FParser;
    QString FIndexName;
    TwzCMB FArchive;
};
