// `cmbtool verify`: checks an archive without writing anything.

#include "tcommand.h"
#include "tcommandcontext.h"
#include "twzregularfile.h"
#include "twzsafepath.h"

#include <QCommandLineParser>
#include <QFileInfo>

namespace {

void AddOptions(QCommandLineParser &Parser)
{
    TCommandContext::AddEncodingOption(Parser);
}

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

    qint64 dataSize = -1;
    const QString dataFileName = archive.DataFileName();
    if (dataFileName.isEmpty()) {
        problem(QStringLiteral("%1: the index names no data file").arg(indexName));
    } else {
        // The data file line follows the index's folder; it must not lead
        // out of it, or reading the archive reads some other file.
        const QString line = dataFileName.mid(QFileInfo(indexName).absolutePath().size() + 1);
        const TwzSafePath linePath = TwzSafePath::FromEntryName(line);
        if (!line.isEmpty() && !linePath.IsSafe())
            problem(QStringLiteral("%1: the data file line '%2' leads out of the index's "
                                   "folder: %3")
                        .arg(indexName, line, linePath.Reason()));
        TwzRegularFile data;
        QString why;
        if (data.Open(dataFileName, &why))
            dataSize = data.Size();
        else
            problem(QStringLiteral("%1: %2").arg(dataFileName, why));
    }

    const auto items = archive.Items();
    for (const TwzCMB::TwzBCDItem &item : items) {
        const TwzSafePath path = TwzSafePath::FromEntryName(item.Name);
        if (!path.IsSafe())
            problem(QStringLiteral("%1: unsafe name: %2").arg(item.Name, path.Reason()));
        if (item.Offset < 0 || item.Size < 0)
            problem(QStringLiteral("%1: negative offset or size (offset %2, size %3)")
                        .arg(item.Name)
                        .arg(item.Offset)
                        .arg(item.Size));
        else if (dataSize >= 0 && qint64(item.Offset) + item.Size > dataSize)
            problem(QStringLiteral("%1: lies beyond the end of the data file (offset %2, size %3, "
                                   "data file %4 bytes)")
                        .arg(item.Name)
                        .arg(item.Offset)
                        .arg(item.Size)
                        .arg(dataSize));
    }
    const int printed = TCommandContext::PrintOut(
        QStringLiteral("%1: %2 entries, %3\n")
            .arg(indexName)
            .arg(items.size())
            .arg(problems == 0   ? QStringLiteral("no problems")
                 : problems == 1 ? QStringLiteral("1 problem")
                                 : QStringLiteral("%1 problems").arg(problems))
            .toUtf8());
    return problems || printed != TCommandContext::Success ? TCommandContext::SomeFailed
                                                           : TCommandContext::Success;
}

} // namespace

extern const TCommand VerifyCommand{
    "verify",
    "[--encoding=E] INDEX",
    "Checks that the data file of INDEX lies in the index's folder and\n"
    "exists, and that every entry lies within it and has a safe name.\n"
    "Problems go to standard error, one per line; a summary to standard\n"
    "output.",
    "INDEX",
    1,
    1,
    AddOptions,
    Run};
