#include "teditcontroller.h"

#include "tdesktopseam.h"
#include "tprogressreporter.h"
#include "twzcmb.h"
#include "twzeditinputs.h"
#include "twzindexwriter.h"
#include "twzpackjob.h"

#include <QDeadlineTimer>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QHash>
#include <QMap>
#include <QScopeGuard>
#include <QThread>
#include <QWidget>

#include <algorithm>
#include <atomic>
#include <exception>
#include <sys/stat.h>

namespace {

// More than this many lines of problems end with a count of the rest.
constexpr qsizetype MostLines = 20;

QStringList ProblemLines(const QList<TwzPackNotice> &Problems)
{
    QStringList Lines;
    for (const TwzPackNotice &Problem : Problems) {
        if (Lines.size() == MostLines) {
            Lines << TEditController::tr("... and %1 more").arg(Problems.size() - MostLines);
            break;
        }
        Lines << (Problem.Path.isEmpty()
                      ? Problem.Reason
                      : QStringLiteral("%1: %2").arg(Problem.Path, Problem.Reason));
    }
    return Lines;
}

} // namespace

TEditController::TEditController(QWidget &Window, TDesktopSeam &Seam, TBusyScope::TState &Busy,
                                 TShowChanged ShowChanged, TShowSaved ShowSaved)
    : FWindow(Window), FSeam(Seam), FBusy(Busy), FShowChanged(std::move(ShowChanged)),
      FShowSaved(std::move(ShowSaved))
{
}

TEditController::~TEditController() = default;

TEditController::TStamp TEditController::StampOf(const QString &Path)
{
    TStamp Stamp;
    struct stat St;
    if (::stat(QFile::encodeName(Path).constData(), &St) != 0)
        return Stamp;
    Stamp.Device = St.st_dev;
    Stamp.Inode = St.st_ino;
    Stamp.Size = St.st_size;
    Stamp.ModifiedNs = qint64(St.st_mtim.tv_sec) * 1000000000 + St.st_mtim.tv_nsec;
    return Stamp;
}

void TEditController::Opened(const QString &IndexFile, TwzEncoding Encoding)
{
    FJob.reset();
    FIndexFile = IndexFile;
    FEncoding = Encoding;
    FOpenedStamp = StampOf(IndexFile);
    emit ChangesChanged();
}

TwzEditJob *TEditController::Job(const TwzCMB &Shown)
{
    if (FJob)
        return FJob.get();
    auto Job = std::make_unique<TwzEditJob>();
    if (!FIndexFile.isEmpty()) {
        QGuiApplication::setOverrideCursor(Qt::WaitCursor);
        const auto RestoreCursor = qScopeGuard([] { QGuiApplication::restoreOverrideCursor(); });
        // The rows must be the entries on show, or a change would hit
        // another entry than the one chosen.
        const QString Changed =
            tr("%1 has changed on disk since it was opened. Open it again to change it.")
                .arg(FIndexFile);
        if (StampOf(FIndexFile) != FOpenedStamp) {
            FSeam.ShowError(&FWindow, Changed);
            return nullptr;
        }
        if (Job->Load(FIndexFile, FEncoding) != TwzEditJob::TwzStatus::Done) {
            ShowProblems(tr("%1 cannot be changed").arg(FIndexFile), Job->Problems());
            return nullptr;
        }
        if (Job->Count() != Shown.Count()) {
            FSeam.ShowError(&FWindow, Changed);
            return nullptr;
        }
    }
    FJob = std::move(Job);
    return FJob.get();
}

void TEditController::ShowRows(const TwzCMB &Shown, const QList<qsizetype> &Selected,
                               qsizetype Current)
{
    TwzEntryStore Entries;
    QHash<qsizetype, QString> NewBytes;
    FJob->Snapshot(Entries, NewBytes);
    auto Archive = std::make_unique<TwzCMB>();
    Archive->AdoptChanged(Shown, std::move(Entries), std::move(NewBytes));
    FShowChanged(std::move(Archive), Selected, Current);
    emit ChangesChanged();
}

