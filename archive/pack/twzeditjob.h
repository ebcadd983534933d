#pragma once

#include "twzentrystore.h"
#include "twzinputwalker.h"
#include "twzlinedecoder.h"
#include "twzregularfile.h"
#include "twzsystemerror.h"
#include "twzwriterlock.h"

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QString>

#include <atomic>
#include <functional>
#include <sys/types.h>

class TwzIndexWriter;

struct TwzEditSaveOptions
{
    bool Compact = false;        // write a fresh data file
    bool DropUnreadable = false; // consent to leave out entries that cannot be read
};

// An archive opened for changing. Changes are kept in memory (add, replace,
// delete, rename) and nothing on disk changes before a save. Save appends
// the bytes of added and replaced entries to the end of the data file, past
// every old entry, and then replaces the index atomically: until that rename
// the old index reads exactly as before, so a crash or a full disk leaves
// the old archive or the new one. Unchanged entries keep their offsets,
// sizes and the exact bytes of their names.
//
// A compacted save (asked for, or needed: an entry reaching past the data
// file's end would read appended bytes, or an append would pass the 2 GiB
// offsets) writes a fresh data file instead, and so does SaveAs.
//
// The rows are the entries as they will be saved, in order: a window shows
// them, cmbtool changes them by row. Saves hold the archive's writer lock
// and refuse when the index or the data file changed on disk since loading.
// Stop may be called from another thread or a signal handler; it ends the
// save in progress (or the next one) with Cancelled, the changes kept.
//
//     TwzEditJob job;
//     if (job.Load("game.cmb") == TwzEditJob::TwzStatus::Done) {
//         job.Replace(job.Find("script\\a.txt"), "a.txt");
//         status = job.Save({}, progress);
//     }
class TwzEditJob
{
public:
    enum class TwzStatus {
        Done,
        Refused,   // nothing was written: see Problems
        Failed,    // writing failed: see Problems; the archive is as it was
        Cancelled, // Stop was called; the archive is as it was
    };

    enum class TwzChangeKind { Added, Replaced, Deleted, Renamed };
    struct TwzChange
    {
        TwzChangeKind Kind;
        QString Name;    // the entry's name (after a rename: the new one)
        QString OldName; // Renamed: the name before
        QString Source;  // Added, Replaced: the file its bytes come from
    };

    using TwzSaveOptions = TwzEditSaveOptions;

    // Entries and bytes written so far.
    using TwzProgress = std::function<void(qint64 EntriesDone, qint64 BytesDone)>;

    static constexpr qint64 MaxDataSize = 0x7FFFFFFF; // offsets are signed 32-bit

    TwzEditJob() = default;
    TwzEditJob(const TwzEditJob &) = delete;
    TwzEditJob &operator=(const TwzEditJob &) = delete;

    // Reads the archive; Refused with the reason when it cannot be read,
    // Cancelled (the job as it was) when Stop was called meanwhile.
    // KeepLocked takes the writer lock first and holds it until the job
    // goes, so that load, change and save are one step for other writers.
    TwzStatus Load(const QString &IndexFile, TwzEncoding Encoding = TwzEncoding::Auto,
                   bool KeepLocked = false);
    // Called once when another writer holds the lock and the job waits.
    void SetLockWaiting(const std::function<void()> &Waiting) { FLockWaiting = Waiting; }

    // The rows: the entries as a save would write them.
    qsizetype Count() const { return FRows.size(); }
    QString Name(qsizetype Row) const;
    // The bytes the entry will have: the kept entry's size, or the source
    // file's size when it was added or replaced.
    qint64 Size(qsizetype Row) const;
    // Its place in the data file as loaded; -1 for new bytes.
    qint64 Offset(qsizetype Row) const;
    bool HasNewBytes(qsizetype Row) const { return FRows[Row].Source >= 0; }
    // The first row whose name equals Name as the archive compares names
    // (case folded, "/" as "\", as every lookup of names does); -1 when none.
    qsizetype Find(const QString &Name) const;

