#pragma once

#include "twzentrystatus.h"
#include "twzentrystore.h"
#include "twzerrors.h"
#include "twzlinedecoder.h"
#include "twznameindex.h"
#include "twzpartedwalk.h"

#include <QHash>
#include <QIODevice>
#include <QString>
#include <QStringList>
#include <QUtf8StringView>

#include <functional>
#include <iterator>

// A .cmb archive: the entries of its index and the data file they are cut
// from. Loading is all-or-nothing; a copy streams an entry in bounded
// chunks. An archive is used from one thread at a time. Entries are kept
// compact (see TwzEntryStore): TwzBCDItem is a copy made when one is asked
// for.
class TwzCMB
{
public:
    class TwzBCDItem
    {
    public:
        QString Name;
        qint32 Offset = 0;
        qint32 Size = 0;
    };

    // The entries as a sized, indexable, iterable range of TwzBCDItem values.
    class TwzItems
    {
    public:
        class TwzIterator
        {
        public:
            using iterator_category = std::forward_iterator_tag;
            using value_type = TwzBCDItem;
            using difference_type = qsizetype;
            using pointer = void;
            using reference = TwzBCDItem;

            TwzIterator() = default;
            TwzIterator(const TwzCMB *Archive, qsizetype Index) : FArchive(Archive), FIndex(Index)
            {
            }
            TwzBCDItem operator*() const { return FArchive->Item(FIndex); }
            TwzIterator &operator++()
            {
                ++FIndex;
                return *this;
            }
            TwzIterator operator++(int)
            {
                TwzIterator before = *this;
                ++FIndex;
                return before;
            }
            bool operator==(const TwzIterator &Other) const { return FIndex == Other.FIndex; }

        private:
            const TwzCMB *FArchive = nullptr;
            qsizetype FIndex = 0;
        };

        explicit TwzItems(const TwzCMB &Archive) : FArchive(&Archive) {}
        qsizetype size() const { return FArchive->Count(); }
        bool isEmpty() const { return size() == 0; }
        bool empty() const { return isEmpty(); }
        TwzBCDItem at(qsizetype Index) const { return FArchive->Item(Index); }
        TwzBCDItem operator[](qsizetype Index) const { return at(Index); }
        TwzIterator begin() const { return TwzIterator(FArchive, 0); }
        TwzIterator end() const { return TwzIterator(FArchive, size()); }

    private:
        const TwzCMB *FArchive;
    };

    TwzCMB() = default;

    // Reads an index into the archive, all or nothing. Throws
    // TwzFileOpenError (with the system's reason: a missing file too),
    // TwzConvertError or TwzOutOfMemoryError, each with the file name,
    // leaving everything as it was.
    void OpenIndex(const QString &FileName, TwzEncoding Encoding = TwzEncoding::Auto);
    // The same, but a missing file is false rather than an error.
    bool LoadIndex(const QString &FileName, TwzEncoding Encoding = TwzEncoding::Auto);

    // Reads an index without keeping it: Visit sees every entry in index
    // order, its name as UTF-8 that lasts for the call. For listing very
    // large indexes. Throws as OpenIndex does, and TwzNotAnIndexError when
    // the file has no section line at all (there is no archive to keep that
    // would say so).
    static void ScanIndex(const QString &FileName, TwzEncoding Encoding,
                          const std::function<void(const TwzEntryView &Entry)> &Visit);

    // The same on two threads for a large index: see TwzPartedWalk.
    static void ScanIndex(const QString &FileName, TwzEncoding Encoding,
                          TwzPartedWalk::TwzSink &First, TwzPartedWalk::TwzSink &Second);

    // Appends the entry names in index order; returns their number.
    int GetItemNames(QStringList &List) const;

    // Writes the first readable entry whose name equals Name (case folded)
    // at Stream's position, then sets the position to 0. False when none
    // could be read; nothing of a failed entry stays in Stream. Throws
    // TwzStreamWriteError when Stream refuses bytes.
    bool ExtractItem(QIODevice &Stream, const QString &Name) const
    {
        return CopyItem(Stream, Name).Ok();
    }
    // The same, saying why it failed: NotFound, or EntryUnreadable with the
    // reason of the entry tried.
    TwzEntryResult CopyItem(QIODevice &Stream, const QString &Name) const;

    // The first entry named Name that lies within a data file of
    // DataFileSize bytes (-1: there is none to read); when none does, the
    // last one of that name; -1 when no entry has the name. Extraction and
    // copies pick their entry by it.
    qsizetype FirstReadableItem(const QString &Name, qint64 DataFileSize) const;