void TEditController::ShowProblems(const QString &Text, const QList<TwzPackNotice> &Problems)
{
    const QStringList Lines = ProblemLines(Problems);
    FSeam.ShowError(&FWindow, Lines.isEmpty()
                                  ? Text
                                  : Text + QLatin1Char('\n') + Lines.join(QLatin1Char('\n')));
}

bool TEditController::MayDiscard(const TwzCMB &Shown, const QString &Caption)
{
    if (!HasChanges())
        return true;
    switch (FSeam.AskToSave(&FWindow, tr("Save the changes to %1?").arg(Caption))) {
    case TSaveChoice::Save:
        return Save(Shown, false);
    case TSaveChoice::Discard:
        // The changes go with the archive shown, once it gives way; a
        // failed open leaves both.
        return true;
    case TSaveChoice::Cancel:
        break;
    }
    return false;
}

void TEditController::New()
{
    FJob = std::make_unique<TwzEditJob>();
    FIndexFile.clear();
    FOpenedStamp = TStamp();
    FShowSaved(QString());
    emit ChangesChanged();
}

void TEditController::AddFiles(const TwzCMB &Shown, const QString &Folder, const QString &Start)
{
    const QStringList Files = FSeam.GetOpenFileNames(&FWindow, tr("Add Files"), Start);
    if (!Files.isEmpty())
        AddPaths(Shown, Files, Folder);
}

void TEditController::AddFolder(const TwzCMB &Shown, const QString &Folder, const QString &Start)
{
    const QString Chosen =
        FSeam.BrowseForFolder(&FWindow, tr("Choose the folder to add with its sub-folders"), Start);
    if (!Chosen.isEmpty())
        AddPaths(Shown, {Chosen}, Folder);
}

void TEditController::AddPaths(const TwzCMB &Shown, const QStringList &Paths, const QString &Folder)
{
    TwzEditJob *Edit = Job(Shown);
    if (!Edit)
        return;
    // Each file or folder is named from its own folder: "a.txt", "img\b.png".
    QMap<QString, QStringList> ByFolder;
    for (const QString &Path : Paths) {
        const QFileInfo Info(Path);
        ByFolder[Info.absolutePath()] << Info.fileName();
    }
    QList<qsizetype> Rows;
    QList<TwzPackNotice> Problems;
    for (auto Item = ByFolder.cbegin(); Item != ByFolder.cend(); ++Item) {
        TwzEditInputs::TwzOutcome Outcome =
            TwzEditInputs::Put(*Edit, Item.key(), Item.value(), Folder);
        Rows << Outcome.Rows;
        Problems << Outcome.Problems << Outcome.Skipped;
    }
    if (!Rows.isEmpty())
        ShowRows(Shown, Rows, Rows.first());
    if (!Problems.isEmpty())
        ShowProblems(tr("Not added:"), Problems);
}

void TEditController::Replace(const TwzCMB &Shown, qsizetype Entry, const QString &Start)
{
    if (Entry < 0 || Entry >= Shown.Count())
        return;
    const QString Name = Shown.ItemName(Entry);
    const QString File = FSeam.GetOpenFileName(&FWindow, tr("Replace \"%1\" with").arg(Name),
                                               tr("All Files (*)"), Start);
    if (File.isEmpty())
        return;
    TwzEditJob *Edit = Job(Shown);
    if (!Edit)
        return;
    if (const TwzPackResult Replaced = Edit->Replace(Entry, File); !Replaced.Ok()) {
        ShowProblems(tr("\"%1\" was not replaced:").arg(Name), {Replaced.Notice()});
        return;
    }
    ShowRows(Shown, {Entry}, Entry);
}

