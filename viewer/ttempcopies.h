#pragma once

#include <QString>

#include <memory>

class QTemporaryDir;

// The private folder of this run's temporary copies, and the one copy
// handed to an application last. The folder is locked while the run lives,
// so that a later start can tell the folder of a run that was killed from
// one still in use, and remove it.
class TTempCopies
{
public:
    // The private folders' names: this pattern, the X's made unique.
    static constexpr const char *FolderPattern = "cmbviewer-XXXXXX";

    TTempCopies();
    ~TTempCopies();
    TTempCopies(const TTempCopies &) = delete;
    TTempCopies &operator=(const TTempCopies &) = delete;

    // The folder, made on first use; throws when it cannot be made.
    QString Folder();
    // The copy handed on last: Folder()/Name.
    void SetCopy(const QString &Name);
    // Removes that copy, if any.
    void RemoveCopy();
    // The copy and the folder go; an application may still hold the file
    // open, which does not keep it on disk.
    void Clear();

    // Removes from Parent the private folders of runs that have ended
    // without removing theirs (killed): folders of this user that match the
    // pattern and whose lock nobody holds. Links are never followed, and
    // nothing of another user is removed. Returns how many went.
    static int RemoveStale(const QString &Parent);

private:
    std::unique_ptr<QTemporaryDir> FDir;
    int FLock = -1; // the folder, open and locked while this run uses it
    QString FCopyName;
};