    TwzItems Items() const { return TwzItems(*this); }

    // One entry by its index in index order, without a copy of the rest.
    qsizetype Count() const { return FEntries.Count(); }
    TwzBCDItem Item(qsizetype Index) const
    {
        return TwzBCDItem{ItemName(Index), ItemOffset(Index), ItemSize(Index)};
    }
    QString ItemName(qsizetype Index) const { return FEntries.Name(Index); }
    // The name as stored, for comparing and sorting without a QString.
    QUtf8StringView ItemNameUtf8(qsizetype Index) const
    {
        const QByteArrayView name = FEntries.NameUtf8(Index);
        return QUtf8StringView(name.data(), name.size());
    }
    qint32 ItemOffset(qsizetype Index) const { return FEntries.Offset(Index); }
    qint32 ItemSize(qsizetype Index) const { return FEntries.Size(Index); }
    // The entries as stored, for building views over them (a folder tree).
    const TwzEntryStore &Entries() const { return FEntries; }
    // Bytes held by the entries and the name lookup, for measuring.
    qint64 MemoryUse() const { return FEntries.MemoryUse() + FNames.MemoryUse(); }
    // The index as it was given to LoadIndex.
    QString IndexFileName() const { return FIndexFileName; }
    // Whether the file has any section line. One with none (empty, binary,
    // a data file by mistake) loads as an empty archive, but is not an index.
    bool IsIndex() const { return FIsIndex; }
    // The data file's full path: the index's folder and the data file line,
    // "\" and "/" both separating folders, "." and ".." resolved. Empty when
    // there is none to read; NoDataFileReason() then says why.
    QString DataFileName() const { return FDataFileName; }
    // The data file line as the index holds it; empty when it has none.
    QString DataFileLine() const { return FDataFileLine; }
    // Whether the data file line leads out of the index's folder (from the
    // root, a drive, or by ".."): it is refused, so that reading an archive
    // never reads some other file, and DataFileName() is empty.
    bool DataFileRefused() const { return FDataFileRefused; }
    // Why DataFileName() is empty ("the index names no data file",
    // "..\x.bin: leads out of the index's folder"); empty when there is a
    // data file to read.
    QString NoDataFileReason() const { return FNoDataFileReason; }
    TwzEncoding Encoding() const { return FEncoding; }

    // The same archive as From with the entries a change will save, shown
    // before the save: index, data file and encoding stay From's. NewBytes
    // maps an entry to the file its bytes come from until they are saved;
    // such an entry's offset is -1, so that nothing reads it from the data
    // file.
    void AdoptChanged(const TwzCMB &From, TwzEntryStore &&Entries,
                      QHash<qsizetype, QString> &&NewBytes);
    // An archive of the one entry Index of From whose bytes are not saved
    // yet (ItemSource is not empty): its data file is the file they come
    // from, so that what reads data files reads them.
    void AdoptUnsaved(const TwzCMB &From, qsizetype Index);
    // The file an entry's new bytes come from; empty when they are in the
    // data file.
    QString ItemSource(qsizetype Index) const
    {
        return FNewBytes.isEmpty() ? QString() : FNewBytes.value(Index);
    }
    bool HasNewBytes() const { return !FNewBytes.isEmpty(); }

    // Builds the name lookup now rather than on the first lookup, for a
    // caller that has a better moment for it (a window while it loads).
    void PrepareLookup() const { BuildLookup(); }

    // Index of the first entry named Name, then of the next equal one; -1 at the end.
    qsizetype FindItem(const QString &Name) const;
    qsizetype NextItemOfSameName(qsizetype Index) const;

    // The reasons NoDataFileReason() gives.
    static QString NoDataFileNamed()
    {
        return QCoreApplication::translate("TwzCMB", "the index names no data file");
    }
    static QString LeadsOutOfFolder()
    {
        return QCoreApplication::translate("TwzCMB", "leads out of the index's folder");
    }

private:
    void BuildLookup() const;

    QString FIndexFileName;
    bool FIsIndex = false;
    QString FDataFileName;
    QString FDataFileLine;
    bool FDataFileRefused = false;
    QString FNoDataFileReason = NoDataFileNamed();
    TwzEntryStore FEntries;
    TwzEncoding FEncoding = TwzEncoding::Auto;
    QHash<qsizetype, QString> FNewBytes;

    // Built on the first lookup so that listing a large index stays quick.
    mutable TwzNameIndex FNames;
};

Q_DECLARE_TYPEINFO(TwzCMB::TwzBCDItem, Q_RELOCATABLE_TYPE);
