#pragma once

#include <QString>

class TwzCMB;

// What is wrong with a loaded archive as a whole, found once after loading
// so that a front end can say it before any entry is touched: the window in
// its message bar, cmbtool before it checks. One problem is described, the
// first of this list that applies: the later ones cannot be known or do not
// matter while an earlier one holds. An index without entries has no data
// file problems: nothing in it can fail to be read.
//
//     const TwzArchiveState state = TwzArchiveState::Of(archive);
//     if (!state.IsFine())
//         ShowNotice(state.Message());
class TwzArchiveState
{
public:
    enum class TwzProblem {
        None,
        NotAnIndex,       // the file has no section line at all
        NoDataFile,       // the index names no data file (no header section)
        DataFileMissing,  // the data file is not there
        DataFileUnusable, // it cannot be used: Reason() says why ("not a regular
                          // file: a FIFO", "Permission denied", "leads out of
                          // the index's folder")
        EntriesOutside,   // EntriesOutside() entries do not lie inside the data file
    };

    // Looks at Archive and its data file now: the data file is opened
    // (never waited on) but not read, and every entry's range is held
    // against its size. Cheap enough for the UI thread: no read of entries.
    static TwzArchiveState Of(const TwzCMB &Archive);

    TwzProblem Problem() const { return FProblem; }
    bool IsFine() const { return FProblem == TwzProblem::None; }
    // The data file as the user knows it: its path below the index's folder
    // ("d.bin", "sub/d.bin"), or the line as written when it is refused.
    QString DataFileShown() const { return FDataFileShown; }
    // Why the data file cannot be used (DataFileUnusable, DataFileMissing).
    QString Reason() const { return FReason; }
    qsizetype EntriesOutside() const { return FEntriesOutside; }

    // The problem in one sentence for the window, empty when there is none:
    // "n.cmb は cmb インデックスではありません", "データファイル d.bin がありません",
    // "データファイル d.bin は開けません (reason)",
    // "3 件のエントリがデータファイルの外を指しています".
    QString Message() const;
    // The same for the command-line tool, in its shape: "FILE: what", the
    // file by the path it was opened as, as its other messages name files.
    // Two texts because the window speaks in sentences about the archive
    // shown, and cmbtool names a file before each message.
    QString ToolMessage() const;

private:
    TwzProblem FProblem = TwzProblem::None;
    QString FIndexFileName;
    QString FDataFileName;
    QString FDataFileShown;
    QString FDataFileLine;
    QString FReason;
    bool FRefused = false; // the data file line leads out of the index's folder
    qsizetype FEntriesOutside = 0;
};
