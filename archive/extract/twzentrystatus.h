#pragma once

// What became of one entry that was to be written out.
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
