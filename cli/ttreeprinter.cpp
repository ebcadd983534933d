/*
 * Prints a TwzNameTree as an indented listing, walking it with an explicit stack of folders
 * instead of recursion. Each stack step remembers how many sub-folders it has printed. The next
 * sub-folder gets its header line and is pushed, and a folder's entries are printed only after all
 * its sub-folders, just before it is popped. The root has no line of its own, so its contents sit
 * at depth 0.
 */
#include "ttreeprinter.h"

#include "tsafetext.h"
#include "tstdoutwriter.h"
#include "twznametree.h"

#include <charconv>
#include <vector>

void TTreePrinter::Indent(int Depth)
{
    for (int i = 0; i < Depth; ++i)
        FOut.Append("  ");
}

void TTreePrinter::AppendNumber(qint64 Value)
{
    // to_chars writes no terminator; 24 bytes hold any qint64, which needs at most 20 characters
    // with its sign.
    char digits[24];
    const auto result = std::to_chars(digits, digits + sizeof digits, Value);
    FOut.Append(QByteArrayView(digits, result.ptr - digits));
}

void TTreePrinter::Print(const TwzNameTree &Tree)
{
    if (Tree.FolderCount() == 0)
        return;
    // The folders being walked, each with the number of its sub-folders done.
    struct TStep
    {
        TwzNameTree::TFolder Folder;
        size_t SubsDone;
    };
    std::vector<TStep> path{{TwzNameTree::Root, 0}};
    while (!path.empty()) {
        TStep &step = path.back();
        // A folder's header is indented at its parent's depth and its contents one level deeper.
        const int depth = int(path.size()) - 1;
        const auto subs = Tree.SubFolders(step.Folder);
        if (step.SubsDone < subs.size()) {
            const TwzNameTree::TFolder sub = subs[step.SubsDone++];
            const qint64 entries = Tree.EntryCount(sub);
            const qint64 bytes = Tree.TotalSize(sub);
            Indent(depth);
            FOut.AppendEscaped(Tree.FolderName(sub));
            FOut.Append("/  (");
            AppendNumber(entries);
            FOut.Append(entries == 1 ? " entry, " : " entries, ");
            AppendNumber(bytes);
            FOut.Append(bytes == 1 ? " byte)\n" : " bytes)\n");
            // step is not used after this push, which may reallocate the vector and leave that
            // reference dangling.
            path.push_back({sub, 0});
            continue;
        }
        for (const quint32 entry : Tree.Entries(step.Folder)) {
            Indent(depth);
            FOut.AppendEscaped(Tree.EntryName(entry));
            // An unsafe name is marked instead of getting the folder backslash.
            if (Tree.IsUnsafe(entry))
                FOut.Append("  (unsafe name)");
            else if (Tree.DenotesFolder(entry))
                FOut.Append("\\");
            FOut.Append('\n');
        }
        path.pop_back();
    }
}
