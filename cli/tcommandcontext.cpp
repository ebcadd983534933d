/*
 * Gives every running command the same services: messages on stderr through Say and Complain,
 * usage errors with a pointer to the help, checked writes to stdout, and option helpers that
 * commands call while building their parser. It also reads the names, the encoding and the index
 * from the parsed command line. Load is the one place where the core's exceptions become a printed
 * message and a false return; LoadArchive runs the --encoding check first and then loads through
 * it. The context holds references to its command row and parser, so both must outlive it.
 */
#include "tcommandcontext.h"

#include "tcommand.h"
#include "tentryselection.h"
#include "tsafetext.h"
#include "tstdoutwriter.h"
#include "twzentrytexts.h"
#include "twzerrors.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QFile>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <unistd.h>

// value(0) gives an empty index name when there is no positional argument.
TCommandContext::TCommandContext(const TCommand &Command, const QCommandLineParser &Parser)
    : FCommand(Command), FParser(Parser), FIndexName(Parser.positionalArguments().value(0))
{
}

QString TCommandContext::CommandName() const
{
    return QString::fromLatin1(FCommand.Name);
}

void TCommandContext::Say(const QString &Text)
{
    QByteArray line = TSafeText::Escaped(Text);
    // The line end is added after escaping, so it reaches stderr as a real line end.
    line += '\n';
    std::fwrite(line.constData(), 1, static_cast<size_t>(line.size()), stderr);
}

void TCommandContext::Complain(const QString &Text)
{
    Say(QStringLiteral("cmbtool: ") + Text);
}

int TCommandContext::UsageError(const QString &Command, const QString &Text)
{
    Complain(Text);
    // The hint is written with fputs and is not escaped the way Complain escapes text; the only
    // part that varies is the command name.
    const QByteArray hint =
        (Command.isEmpty()
             ? QCoreApplication::translate("cmbtool", "Try 'cmbtool --help' for more information.")
             : QCoreApplication::translate("cmbtool",
                                           "Try 'cmbtool %1 --help' for more information.")
                   .arg(Command))
            .toUtf8() +
        '\n';
    std::fputs(hint.constData(), stderr);
    return Trouble;
}

int TCommandContext::PrintOut(QByteArrayView Text)
{
    TStdoutWriter out;
    out.Append(Text);
    // A failed write gives SomeFailed (1), not Trouble, which matches the exit statuses the
    // general help lists for standard output.
    if (!out.Flush()) {
        Complain(
            QCoreApplication::translate("cmbtool", "standard output: %1").arg(out.errorString()));
        return SomeFailed;
    }
    return Success;
}

bool TCommandContext::ParseEncoding(const QString &Text, TwzEncoding &Encoding)
{
    // Matching ignores case, so "UTF8" and "Sjis" are accepted. On false, Encoding is left as it
    // was.
    const QString name = Text.toLower();
    if (name == QLatin1String("auto"))
        Encoding = TwzEncoding::Auto;
    else if (name == QLatin1String("cp932") || name == QLatin1String("shift-jis") ||
             name == QLatin1String("shift_jis") || name == QLatin1String("sjis") ||
             name == QLatin1String("windows-31j"))
        Encoding = TwzEncoding::Cp932;
    else if (name == QLatin1String("utf-8") || name == QLatin1String("utf8"))
        Encoding = TwzEncoding::Utf8;
    else
        return false;
    return true;
}

void TCommandContext::AddEncodingOption(QCommandLineParser &Parser)
{
    Parser.addOption(QCommandLineOption(
        QStringLiteral("encoding"),
        QCoreApplication::translate("cmbtool",
                                    "How the index is decoded: auto (default), cp932 or utf-8."),
        QStringLiteral("E"), QStringLiteral("auto")));
}

void TCommandContext::AddInputFolderOption(QCommandLineParser &Parser)
{
    Parser.addOption(QCommandLineOption(
        {QStringLiteral("C"), QStringLiteral("directory")},
        QCoreApplication::translate(
            "cmbtool", "Takes the files from DIR (default: the current folder); entry names are "
                       "their paths below it."),
        QStringLiteral("DIR"), QStringLiteral(".")));
}

void TCommandContext::AddFilesFromOptions(QCommandLineParser &Parser, bool WithNull)
{
    Parser.addOption(QCommandLineOption(
        {QStringLiteral("T"), QStringLiteral("files-from")},
        QCoreApplication::translate(
            "cmbtool", "Takes the names or patterns in FILE, one a line ('-': standard input; "
                       "may be given more than once)."),
        QStringLiteral("FILE")));
    // --null is added only on request, since a command with a --null of its own would otherwise
    // get two options of that name.
    if (WithNull)
        Parser.addOption(QCommandLineOption(
            QStringLiteral("null"),
            QCoreApplication::translate(
                "cmbtool", "With -T: the names are each ended by NUL, not by a line end.")));
}