void TEditController::Delete(const TwzCMB &Shown, const QList<qsizetype> &Entries)
{
    if (Entries.isEmpty())
        return;
    TwzEditJob *Edit = Job(Shown);
    if (!Edit)
        return;
    Edit->Delete(Entries);
    // The entry that took the place of the first one deleted is selected.
    const qsizetype First = *std::min_element(Entries.cbegin(), Entries.cend());
    const qsizetype Current = std::min(First, Edit->Count() - 1);
    ShowRows(Shown, Current >= 0 ? QList<qsizetype>{Current} : QList<qsizetype>(), Current);
}

void TEditController::Rename(const TwzCMB &Shown, qsizetype Entry, const QString &Name)
{
    Rename(Shown, QList<qsizetype>{Entry}, QStringList{Name});
}

void TEditController::Rename(const TwzCMB &Shown, const QList<qsizetype> &Entries,
                             const QStringList &Names, const QString &Folder)
{
    if (FBusy.Busy || Entries.isEmpty() || Entries.size() != Names.size())
        return;
    for (const qsizetype Entry : Entries) {
        if (Entry < 0 || Entry >= Shown.Count())
            return;
    }
    TwzEditJob *Edit = Job(Shown);
    if (!Edit)
        return;
    const auto Refuse = [&](qsizetype i, const QString &Why) {
        if (Folder.isEmpty()) {
            RefuseRename(Edit->Name(Entries[i]), Names[i], Why);
            return;
        }
        const QString Old = Edit->Name(Entries[i]);
        const QString Text = tr("The folder \"%1\" was not renamed; nothing under it was. "
                                "\"%2\" cannot become \"%3\":")
                                 .arg(Folder, Old, Names[i]);
        FSeam.ShowError(&FWindow, Text + QLatin1Char('\n') + Why);
    };
    // Every name is checked before any changes, so that a refusal leaves
    // them all as they were. Entries are looked up by name, case ignored:
    // another of the same name would be found in its place.
    const TwzIndexWriter Writer(Edit->WriteEncoding());
    QHash<qsizetype, qsizetype> Renamed; // entry -> its place in Entries
    for (qsizetype i = 0; i < Entries.size(); ++i)
        Renamed.insert(Entries[i], i);
    QHash<QString, qsizetype> Taken; // folded new name -> its place in Entries
    for (qsizetype i = 0; i < Entries.size(); ++i) {
        if (Names[i] == Edit->Name(Entries[i]))
            continue;
        TwzPackNotice::TwzKind Kind;
        const QString Why = TwzPackJob::NameRefusal(Names[i], Writer, Kind);
        if (!Why.isEmpty()) {
            Refuse(i, Why);
            return;
        }
        const QString Folded = Names[i].toCaseFolded();
        const qsizetype Other = Edit->Find(Names[i]);
        // An entry outside the batch keeps its name; one inside it may be
        // leaving that name.
        if (Other >= 0 && Other != Entries[i] &&
            (!Renamed.contains(Other) || Names[Renamed.value(Other)].toCaseFolded() == Folded)) {
            Refuse(i, tr("another entry has that name"));
            return;
        }
        // Two of the batch may not come to one name, unless they had one
        // already (case ignored) and only keep it.
        const auto Same = Taken.constFind(Folded);
        if (Same != Taken.constEnd() &&
            Edit->Name(Entries[*Same]).toCaseFolded() != Edit->Name(Entries[i]).toCaseFolded()) {
            Refuse(i, tr("another entry has that name"));
            return;
        }
        Taken.insert(Folded, i);
    }
    for (qsizetype i = 0; i < Entries.size(); ++i) {
        // Checked above, so not expected; the window still shows what the
        // job holds, and says which one stayed.
        if (const TwzPackResult Renamed = Edit->Rename(Entries[i], Names[i]); !Renamed.Ok()) {
            ShowRows(Shown, Entries, Entries.first());
            Refuse(i, Renamed.Reason);
            return;
        }
    }
    ShowRows(Shown, Entries, Entries.first());
}

