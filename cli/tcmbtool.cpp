/*
 * Routes a cmbtool command line. Run deals with help, version and unknown words itself, and hands
 * a known command to RunCommand. RunCommand builds a QCommandLineParser from the command's row,
 * parses the arguments without the command word, checks how many positional arguments there are
 * and runs the command with a TCommandContext. Every failure goes through
 * TCommandContext::UsageError, which prints the message and a pointer to the help and returns
 * Trouble. The helpers in the anonymous namespace build the "did you mean" suggestions from the
 * command names, or from the option names read back out of the parser's own help text.
 */
#include "tcmbtool.h"

#include "tclosematch.h"
#include "tcommand.h"
#include "tcommandcontext.h"

#include <QCommandLineParser>
#include <QCoreApplication>

namespace {

// Indents every line of Text by Indent spaces.
QString Indented(QString Text, int Indent)
{
    // The first line gets the margin as a prefix and every later line gets it after its line end,
    // so Indented("a\nb", 2) gives "  a\n  b"; Text is a copy, so replace() leaves the caller's
    // string alone.
    const QString margin(Indent, QLatin1Char(' '));
    return margin + Text.replace(QLatin1Char('\n'), QLatin1Char('\n') + margin);
}

QStringList CommandNames()
{
    // "help" has no row in Commands() because Run handles it, but it is added here so that a
    // misspelt "hepl" can still be suggested.
    QStringList names{QStringLiteral("help")};
    for (const TCommand *command : Commands())
        names.append(QString::fromLatin1(command->Name));
    return names;
}

// " (did you mean 'X'?)" when a candidate is close to Word, else nothing.
QString Suggestion(const QString &Word, const QStringList &Candidates)
{
    const QString closest = TCloseMatch::Closest(Word, Candidates);
    // When Closest returns an empty string there is no suggestion, and the message ends right
    // after the quoted word.
    return closest.isEmpty()
               ? QString()
               : QCoreApplication::translate("cmbtool", " (did you mean '%1'?)").arg(closest);
}

// The options a parser knows, as they are written ("-l", "--long"); read
// from its help, the only place the parser lists them. WithValue, when
// given, receives those that take a value ("-C <DIR>").
QStringList OptionNames(const QCommandLineParser &Parser, QStringList *WithValue = nullptr)
{
    QStringList names;
    const QStringList lines = Parser.helpText().split(QLatin1Char('\n'));
    for (const QString &line : lines) {
        // In the help text only option rows begin with two spaces and a dash, so the usage line,
        // the description and the rows of positional arguments are passed over.
        if (!line.startsWith(QLatin1String("  -")))
            continue;
        // The option column ends at the first double space, where the description starts: "  -C,
        // --directory <DIR>  Takes the files..." gives "-C, --directory <DIR>".
        const QString column = line.trimmed().section(QStringLiteral("  "), 0, 0);
        // A '<' means the row shows a value name, so every spelling in that row takes a value.
        const bool takesValue = column.contains(QLatin1Char('<'));
        for (QString name : column.split(QStringLiteral(", "))) {
            // Cuts the value name off each spelling, whether it follows a space ("-C <DIR>") or an
            // '=' ("--encoding=<E>"), which leaves "-C" and "--directory".
            name = name.section(QLatin1Char(' '), 0, 0).section(QLatin1Char('='), 0, 0);
            if (!name.startsWith(QLatin1Char('-')))
                continue;
            names.append(name);
            if (takesValue && WithValue)
                WithValue->append(name);
        }
    }
    return names;
}

// The parser's complaint in the style of the others: "unknown option
// '--jsn' (did you mean '--json'?)", "option '-C' needs a value".
QString ParseError(const QCommandLineParser &Parser)
{
    // The parser gives unknown names without their dashes, and only the first one is reported.
    const QStringList unknown = Parser.unknownOptionNames();
    if (!unknown.isEmpty()) {
        const QString &name = unknown.constFirst();
        // A one-letter name gets one dash and a longer name gets two, so "jsn" is compared as
        // "--jsn" against spellings such as "--json".
        const QString written =
            (name.size() == 1 ? QStringLiteral("-") : QStringLiteral("--")) + name;
        return QCoreApplication::translate("cmbtool", "unknown option '%1'%2")
            .arg(written, Suggestion(written, OptionNames(Parser)));
    }
    // Qt's texts, "Missing value after '-C'." and "Unexpected value after
    // '--long'.", come in the user's language; the option they name tells
    // which one it is.
    const QString text = Parser.errorText();
    // Takes the text between the first pair of single quotes, for example "-C" from "Missing value
    // after '-C'."; the result is empty when the text quotes nothing.
    const QString option = text.section(QLatin1Char('\''), 1, 1);
    QStringList withValue;
    // When the quoted name is a known option, whether that option takes a value picks the message:
    // a missing value for one that takes it, an unexpected value for one that does not.
    if (OptionNames(Parser, &withValue).contains(option))
        return withValue.contains(option)
                   ? QCoreApplication::translate("cmbtool", "option '%1' needs a value").arg(option)
                   : QCoreApplication::translate("cmbtool", "option '%1' takes no value")
                         .arg(option);
    // Any other error is passed on with its last full stop cut and its first letter lowered, so it
    // reads like the tool's own messages after "cmbtool: ". An empty text stays empty.
    QString plain = text;
    if (plain.endsWith(QLatin1Char('.')))
        plain.chop(1);
    return plain.isEmpty() ? plain : plain.left(1).toLower() + plain.mid(1);
}

} // namespace

