#pragma once

#include "twzpackinput.h"
#include "twzresult.h"

#include <QByteArray>
#include <QList>
#include <QString>

#include <atomic>
#include <sys/stat.h>
#include <sys/types.h>

// Finds the files to pack below a root folder: given files, folders with
// everything below them, or the whole root. Symbolic links are never
// followed, neither below a folder nor on the way to a given path: a link or
// a special file is skipped with a notice. A folder that would hold the
// archive being written is refused. Folders are walked on two threads, with
// few handles if need be (see TwzInputFolderWalk).
class TwzInputWalker
{
public:
    TwzInputWalker() = default;
    ~TwzInputWalker();
    TwzInputWalker(const TwzInputWalker &) = delete;
    TwzInputWalker &operator=(const TwzInputWalker &) = delete;

    // The folder the inputs are taken from (it may itself be a link: the
    // user chose it). Failed with Root and the system's reason.
    TwzResult Open(const QString &Root);
    int RootHandle() const { return FRoot; }

    // The folder the archive is written into, and its two file names there:
    // finding that folder among the inputs, or one of the files given, is a
    // refusal naming Label.
    void SetOutput(dev_t Device, ino_t Inode, const QByteArray &IndexName,
                   const QByteArray &DataName, const QString &Label);
    // Checked between folders; when set, the walk ends early.
    void SetStop(const std::atomic<bool> *Stop) { FStop = Stop; }
    // Counts the files found, for another thread to show.
    void SetFound(std::atomic<qint64> *Found) { FFound = Found; }

    // Adds the files of Path, relative to the root ("" or "." for all of
    // it). Failed with Path and the reason when it is not below the root or
    // is not there: a mistyped input is an error, not a skip.
    TwzResult Add(const QString &Path);

    // Puts the inputs in name order, component by component by code point,
    // and drops those given twice.
    void Sort();

    QList<TwzPackInput> &Inputs() { return FInputs; }
    const QList<TwzPackNotice> &Skipped() const { return FSkipped; }
    const QList<TwzPackNotice> &Refused() const { return FRefused; }

    // The order of Sort: byte by byte, a folder separator before any other byte.
    static bool ComesBefore(const QByteArray &Left, const QByteArray &Right);

private:
    // Walks Name in Parent, Known its stat, or the open folder Handle when
    // Name is null, and keeps what was found.
    void Walk(int Parent, const char *Name, const struct stat *Known, const QByteArray &Path,
              int Handle = -1);

    int FRoot = -1;
    int FAdded = 0;   // paths added
    int FThreads = 0; // threads a folder is walked with; 0: not counted yet
    bool FHasOutput = false;
    dev_t FOutputDevice = 0;
    ino_t FOutputInode = 0;
    QByteArray FIndexName;
    QByteArray FDataName;
    QString FOutputLabel;
    const std::atomic<bool> *FStop = nullptr;
    std::atomic<qint64> *FFound = nullptr;
    QList<TwzPackInput> FInputs;
    QList<TwzPackNotice> FSkipped;
    QList<TwzPackNotice> FRefused;
};