    // Each is Failed with the name or file and why when refused; nothing
    // changes then. A name is checked as create checks it, in the archive's
    // encoding. The source file is read when saving.
    TwzPackResult Add(const QString &Name, const QString &SourceFile);
    TwzPackResult Replace(qsizetype Row, const QString &SourceFile);
    TwzPackResult Rename(qsizetype Row, const QString &NewName);
    // Renames Rows[i] to Names[i], all or none: each new name is checked as
    // Rename checks it, none may come to the name (as Find compares names)
    // of an entry that keeps it, and no two of them to one name unless they
    // shared it already. Failed names the refused row's new name; At is its
    // place in Rows.
    struct TwzRenameResult : TwzPackResult
    {
        qsizetype At = -1;
    };
    TwzRenameResult Rename(const QList<qsizetype> &Rows, const QStringList &Names);
    // The rows in the folder Folder ("img" or "img\"), below it too, as Find
    // compares names; none for an empty folder name.
    QList<qsizetype> RowsInFolder(const QString &Folder) const;
    // Any number of rows at once, in any order.
    void Delete(QList<qsizetype> Rows);

    // The rows and changes as they are now, to be put back: an add of many
    // files that is stopped leaves the archive as it was. Cheap to take:
    // the lists are shared until the next change copies them, once.
    class TwzKept;
    TwzKept Keep() const;
    void PutBack(TwzKept Kept);

    // The rows as entries, for showing them before a save: added and
    // replaced rows get the offset -1 and their source file in NewBytes.
    void Snapshot(TwzEntryStore &Entries, QHash<qsizetype, QString> &NewBytes) const;
    // Whether the index or the data file changed on disk since the load
    // or the last save: a save would be refused.
    bool ChangedOnDisk() const
    {
        return StampOf(FIndexFile) != FIndexStamp || StampOf(FDataPath) != FDataStamp;
    }

    const QList<TwzChange> &Changes() const { return FChanges; }
    bool HasChanges() const { return !FChanges.isEmpty(); }
    // Rows whose kept bytes lie past the data file's end (or before its
    // start): they cannot be read.
    QList<qsizetype> UnreadableRows() const;

    // Bytes of the added and replaced entries, and of the kept readable
    // ones, as far as known now: for a progress display.
    qint64 NewBytes() const;
    qint64 KeptBytes() const;

    TwzStatus Save(const TwzSaveOptions &Options = {}, const TwzProgress &Progress = {});
    // A new archive at IndexFile with a fresh data file, DataFileName beside
    // it (empty: the index's base name with ".bin"). The job then edits it.
    TwzStatus SaveAs(const QString &IndexFile, const QString &DataFileName = QString(),
                     const TwzSaveOptions &Options = {}, const TwzProgress &Progress = {});
    void Stop() { FStop.store(true, std::memory_order_relaxed); }

    // Why the last load or save was refused or failed, one notice each.
    const QList<TwzPackNotice> &Problems() const { return FProblems; }
    // Entries the last save left out (with consent), by name.
    const QStringList &Dropped() const { return FDropped; }
    // Why the last save wrote a fresh data file though not asked to; empty
    // when it did not.
    const QString &CompactedBecause() const { return FCompactedBecause; }

    QString IndexFile() const { return FIndexFile; }
    QString DataFilePath() const { return FDataPath; }
    TwzEncoding WriteEncoding() const { return FWriteEncoding; }

private:
    struct TRow
    {
        qsizetype Original = -1; // the loaded entry; -1: added
        qsizetype Source = -1;   // the new bytes; -1: the loaded entry's
        QString Name;            // null: the loaded entry's, bytes kept
    };
    struct TSource
    {
        QString Path;
        qint64 Size = 0;
    };
    // A file's identity and state, to see whether it changed on disk.
    struct TStamp
    {
        bool Exists = false;
        dev_t Device = 0;
        ino_t Inode = 0;
        qint64 Size = 0;
        qint64 ModifiedNs = 0;
        bool operator==(const TStamp &) const = default;
    };
    // Where a row's bytes go in the new data file.
    struct TPlaced
    {
        qsizetype Row;
        qint64 Offset;
        qint64 Size;
    };

