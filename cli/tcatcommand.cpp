// `cmbtool cat`: an entry's bytes to standard output.

#include "tcommand.h"
#include "tcommandcontext.h"
#include "twzentrytexts.h"
#include "twzextraction.h"
#include "twznamematcher.h"
#include "twzstopsignals.h"

#include <QCommandLineParser>
#include <QCoreApplication>

#include <cstdio>
#include <unistd.h>

namespace {

void AddOptions(QCommandLineParser &Parser)
{
    TCommandContext::AddEncodingOption(Parser);
    TCommandContext::AddFilesFromOptions(Parser, true);
}

// Only * and ? make a pattern; any other name, with brackets or backslashes, goes to the name
// lookup.
bool IsPattern(const QString &Name)
{
    return Name.contains(QLatin1Char('*')) || Name.contains(QLatin1Char('?'));
}

// The entries one NAME writes: the first readable entry of a plain name,
// as the window opens it; every entry a pattern matches, in index order.
// -1 stands for the plain name, which the job looks up: it knows which
// entry of the name is readable.
QList<qsizetype> EntriesOf(const TwzCMB &Archive, const QString &Name)
{
    if (!IsPattern(Name))
        return {-1};
    TwzNameMatcher matcher({Name});
    QList<qsizetype> found;
    // A scan over every entry in index order; a pattern that matches nothing gives an empty list,
    // which Run reports as not found.
    for (qsizetype i = 0; i < Archive.Count(); ++i) {
        if (matcher.Matches(Archive.ItemName(i)))
            found.append(i);
    }
    return found;
}

int Run(TCommandContext &Context)
{
    QStringList names;
    bool asked = false;
    // Fails with Trouble when the names cannot be read; asked false means no NAME was given at
    // all.
    if (!Context.ReadNames(names, asked))
        return TCommandContext::Trouble;
    if (!asked)
        return Context.UsageError(QCoreApplication::translate("cmbtool", "missing NAME"));
    if (!Context.LoadArchive())
        return TCommandContext::Trouble;
    const TwzCMB &archive = Context.Archive();

    // Each NAME in the order given, written to standard output as it is read.
    std::fflush(stdout);
    TwzExtraction job(archive);
    // The callback ignores both counts and lets the copy go on only while no stop signal has been
    // received.
    const auto goOn = [](qint64, qint64) { return TwzStopSignals::Received() == 0; };
    // Counts every name or entry that could not be written; the others still go out, and any
    // failure turns the exit code into SomeFailed.
    qint64 failures = 0;
    for (const QString &name : std::as_const(names)) {
        const QList<qsizetype> entries = EntriesOf(archive, name);
        if (entries.isEmpty()) {
            TCommandContext::Complain(
                QStringLiteral("%1: %2").arg(name, TwzEntryTexts::What(TwzEntryStatus::NotFound)));
            ++failures;
            continue;
        }
        for (const qsizetype index : entries) {
            TwzExtraction::TwzResult result;
            if (index >= 0) {
                result = job.CopyEntryTo(STDOUT_FILENO, index, goOn);
            } else {
                // A plain name that is not found as given but has slashes is looked up with
                // backslashes, so "dir/a.png" finds "dir\a.png"; the result keeps the name as
                // typed, for the messages.
                QString lookup = name;
                if (archive.FindItem(lookup) < 0 && lookup.contains(QLatin1Char('/')))
                    lookup.replace(QLatin1Char('/'), QLatin1Char('\\'));
                result = job.CopyTo(STDOUT_FILENO, lookup, goOn);
                result.Name = name;
            }
            switch (result.Status) {
            case TwzExtraction::TwzStatus::Written:
                break;
            case TwzExtraction::TwzStatus::Cancelled:
                // A stop signal ends the command at once with that signal's status; later names
                // are not written.
                return TwzStopSignals::ExitStatus(TwzStopSignals::Received());
            case TwzExtraction::TwzStatus::NotFound:
                TCommandContext::Complain(
                    QStringLiteral("%1: %2").arg(name, TwzEntryTexts::Describe(result)));
                ++failures;
                break;
            case TwzExtraction::TwzStatus::WriteError:
                // The rest would be lost as well.
                TCommandContext::Complain(
                    QCoreApplication::translate("cmbtool", "standard output: %1")
                        .arg(result.Reason));
                return TCommandContext::SomeFailed;
            default:
                // Other failures name the entry as the result gives it, which for a pattern is the
                // matched entry, not the pattern.
                TCommandContext::Complain(
                    QStringLiteral("%1: %2").arg(result.Name, TwzEntryTexts::Describe(result)));
                ++failures;
            }
        }
    }
    return failures ? TCommandContext::SomeFailed : TCommandContext::Success;
}

} // namespace

extern const TCommand CatCommand{
    "cat",
    "[-T FILE [--null]] [--encoding=E] INDEX NAME...",
    QT_TRANSLATE_NOOP("cmbtool",
                      "Writes the bytes of the entries NAME of INDEX to standard output, one\n"
                      "after another: for a name, the first readable entry of that name; for a\n"
                      "pattern (* and ?), every entry it matches, in index order."),
    "INDEX NAME...",
    1,
    -1,
    AddOptions,
    Run};