TwzEditJob::TwzStatus TEditController::RunSave(
    qint64 Items, qint64 Bytes,
    const std::function<TwzEditJob::TwzStatus(const TwzEditJob::TwzProgress &)> &Work)
{
    const TBusyScope Busy(FWindow, FBusy);
    std::unique_ptr<TProgressReporter> Progress = FSeam.CreateProgress(&FWindow, Items);
    Progress->SetByteCount(Bytes);
    std::atomic<qint64> ItemsDone{0};
    std::atomic<qint64> BytesDone{0};
    // Asked before the work starts too, so that a stop at once is a stop.
    bool Stopping = false;
    if (!Progress->Report(0, 0)) {
        FJob->Stop();
        Stopping = true;
    }
    auto Status = TwzEditJob::TwzStatus::Failed;
    std::exception_ptr Error;
    std::unique_ptr<QThread> Thread(QThread::create([&] {
        try {
            Status = Work([&](qint64 EntriesDone, qint64 Written) {
                ItemsDone.store(EntriesDone, std::memory_order_relaxed);
                BytesDone.store(Written, std::memory_order_relaxed);
            });
        } catch (...) {
            Error = std::current_exception();
        }
    }));
    Thread->start();
    while (!Thread->wait(QDeadlineTimer(20))) {
        if (!Stopping && (!Progress->Report(ItemsDone.load(std::memory_order_relaxed),
                                            BytesDone.load(std::memory_order_relaxed)) ||
                          FBusy.CloseRequested)) {
            FJob->Stop();
            Stopping = true;
        }
    }
    Progress.reset();
    if (Error)
        std::rethrow_exception(Error);
    return Status;
}

bool TEditController::Saved(TwzEditJob::TwzStatus Status, const QString &Target, bool &Retry)
{
    Retry = false;
    switch (Status) {
    case TwzEditJob::TwzStatus::Done:
        FShowSaved(FJob->IndexFile());
        return true;
    case TwzEditJob::TwzStatus::Cancelled:
        if (!FBusy.CloseRequested)
            FSeam.ShowMessage(&FWindow, tr("Saving was stopped. %1 is as it was; the changes are "
                                           "kept.")
                                            .arg(Target));
        return false;
    case TwzEditJob::TwzStatus::Refused: {
        QStringList Unreadable;
        for (const TwzPackNotice &Problem : FJob->Problems()) {
            if (Problem.Kind == TwzPackNotice::TwzKind::Unreadable)
                Unreadable << Problem.Path;
        }
        if (!Unreadable.isEmpty() && Unreadable.size() == FJob->Problems().size()) {
            Retry = FSeam.Confirm(&FWindow,
                                  tr("These %n entries cannot be read from the data file, so the "
                                     "saved archive cannot hold them. Save without them?",
                                     nullptr, int(Unreadable.size())),
                                  Unreadable, tr("Save Without Them"));
            return false;
        }
        ShowProblems(tr("%1 was not saved:").arg(Target), FJob->Problems());
        return false;
    }
    case TwzEditJob::TwzStatus::Failed:
        break;
    }
    ShowProblems(tr("%1 could not be saved; it is as it was:").arg(Target), FJob->Problems());
    return false;
}

bool TEditController::Save(const TwzCMB &Shown, bool Compact)
{
    if (FBusy.Busy)
        return false;
    TwzEditJob *Edit = Job(Shown);
    if (!Edit)
        return false;
    if (Edit->IndexFile().isEmpty())
        return SaveAs(Shown, QString());
    if (!Edit->HasChanges() && !Compact)
        return true;
    // Checked first: the refusal offers a new archive instead.
    if (Edit->ChangedOnDisk()) {
        if (FSeam.Confirm(&FWindow,
                          tr("%1 or its data file has changed on disk since it was opened; "
                             "saving the changes into it could mix the two. Save them as a new "
                             "archive?")
                              .arg(Edit->IndexFile()),
                          {}, tr("Save As...")))
            return SaveAs(Shown, Edit->IndexFile());
        return false;
    }
    TwzEditJob::TwzSaveOptions Options{Compact, false};
    for (;;) {
        qint64 NewRows = 0;
        for (qsizetype Row = 0; Row < Edit->Count(); ++Row)
            NewRows += Edit->HasNewBytes(Row) ? 1 : 0;
        const TwzEditJob::TwzStatus Status = RunSave(
            Compact ? Edit->Count() : NewRows,
            Compact ? Edit->NewBytes() + Edit->KeptBytes() : Edit->NewBytes(),
            [&](const TwzEditJob::TwzProgress &Progress) { return Edit->Save(Options, Progress); });
        bool Retry = false;
        const QString Target = Edit->IndexFile();
        if (Saved(Status, Target, Retry))
            return true;
        if (!Retry || Options.DropUnreadable)
            return false;
        Options.DropUnreadable = true;
    }
}

