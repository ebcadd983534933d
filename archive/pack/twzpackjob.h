#pragma once

#include "twzinputwalker.h"
#include "twzlinedecoder.h"
#include "twzsystemerror.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <atomic>
#include <functional>
#include <optional>

class TwzDataAppender;
class TwzIndexWriter;
class TwzInputOpener;

// Packs the files below a folder into an archive: the data file and its
// index, both written under temporary names beside their final names and
// given those names only when both are complete (the data file first), so
// that a failure or a stop leaves an existing archive as it was.
//
// Prepare walks and checks everything and writes nothing; a name that the
// index could not carry so that it reads back the same, or a size past the
// format's signed 32-bit offsets, refuses the whole archive. Run then copies
// the files in bounded memory. Stop may be called from another thread or a
// signal handler; the job then ends with Cancelled, writing nothing. Run
// holds the archive's writer lock from its start to the end of publishing.
//
//     TwzPackJob job({.Root = dir, .IndexFile = "out.cmb"});
//     if (job.Prepare() == TwzPackJob::TwzStatus::Done)
//         status = job.Run(progress);
//     ... job.Problems(), job.Skipped(), job.Changed(), job.Missing() ...
class TwzPackJob
{
public:
    enum class TwzStatus {
        Done,      // both files are in place
        Refused,   // an input or a setting cannot be packed: see Problems
        Failed,    // writing failed: see Problems; nothing was left behind
        Cancelled, // Stop was called; nothing was left behind
    };

    struct TwzSettings
    {
        QString Root;                              // empty: the current folder
        QStringList Paths;                         // below Root; none: all of it
        QString IndexFile;                         // the index to write
        QString DataFileName;                      // a bare name beside the index; empty:
                                                   // the index's base name with ".bin"
        TwzEncoding Encoding = TwzEncoding::Cp932; // of the index (Auto: CP932)
        QString LikeIndex;                         // order and spelling from this index
        // Called once when another writer holds the archive and Run waits.
        std::function<void()> LockWaiting;
    };

    // Entries and bytes done so far, after each file and during large ones.
    using TwzProgress = std::function<void(qint64 EntriesDone, qint64 BytesDone)>;

    explicit TwzPackJob(const TwzSettings &Settings);
    ~TwzPackJob();
    TwzPackJob(const TwzPackJob &) = delete;
    TwzPackJob &operator=(const TwzPackJob &) = delete;

    TwzStatus Prepare();
    // Prepares first if that has not been done.
    TwzStatus Run(const TwzProgress &Progress = {});
    void Stop() { FStop.store(true, std::memory_order_relaxed); }

    // Why the archive was refused or not written, one notice each.
    const QList<TwzPackNotice> &Problems() const { return FProblems; }
    // Inputs left out: links, special files, unreadable files.
    const QList<TwzPackNotice> &Skipped() const { return FSkipped; }
    // Inputs written to while they were read: packed as they were when
    // opened (a file that grew is cut at the size it had then).
    const QList<TwzPackNotice> &Changed() const { return FChanged; }
    // Entries of the like-index that no file matched, in its order.
    const QStringList &Missing() const { return FMissing; }

    // Empty when a file's path below the root (as the walk found it) can
    // give an entry name, otherwise why not.
    static QString PathRefusal(const QByteArray &Path);
    // Empty when Name may be an entry of an index that Writer writes,
    // otherwise why not; Kind tells whether another encoding would help.
    static QString NameRefusal(const QString &Name, const TwzIndexWriter &Writer,
                               TwzPackNotice::TwzKind &Kind);

    qint64 TotalEntries() const { return FInputs.size(); }
    qint64 TotalBytes() const { return FTotalBytes; }
    QString DataFilePath() const;
    QString DataFileName() const { return FDataName; }

private:
    struct TPlaced
    {
        qsizetype Input;
        qint32 Offset;
        qint32 Size;
        bool operator==(const TPlaced &) const = default;
    };

    bool Stopped() const { return FStop.load(std::memory_order_relaxed); }
    TwzStatus Refuse(const QString &Path, const QString &Reason);
    bool OpenOutput();
    bool CheckInputs(TwzIndexWriter &Writer);
    // Writes the index of Placed and, with ReadBack, checks that it reads
    // back as written; false with a problem noted when it does not.
    bool BuildIndex(TwzIndexWriter &Writer, const QList<TPlaced> &Placed, bool ReadBack);
    TwzStatus Fail(const QString &Path, TwzSystemError Error);
    // The status for a writer lock that was not taken: Cancelled when stopped.
    TwzStatus Locked(const TwzResult &Result);
    // Packs one input that was not read ahead: nullopt to go on, or how Run ends.
    std::optional<TwzStatus> PackFile(qsizetype Input, TwzInputOpener &Opener,
                                      TwzDataAppender &Appender, QList<TPlaced> &Placed,
                                      const TwzProgress &Progress);
    TwzStatus Grown(const QByteArray &Path);
    void NoteNotOpened(const QByteArray &Path, TwzSystemError Error);
    void NoteChanged(const QByteArray &Path, qint64 Size);

    TwzSettings FSettings;
    std::atomic<bool> FStop{false};
    bool FPrepared = false;
    TwzStatus FPrepareStatus = TwzStatus::Done;
    TwzInputWalker FWalker;
    QList<TwzPackInput> FInputs;
    // The index as Prepare made and checked it, for the sizes found then.
    QList<TPlaced> FPlaced;
    QByteArray FIndex;
    qint64 FTotalBytes = 0;
    QString FOutputFolder;
    QString FIndexName;
    QString FDataName;
    int FOutput = -1;
    QList<TwzPackNotice> FProblems;
    QList<TwzPackNotice> FSkipped;
    QList<TwzPackNotice> FChanged;
    QStringList FMissing;
};
