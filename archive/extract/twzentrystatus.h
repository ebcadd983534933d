#pragma once

#include <QString>

// What became of one entry that was to be written out or copied.
enum class TwzEntryStatus {
    Written,            // the file is complete at its path (or the folder exists)
    UnsafeName,         // refused by TwzSafePath; nothing touched
    FolderNotCreatable, // its folder could not be created or is not a plain folder
    FileNotCreatable,   // the temporary file could not be made, or not given its name
    Exists,             // keep-existing is on and the path already exists; left as it was
    EntryUnreadable,    // the entry's bytes could not be read from the data file
    WriteError,         // the bytes could not be written (disk full, size limit)
    NotFound,           // no entry of the requested name
    Skipped,            // skip-existing is on and the path already exists; not a failure
    Cancelled,          // the work was stopped before the entry was complete; nothing left
};

// The result of per-entry work: the status, the file concerned (empty when
// none was), and the reason of a failure in the system's or the core's words.
struct TwzEntryResult
{
    TwzEntryStatus Status = TwzEntryStatus::Written;
    QString Path;
    QString Reason;

    bool Ok() const
    {
        return Status == TwzEntryStatus::Written || Status == TwzEntryStatus::Skipped;
    }
};