    static TStamp StampOf(const QString &Path);
    bool Stopped() const { return FStop.load(std::memory_order_relaxed); }
    TwzStatus Refuse(const QString &Path, const QString &Reason,
                     TwzPackNotice::TwzKind Kind = TwzPackNotice::TwzKind::Other);
    TwzStatus Fail(const QString &Path, TwzSystemError Error);
    // The status for a writer lock that was not taken: Cancelled when stopped.
    TwzStatus Locked(const TwzResult &Result);
    bool CheckName(const QString &Name, TwzPackNotice *Refusal) const;
    static bool StatSource(const QString &Path, qint64 &Size, TwzPackNotice *Refusal);
    bool IsUnreadable(const TRow &Row) const;

    // Completes what a save cut short by a crash left (an interim data
    // file name); the job follows when it had loaded that state.
    TwzStatus FinishInterruptedSave();
    // Checks what Save needs and decides whether it compacts; Refused with
    // problems noted when it cannot be saved.
    // InPlace: the archive's own data file is written.
    TwzStatus Plan(const TwzSaveOptions &Options, bool &Compact, bool InPlace);
    // Appends the new bytes to the data file; their offsets in Placed.
    TwzStatus Append(QList<TPlaced> &Placed, const TwzProgress &Progress);
    // Writes the kept rows' bytes and the new ones into Out, a fresh file.
    TwzStatus CopyAll(int Out, const QString &Label, QList<TPlaced> &Placed,
                      const TwzProgress &Progress);
    // Copies the new bytes of Row to the appender; Placed gets where.
    TwzStatus AppendSource(class TwzDataAppender &Appender, const QString &Label, qsizetype Row,
                           QList<TPlaced> &Placed, qint64 Start, qint64 EntriesDone,
                           const TwzProgress &Progress);
    TwzStatus Compact(QList<TPlaced> &Placed, const TwzProgress &Progress);
    TwzStatus CompactAs(const QString &IndexFile, const QString &DataFileName,
                        QList<TPlaced> &Placed, const TwzProgress &Progress);
    QByteArrayView RawName(qsizetype Original) const
    {
        return QByteArrayView(FRawNames).sliced(
            FRawNameStarts[Original], FRawNameStarts[Original + 1] - FRawNameStarts[Original]);
    }
    QByteArrayView ExpectedUtf8(qsizetype Row, QByteArray &Buffer) const;
    // Publishes Index as the index file IndexFile (in the folder Folder).
    TwzSystemError PublishIndex(int Folder, const QString &IndexFile, const QByteArray &Index);
    // The index for Placed, naming the data file by DataLine; checked by
    // reading it back. False with a problem noted.
    bool BuildIndex(TwzIndexWriter &Writer, QByteArrayView DataLine, const QList<TPlaced> &Placed);
    // Takes Index (the bytes of IndexFile) as the loaded state, rows and
    // changes anew. Stoppable: a stop meanwhile throws TStopped and leaves
    // the job as it was (a load; after a save the new state must be taken).
    struct TStopped
    {
    };
    void Adopt(const QString &IndexFile, const QByteArray &Index, TwzEncoding Encoding,
               bool Stoppable = false);

    QString FIndexFile;
    QString FDataPath;         // empty: the index names no data file
    QByteArray FDataLine;      // the data file line's bytes
    bool FDataLineBare = true; // a plain name beside the index
    TwzEncoding FWriteEncoding = TwzEncoding::Cp932;
    TStamp FIndexStamp;
    TStamp FDataStamp;
    TwzRegularFile FData; // the data file as loaded; closed when it was missing
    TwzEntryStore FLoaded;
    QByteArray FRawNames;            // the loaded names' bytes, one after another
    QList<qsizetype> FRawNameStarts; // where each begins; one more at the end
    QList<TRow> FRows;
    QList<TSource> FSources;
    QList<TwzChange> FChanges;
    mutable QHash<QString, qsizetype> FLookup; // folded name -> first row
    mutable bool FLookupValid = false;

    std::atomic<bool> FStop{false};
    std::function<void()> FLockWaiting;
    TwzWriterLock FHeldLock;
    QList<TwzPackNotice> FProblems;
    QStringList FDropped;
    QString FCompactedBecause;
};

class TwzEditJob::TwzKept
{
    friend class TwzEditJob;
    QList<TRow> Rows;
    QList<TSource> Sources;
    QList<TwzChange> Changes;
    QHash<QString, qsizetype> Lookup;
    bool LookupValid = false;
};