bool TCommandContext::ReadNames(QStringList &Names, bool &Given) const
{
    // Names keeps the order of the command line: the arguments after INDEX first, then each -T
    // file in the order given.
    Names = FParser.positionalArguments().mid(1);
    const QStringList files = FParser.values(QStringLiteral("files-from"));
    // Given depends on what was named on the command line, not on what was read, so "-T" with an
    // empty file still counts as asked for.
    Given = !Names.isEmpty() || !files.isEmpty();
    const char separator = FParser.isSet(QStringLiteral("null")) ? '\0' : '\n';
    for (const QString &fileName : files) {
        QFile file;
        const bool standardInput = fileName == QLatin1String("-");
        // "-" reads standard input through its file descriptor instead of opening a file of that
        // name.
        const bool opened = standardInput
                                ? file.open(STDIN_FILENO, QIODevice::ReadOnly)
                                : (file.setFileName(fileName), file.open(QIODevice::ReadOnly));
        const QByteArray text = opened ? file.readAll() : QByteArray();
        // A read error after a successful open is caught here too, because readAll() leaves it in
        // file.error().
        if (!opened || file.error() != QFileDevice::NoError) {
            Complain(QStringLiteral("%1: %2").arg(
                standardInput ? QCoreApplication::translate("cmbtool", "standard input") : fileName,
                file.errorString()));
            // Stops at the first file that cannot be read; Names then holds what was gathered so
            // far, and the caller should not use it.
            return false;
        }
        // Splitting leaves a CR at the end of a CRLF line, which is cut off. Empty pieces are
        // dropped, including blank lines and the piece after the final separator. For example,
        // "a\r\nb\n" gives "a" and "b".
        for (QByteArray &name : text.split(separator)) {
            if (separator == '\n' && name.endsWith('\r'))
                name.chop(1);
            if (!name.isEmpty())
                Names.append(QString::fromUtf8(name));
        }
    }
    return true;
}

bool TCommandContext::ReadEncoding(TwzEncoding &Encoding) const
{
    // The option defaults to "auto", so a command that added it gets Auto when it is not given.
    const QString value = FParser.value(QStringLiteral("encoding"));
    if (ParseEncoding(value, Encoding))
        return true;
    // Through the member overload, so the hint names this command's help.
    UsageError(
        QCoreApplication::translate("cmbtool", "unknown encoding '%1' (auto, cp932 or utf-8)")
            .arg(value));
    return false;
}

bool TCommandContext::Load(const std::function<void()> &Load) const
{
    // The core's message, with the system's reason where there is one.
    auto openFailed = [](const TwzFileOpenError &Error) {
        Complain(Error.Reason().isEmpty()
                     ? Error.Message()
                     : QStringLiteral("%1 (%2)").arg(Error.Message(), Error.Reason()));
    };
    // The catch clauses are tried in order, so the specific errors are handled before TwzError
    // with their own messages. An exception of any other type is not caught here.
    try {
        Load();
    } catch (const TwzFileOpenError &e) {
        openFailed(e);
        return false;
    } catch (const TwzNotAnIndexError &) {
        // As tar says of a file that is not a tar archive.
        Complain(QStringLiteral("%1: %2").arg(
            FIndexName, QCoreApplication::translate("cmbtool", "not a cmb index")));
        return false;
    } catch (const TwzOutOfMemoryError &) {
        Complain(QStringLiteral("%1: %2").arg(
            FIndexName, QCoreApplication::translate("cmbtool", "out of memory")));
        return false;
    } catch (const TwzError &e) {
        Complain(QStringLiteral("%1: %2").arg(FIndexName, e.Message()));
        return false;
    }
    return true;
}

bool TCommandContext::LoadArchive()
{
    TwzEncoding encoding;
    // Short-circuits: when the encoding is bad, no file is opened.
    return ReadEncoding(encoding) && Load([&] {
               FArchive.OpenIndex(FIndexName, encoding);
               // A file that opens but is no index is thrown as TwzNotAnIndexError, so it gets the
               // same "not a cmb index" message as when OpenIndex throws it.
               if (!FArchive.IsIndex())
                   throw TwzNotAnIndexError(FIndexName);
           });
}

qint64 TCommandContext::ReportUnmatched(const TEntrySelection &Selection)
{
    const QStringList unmatched = Selection.Unmatched();
    for (const QString &pattern : unmatched)
        Complain(
            QStringLiteral("%1: %2").arg(pattern, TwzEntryTexts::What(TwzEntryStatus::NotFound)));
    // The count lets the caller decide whether unmatched patterns make the run a partial failure.
    return unmatched.size();
}