QByteArray TCmbTool::GeneralHelp()
{
    QString text = QCoreApplication::translate(
        "cmbtool", "Usage: cmbtool COMMAND [OPTIONS] INDEX [NAME...]\n"
                   "\n"
                   "Lists, extracts, checks, creates and changes .cmb archives: "
                   "an index\nfile (.cmb) and the data file it names.\n"
                   "\n"
                   "Commands:\n");
    // The name is padded to 8 columns. The continuation lines of the synopsis and every summary
    // line are indented by 10, the two leading spaces plus the name column. So the second synopsis
    // line of create, "INDEX [PATH...]", lines up under its first.
    for (const TCommand *command : Commands()) {
        text += QStringLiteral("  %1%2\n%3\n")
                    .arg(QString::fromLatin1(command->Name).leftJustified(8),
                         QString::fromUtf8(command->Synopsis)
                             .replace(QLatin1Char('\n'), QStringLiteral("\n          ")),
                         Indented(QCoreApplication::translate("cmbtool", command->Summary), 10));
    }
    // help is listed after the rows because it has no row of its own.
    text += QCoreApplication::translate(
        "cmbtool",
        "  help    [COMMAND]\n"
        "          Shows this help, or the help of COMMAND.\n"
        "\n"
        "Options:\n"
        "  -h, --help       Shows this help; `cmbtool COMMAND --help` shows a command's.\n"
        "  -v, --version    Shows the version.\n"
        "  --encoding=E     How the index is decoded: auto (default: UTF-8 when the\n"
        "                   whole index is valid UTF-8, otherwise CP932), cp932, utf-8.\n"
        "                   create: how it is written, cp932 (default) or utf-8.\n"
        "                   update, delete, rename, compact: write it back as read.\n"
        "  --drop-unreadable  update, delete, rename, compact: a fresh data file\n"
        "                   leaves out entries that reach past the old one's end.\n"
        "\n"
        "Exit status: 0 when everything asked for succeeded, 1 when some entries\n"
        "failed (or verify found problems, or create or update skipped inputs, or\n"
        "delete found no entry for a pattern, or standard output could not be\n"
        "written), 2 for a usage error, an index that cannot be read or an archive\n"
        "create, update, delete, rename or compact refused (then nothing changed).\n");
    return text.toUtf8();
}

