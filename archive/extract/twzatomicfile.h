#pragma once

#include "twzsystemerror.h"

// A file made in a folder and given its final name only when complete: an anonymous
// file (O_TMPFILE) where the file system offers one, otherwise a temporary name
// (".cmbXXXXXXXXXXXX.tmp") made with O_EXCL. A file that is not published leaves
// nothing behind; a symbolic link at the final name is replaced, never followed.
class TwzAtomicFile
{
public:
    TwzAtomicFile() = default;
    ~TwzAtomicFile(); // Discard() unless published
    TwzAtomicFile(const TwzAtomicFile &) = delete;
    TwzAtomicFile &operator=(const TwzAtomicFile &) = delete;

    // Makes the file in the folder whose handle is Directory (an O_PATH|O_DIRECTORY
    // handle is enough; not owned, must outlive this object). Mode 0666 minus umask.
    // Returns none or why no file could be made.
    TwzSystemError Create(int Directory, bool AllowAnonymous = true);
    int Handle() const { return FHandle; } // -1 before Create / after Publish or Discard

    // Closes the handle (a close error is a write error: it is returned and the file
    // is discarded) and gives the file the name FinalName (one component, bytes) in the
    // folder. Replace true: an existing file or link of that name is replaced atomically
    // (rename), a folder there fails. Replace false: an existing name is left alone and
    // the error says NameTaken(). Returns none or the error; on any failure nothing of
    // this file is left.
    TwzSystemError Publish(const char *FinalName, bool Replace);

    // Closes and removes whatever is left. Safe to call twice.
    void Discard();

private:
    void NewTempName();
    // Names the anonymous file Name: none or the error.
    TwzSystemError LinkAnonymous(const char *Name);
    TwzSystemError PublishNamed(const char *FinalName, bool Replace);

    int FDirectory = -1;
    int FHandle = -1;
    bool FAnonymous = false; // O_TMPFILE: no name at all yet
    char FTempName[32] = {}; // the temporary name, when it has one
};
