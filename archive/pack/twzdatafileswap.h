#pragma once

#include "twzresult.h"
#include "twzsystemerror.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

class TwzAtomicFile;

// Puts a fresh data file in the place of an archive's data file, beside its
// index, so that at every moment the index names a whole data file of its
// own. The two files cannot be renamed together: the fresh file first gets
// an interim name derived from the data file's (".game.bin.compacting") and
// an index that names it; then it takes the data file's name as well, an
// index names that, and the interim name goes. A crash between the steps
// leaves the interim name behind; as it says which data file it stands for,
// the next writer of the archive finishes the steps (Finish), holding the
// archive's writer lock.
class TwzDataFileSwap
{
public:
    static QByteArray InterimName(QByteArrayView DataName);
    // The data file's name that the interim name Name stands for; empty
    // when Name is none.
    static QByteArray DataNameOf(QByteArrayView Name);

    // Makes File in Folder with the bytes Index, on disk, without a name.
    // None or the error.
    static TwzSystemError PrepareIndex(TwzAtomicFile &File, int Folder, QByteArrayView Index);

    // Folder holds the index IndexFile and the data file DataFile (paths for
    // messages). Data is the fresh data file, complete and on disk; the
    // indexes are prepared: First names the interim name, Final the data
    // file. Failed names the file and the system's reason.
    static TwzResult Swap(int Folder, const QString &IndexFile, const QString &DataFile,
                          TwzAtomicFile &Data, TwzAtomicFile &First, TwzAtomicFile &Final);

    // Completes a swap that a crash cut short in the folder of IndexFile:
    // an index naming an interim name gets the data file, and an interim
    // name that no index needs goes. Does nothing when nothing is left over.
    static TwzResult Finish(const QString &IndexFile);
};
