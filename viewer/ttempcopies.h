#pragma once

#include <QString>

#include <memory>

class QTemporaryDir;

// The private folder of this run's temporary copies, and the one copy
// handed to an application last.
class TTempCopies
{
public:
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

private:
    std::unique_ptr<QTemporaryDir> FDir;
    QString FCopyName;
};
