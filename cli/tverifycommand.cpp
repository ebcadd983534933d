// `cmbtool verify`: checks an archive without writing anything.

#include "tcommand.h"
#include "tcommandcontext.h"
#include "twzarchivestate.h"
#include "twzentryreader.h"
#include "twzregularfile.h"
#include "twzsafepath.h"

#include <QCommandLineParser>
#include <QCoreApplication>

namespace {

void AddOptions(QCommandLineParser &Parser)
{
    TCommandContext::AddEncodingOption(Parser);
}

// Returns Trouble when the index cannot be loaded; otherwise it counts problems, sends each one to
// standard error, and prints one summary line.
int Run(TCommandContext &Context)
{
    if (!Context.LoadArchive())
        return TCommandContext::Trouble;
    const TwzCMB &archive = Context.Archive();
    const QString indexName = Context.IndexName();
    qint64 problems = 0;
    auto problem = [&](const QString &Text) {
        ++problems;
        TCommandContext::Complain(Text);
    };

    // The data file as a whole; each entry's range is checked below.
    qint64 dataSize = -1;
    const TwzArchiveState state = TwzArchiveState::Of(archive);
    TwzRegularFile data;
    // EntriesOutside is left to the per-entry checks below; any other problem is reported once,
    // and dataSize stays -1 so no range check runs.
    if (state.Problem() != TwzArchiveState::TwzProblem::None &&
        state.Problem() != TwzArchiveState::TwzProblem::EntriesOutside)
        problem(state.ToolMessage());
    else {
        try {
            data.Open(archive.DataFileName());
            dataSize = data.Size();
        } catch (const TwzFileOpenError &) {
            // Gone since the state was taken: every entry is then unreadable.
        }
    }

    const auto items = archive.Items();
    for (const TwzCMB::TwzBCDItem &item : items) {
        const TwzSafePath path = TwzSafePath::FromEntryName(item.Name);
        if (!path.IsSafe())
            problem(QCoreApplication::translate("cmbtool", "%1: unsafe name: %2")
                        .arg(item.Name, path.Reason()));
        // The negative case comes first, so Within sees only values of zero or more, and the else
        // gives each entry at most one range complaint.
        if (item.Offset < 0 || item.Size < 0)
            problem(QCoreApplication::translate("cmbtool",
                                                "%1: negative offset or size (offset %2, size %3)")
                        .arg(item.Name)
                        .arg(item.Offset)
                        .arg(item.Size));
        else if (dataSize >= 0 && !TwzEntryReader::Within(item.Offset, item.Size, dataSize))
            problem(QCoreApplication::translate(
                        "cmbtool", "%1: lies beyond the end of the data file (offset %2, size %3, "
                                   "data file %4 bytes)")
                        .arg(item.Name)
                        .arg(item.Offset)
                        .arg(item.Size)
                        .arg(dataSize));
    }
    // The summary reads, for example, "a.cmb: 3 entries, 1 problem", with "no problems" for zero
    // and "%1 problems" for two or more.
    const int printed = TCommandContext::PrintOut(
        QCoreApplication::translate("cmbtool", "%1: %2 entries, %3\n")
            .arg(indexName)
            .arg(items.size())
            .arg(problems == 0 ? QCoreApplication::translate("cmbtool", "no problems")
                 : problems == 1
                     ? QCoreApplication::translate("cmbtool", "1 problem")
                     : QCoreApplication::translate("cmbtool", "%1 problems").arg(problems))
            .toUtf8());
    // Both a problem found and a failed summary print give SomeFailed.
    return problems || printed != TCommandContext::Success ? TCommandContext::SomeFailed
                                                           : TCommandContext::Success;
}

} // namespace

// Registers the verify command with its usage and help text; both counts are 1, matching the
// single INDEX argument.
extern const TCommand VerifyCommand{
    "verify",
    "[--encoding=E] INDEX",
    QT_TRANSLATE_NOOP("cmbtool",
                      "Checks that the data file of INDEX lies in the index's folder and\n"
                      "exists, and that every entry lies within it and has a safe name.\n"
                      "Problems go to standard error, one per line; a summary to standard\n"
                      "output."),
    "INDEX",
    1,
    1,
    AddOptions,
    Run};