int TCmbTool::Run(const QStringList &Arguments)
{
    // value(1) gives an empty string when there is no command word, so reading it before the size
    // check does no harm.
    const QString first = Arguments.value(1);
    if (Arguments.size() < 2)
        return TCommandContext::UsageError(
            QString(), QCoreApplication::translate("cmbtool", "no command given"));
    // With "-h" or "--help" after "help", the branch below is skipped, and "cmbtool help --help"
    // falls through to the general help.
    const bool askedForHelp = Arguments.size() > 2 && (Arguments[2] == QLatin1String("-h") ||
                                                       Arguments[2] == QLatin1String("--help"));
    if (first == QLatin1String("help") && Arguments.size() > 2 && !askedForHelp) {
        // `cmbtool help COMMAND` is `cmbtool COMMAND --help`.
        if (Arguments.size() > 3)
            return TCommandContext::UsageError(
                QString(), QCoreApplication::translate("cmbtool", "too many arguments"));
        if (!FindCommand(Arguments[2]))
            return TCommandContext::UsageError(
                QString(), QCoreApplication::translate("cmbtool", "unknown command '%1'%2")
                               .arg(Arguments[2], Suggestion(Arguments[2], CommandNames())));
        // Runs again with the three words "cmbtool COMMAND --help", so the command's own help is
        // printed by RunCommand. This recursion goes only one level deep, because the new first
        // word is a known command. For example, "cmbtool help extract" becomes "cmbtool extract
        // --help".
        return Run({Arguments[0], Arguments[2], QStringLiteral("--help")});
    }
    // Bare "help", "-h" and "--help" all print the general help; any further words after -h or
    // --help are not looked at.
    if (first == QLatin1String("-h") || first == QLatin1String("--help") ||
        first == QLatin1String("help"))
        return TCommandContext::PrintOut(GeneralHelp());
    if (first == QLatin1String("-v") || first == QLatin1String("--version")) {
        // "cmbtool -v extract x.cmb" meant a verbose extraction; printing
        // the version and doing nothing would pass for success.
        if (Arguments.size() > 2) {
            // Only the word right after the version option is checked; when it names a command,
            // the hint moves the option behind it.
            const TCommand *meant = FindCommand(Arguments[2]);
            return TCommandContext::UsageError(
                QString(),
                QCoreApplication::translate("cmbtool",
                                            "'%1' shows the version and takes no arguments%2")
                    .arg(first, meant ? QCoreApplication::translate(
                                            "cmbtool", " (did you mean 'cmbtool %1 %2'?)")
                                            .arg(Arguments[2], first)
                                      : QString()));
        }
        // The version comes from QCoreApplication::applicationVersion(), so it is empty unless it
        // was set on the application.
        return TCommandContext::PrintOut(
            QStringLiteral("cmbtool %1\n").arg(QCoreApplication::applicationVersion()).toUtf8());
    }

    const TCommand *command = FindCommand(first);
    if (!command) {
        // A leading dash means an option was given before any command. Only --help and --version
        // are offered, as those are the only options Run accepts in that place.
        if (first.startsWith(QLatin1Char('-')))
            return TCommandContext::UsageError(
                QString(), QCoreApplication::translate("cmbtool", "unknown option '%1'%2")
                               .arg(first, Suggestion(first, {QStringLiteral("--help"),
                                                              QStringLiteral("--version")})));
        return TCommandContext::UsageError(
            QString(), QCoreApplication::translate("cmbtool", "unknown command '%1'%2")
                           .arg(first, Suggestion(first, CommandNames())));
    }
    return RunCommand(*command, Arguments);
}

// Run has already mapped the first word to Command, so Arguments still holds the program name and
// the command word at positions 0 and 1.
int TCmbTool::RunCommand(const TCommand &Command, const QStringList &Arguments)
{
    const QString name = QString::fromLatin1(Command.Name);
    const QString positional = QString::fromUtf8(Command.Arguments);
    QCommandLineParser parser;
    parser.setApplicationDescription(QCoreApplication::translate("cmbtool", Command.Summary));
    // The help option is added before the command's own options, so it comes first in the
    // command's help.
    const QCommandLineOption help({QStringLiteral("h"), QStringLiteral("help")},
                                  QCoreApplication::translate("cmbtool", "Shows this help."));
    parser.addOption(help);
    Command.AddOptions(parser);
    // Each word of the row's Arguments becomes a positional argument shown under its own name:
    // "INDEX [PATH...]" gives "INDEX" and "[PATH...]".
    for (const QString &word : positional.split(QLatin1Char(' ')))
        parser.addPositionalArgument(word, QString(), word);

    QStringList arguments = Arguments;
    // Drops the command word, so the parser sees the program name first and then only the
    // command's options and arguments.
    arguments.removeAt(1);
    // parse() is used rather than process(), so a bad command line comes back here as a false
    // instead of ending the program. It also means a bad option is reported even when --help is
    // present.
    if (!parser.parse(arguments))
        return TCommandContext::UsageError(name, ParseError(parser));
    if (parser.isSet(help)) {
        // The parser's usage line knows neither the command nor a clean
        // program name.
        const QString text = parser.helpText();
        return TCommandContext::PrintOut(
            QCoreApplication::translate("cmbtool", "Usage: cmbtool %1 [options] %2")
                .arg(name, positional)
                .toUtf8() +
            text.mid(text.indexOf(QLatin1Char('\n'))).toUtf8());
    }
    const qsizetype count = parser.positionalArguments().size();
    // The first missing argument is named by its position among the usage words. For delete
    // ("INDEX NAME..."), one argument given makes count 1, so the message is "missing NAME...";
    // none given makes it "missing INDEX".
    if (count < Command.MinArguments)
        return TCommandContext::UsageError(
            name, QCoreApplication::translate("cmbtool", "missing %1")
                      .arg(positional.split(QLatin1Char(' ')).value(count)));
    // A MaxArguments of -1 switches this check off.
    if (Command.MaxArguments >= 0 && count > Command.MaxArguments)
        return TCommandContext::UsageError(
            name, QCoreApplication::translate("cmbtool", "too many arguments"));

    // The context keeps references to Command and parser; both live until this function returns,
    // and the context is destroyed before them.
    TCommandContext context(Command, parser);
    return Command.Run(context);
}