bool TEditController::SaveAs(const TwzCMB &Shown, const QString &Start)
{
    if (FBusy.Busy)
        return false;
    TwzEditJob *Edit = Job(Shown);
    if (!Edit)
        return false;
    QString File =
        FSeam.GetSaveFileName(&FWindow, tr("Save As"), tr("cmb (*.cmb);;All Files (*)"), Start);
    if (File.isEmpty())
        return false;
    if (QFileInfo(File).suffix().isEmpty())
        File += QStringLiteral(".cmb");
    const QFileInfo Index(File);
    const QString Data =
        Index.absolutePath() + QLatin1Char('/') + Index.completeBaseName() + QStringLiteral(".bin");
    const bool SameArchive =
        !Edit->IndexFile().isEmpty() &&
        Index.absoluteFilePath() == QFileInfo(Edit->IndexFile()).absoluteFilePath();
    const bool OwnData =
        !Edit->DataFilePath().isEmpty() &&
        QFileInfo(Data).absoluteFilePath() == QFileInfo(Edit->DataFilePath()).absoluteFilePath();
    // Another index on this archive's data file would leave the archive
    // with bytes that are no longer its own.
    if (OwnData && !SameArchive) {
        FSeam.ShowError(&FWindow, tr("%1 would take the place of the data file of %2, the archive "
                                     "being changed. Choose another name.")
                                      .arg(Data, Edit->IndexFile()));
        return false;
    }
    if (!OwnData && QFileInfo::exists(Data) &&
        !FSeam.Confirm(&FWindow,
                       tr("%1 exists already. Replace it with the new data file?").arg(Data), {},
                       tr("Replace")))
        return false;
    TwzEditJob::TwzSaveOptions Options{true, false};
    for (;;) {
        const TwzEditJob::TwzStatus Status =
            RunSave(Edit->Count(), Edit->NewBytes() + Edit->KeptBytes(),
                    [&](const TwzEditJob::TwzProgress &Progress) {
                        return Edit->SaveAs(File, QString(), Options, Progress);
                    });
        bool Retry = false;
        if (Saved(Status, File, Retry))
            return true;
        if (!Retry || Options.DropUnreadable)
            return false;
        Options.DropUnreadable = true;
    }
}

bool TEditController::RefuseUnsaved(const TwzCMB &Shown, const QList<qsizetype> &Entries)
{
    if (!Shown.HasNewBytes())
        return false;
    QStringList Names;
    for (const qsizetype Entry : Entries) {
        if (!Shown.ItemSource(Entry).isEmpty())
            Names << Shown.ItemName(Entry);
    }
    if (Names.isEmpty())
        return false;
    if (Names.size() > MostLines) {
        const qsizetype More = Names.size() - MostLines;
        Names.resize(MostLines);
        Names << tr("... and %1 more").arg(More);
    }
    FSeam.ShowWarningMessage(&FWindow, tr("Added and replaced entries can be written out once "
                                          "the archive has been saved:") +
                                           QLatin1Char('\n') + Names.join(QLatin1Char('\n')));
    return true;
}

void TEditController::RefuseRename(const QString &Old, const QString &Name, const QString &Why)
{
    FSeam.ShowError(&FWindow, tr("\"%1\" was not renamed to \"%2\":").arg(Old, Name) +
                                  QLatin1Char('\n') + Why);
}
