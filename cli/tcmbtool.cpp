#include "tcmbtool.h"

#include "tcommand.h"
#include "tcommandcontext.h"

#include <QCommandLineParser>
#include <QCoreApplication>

namespace {

// Indents every line of Text by Indent spaces.
QString Indented(const char *Text, int Indent)
{
    const QString margin(Indent, QLatin1Char(' '));
    return margin + QString::fromUtf8(Text).replace(QLatin1Char('\n'), QLatin1Char('\n') + margin);
}

} // namespace

QByteArray TCmbTool::GeneralHelp()
{
    QString text = QStringLiteral("Usage: cmbtool COMMAND [OPTIONS] INDEX [NAME...]\n"
                                  "\n"
                                  "Lists, extracts, checks and creates .cmb archives: an index "
                                  "file (.cmb)\nand the data file it names.\n"
                                  "\n"
                                  "Commands:\n");
    for (const TCommand *command : Commands()) {
        text += QStringLiteral("  %1%2\n%3\n")
                    .arg(QString::fromLatin1(command->Name).leftJustified(8),
                         QString::fromUtf8(command->Synopsis)
                             .replace(QLatin1Char('\n'), QStringLiteral("\n          ")),
                         Indented(command->Summary, 10));
    }
    text += QStringLiteral(
        "  help    [COMMAND]\n"
        "          Shows this help, or the help of COMMAND.\n"
        "\n"
        "Options:\n"
        "  -h, --help       Shows this help; `cmbtool COMMAND --help` shows a command's.\n"
        "  -v, --version    Shows the version.\n"
        "  --encoding=E     How the index is decoded: auto (default: UTF-8 when the\n"
        "                   whole index is valid UTF-8, otherwise CP932), cp932, utf-8.\n"
        "                   create: how it is written, cp932 (default) or utf-8.\n"
        "\n"
        "Exit status: 0 when everything asked for succeeded, 1 when some entries\n"
        "failed (or verify found problems, or create skipped inputs, or standard\n"
        "output could not be written), 2 for a usage error, an index that cannot be\n"
        "read or an archive create refused.\n");
    return text.toUtf8();
}

int TCmbTool::Run(const QStringList &Arguments)
{
    const QString first = Arguments.value(1);
    if (Arguments.size() < 2)
        return TCommandContext::UsageError(QString(), QStringLiteral("no command given"));
    const bool askedForHelp = Arguments.size() > 2 && (Arguments[2] == QLatin1String("-h") ||
                                                       Arguments[2] == QLatin1String("--help"));
    if (first == QLatin1String("help") && Arguments.size() > 2 && !askedForHelp) {
        // `cmbtool help COMMAND` is `cmbtool COMMAND --help`.
        if (Arguments.size() > 3)
            return TCommandContext::UsageError(QString(), QStringLiteral("too many arguments"));
        if (!FindCommand(Arguments[2]))
            return TCommandContext::UsageError(
                QString(), QStringLiteral("unknown command '%1'").arg(Arguments[2]));
        return Run({Arguments[0], Arguments[2], QStringLiteral("--help")});
    }
    if (first == QLatin1String("-h") || first == QLatin1String("--help") ||
        first == QLatin1String("help"))
        return TCommandContext::PrintOut(GeneralHelp());
    if (first == QLatin1String("-v") || first == QLatin1String("--version"))
        return TCommandContext::PrintOut(
            QStringLiteral("cmbtool %1\n").arg(QCoreApplication::applicationVersion()).toUtf8());

    const TCommand *command = FindCommand(first);
    if (!command) {
        if (first.startsWith(QLatin1Char('-')))
            return TCommandContext::UsageError(QString(),
                                               QStringLiteral("unknown option '%1'").arg(first));
        return TCommandContext::UsageError(QString(),
                                           QStringLiteral("unknown command '%1'").arg(first));
    }
    return RunCommand(*command, Arguments);
}

int TCmbTool::RunCommand(const TCommand &Command, const QStringList &Arguments)
{
    const QString name = QString::fromLatin1(Command.Name);
    const QString positional = QString::fromUtf8(Command.Arguments);
    QCommandLineParser parser;
    parser.setApplicationDescription(QString::fromUtf8(Command.Summary));
    const QCommandLineOption help({QStringLiteral("h"), QStringLiteral("help")},
                                  QStringLiteral("Shows this help."));
    parser.addOption(help);
    Command.AddOptions(parser);
    for (const QString &word : positional.split(QLatin1Char(' ')))
        parser.addPositionalArgument(word, QString(), word);

    QStringList arguments = Arguments;
    arguments.removeAt(1);
    if (!parser.parse(arguments))
        return TCommandContext::UsageError(name, parser.errorText());
    if (parser.isSet(help)) {
        // The parser's usage line knows neither the command nor a clean
        // program name.
        const QString text = parser.helpText();
        return TCommandContext::PrintOut(
            QStringLiteral("Usage: cmbtool %1 [options] %2").arg(name, positional).toUtf8() +
            text.mid(text.indexOf(QLatin1Char('\n'))).toUtf8());
    }
    const qsizetype count = parser.positionalArguments().size();
    if (count < Command.MinArguments)
        return TCommandContext::UsageError(
            name,
            QStringLiteral("missing %1").arg(positional.split(QLatin1Char(' ')).value(count)));
    if (Command.MaxArguments >= 0 && count > Command.MaxArguments)
        return TCommandContext::UsageError(name, QStringLiteral("too many arguments"));

    TCommandContext context(Command, parser);
    return Command.Run(context);
}
