#include "twzdatafileswap.h"

#include "twzatomicfile.h"
#include "twzerrors.h"
#include "twzindexreader.h"
#include "twzindexwriter.h"
#include "twzregularfile.h"
#include "twzsyscalls.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QScopeGuard>

#include <sys/stat.h>

namespace {

QString Tr(const char *English)
{
    return QCoreApplication::translate("TwzDataFileSwap", English);
}

constexpr QByteArrayView InterimPrefix(".");
constexpr QByteArrayView InterimSuffix(".compacting");

TwzResult Problem(const QString &Path, TwzSystemError Error)
{
    return TwzResult::Failure(Error.Reason(), Path);
}

bool Exists(int Folder, const char *Name, struct stat &St)
{
    return ::fstatat(Folder, Name, &St, AT_SYMLINK_NOFOLLOW) == 0;
}

// Gives Interim's file the name Data too, in place of what Data was. On a
// file system without hard links it is renamed instead.
TwzSystemError LinkOver(int Folder, const char *Interim, const char *Data)
{
    if (::unlinkat(Folder, Data, 0) != 0 && errno != ENOENT)
        return TwzSystemError::Last();
    if (::linkat(Folder, Interim, Folder, Data, 0) == 0)
        return {};
    if (errno != EPERM && errno != EOPNOTSUPP && errno != EMLINK)
        return TwzSystemError::Last();
    return ::renameat(Folder, Interim, Folder, Data) == 0 ? TwzSystemError()
                                                          : TwzSystemError::Last();
}

} // namespace

QByteArray TwzDataFileSwap::InterimName(QByteArrayView DataName)
{
    QByteArray name;
    name.reserve(InterimPrefix.size() + DataName.size() + InterimSuffix.size());
    return name.append(InterimPrefix).append(DataName).append(InterimSuffix);
}

QByteArray TwzDataFileSwap::DataNameOf(QByteArrayView Name)
{
    if (Name.size() <= InterimPrefix.size() + InterimSuffix.size() ||
        !Name.startsWith(InterimPrefix) || !Name.endsWith(InterimSuffix))
        return {};
    return Name
        .sliced(InterimPrefix.size(), Name.size() - InterimPrefix.size() - InterimSuffix.size())
        .toByteArray();
}

TwzSystemError TwzDataFileSwap::PrepareIndex(TwzAtomicFile &File, int Folder, QByteArrayView Index)
{
    if (const TwzSystemError error = File.Create(Folder))
        return error;
    if (const TwzSystemError error = TwzWriteAll(File.Handle(), Index.data(), size_t(Index.size())))
        return error;
    // On disk before its name replaces the old index.
    return ::fdatasync(File.Handle()) == 0 ? TwzSystemError() : TwzSystemError::Last();
}

TwzResult TwzDataFileSwap::Swap(int Folder, const QString &IndexFile, const QString &DataFile,
                                TwzAtomicFile &Data, TwzAtomicFile &First, TwzAtomicFile &Final)
{
    const QByteArray indexName = QFile::encodeName(QFileInfo(IndexFile).fileName());
    const QByteArray dataName = QFile::encodeName(QFileInfo(DataFile).fileName());
    const QByteArray interim = InterimName(dataName);
    // Not replacing: a file of that name is one the last writer left, which
    // Finish has dealt with, or not this program's.
    if (const TwzSystemError error = Data.Publish(interim.constData(), false))
        return Problem(DataFile, error);
    auto removeInterim = qScopeGuard([&] { ::unlinkat(Folder, interim.constData(), 0); });
    if (const TwzSystemError error = First.Publish(indexName.constData(), true))
        return Problem(IndexFile, error);
    // From here the archive is the new one.
    removeInterim.dismiss();
    if (const TwzSystemError error = LinkOver(Folder, interim.constData(), dataName.constData()))
        return Problem(DataFile, error);
    if (const TwzSystemError error = Final.Publish(indexName.constData(), true))
        return Problem(IndexFile, error);
    ::unlinkat(Folder, interim.constData(), 0);
    return {};
}

TwzResult TwzDataFileSwap::Finish(const QString &IndexFile)
{
    const QByteArray folderPath = QFile::encodeName(QFileInfo(IndexFile).absolutePath());
    const int folder =
        TwzOpenAt(AT_FDCWD, folderPath.constData(), O_PATH | O_DIRECTORY | O_CLOEXEC);
    if (folder < 0)
        return Problem(IndexFile, TwzSystemError::Last());
    const auto closeFolder = qScopeGuard([folder] { ::close(folder); });

    // What cannot be read as an index has no interrupted swap to finish;
    // the caller's own reading says what is wrong with it.
    QByteArray index;
    TwzIndexContent content;
    try {
        index = TwzRegularFile::ReadAll(IndexFile);
        content = TwzIndexReader::Walk(index, TwzEncoding::Auto, [](const TwzEntryView &) {});
    } catch (const TwzError &) {
        return {};
    }
    if (!content.DataFileLine || content.DataFileLine->contains(QLatin1Char('\\')) ||
        content.DataFileLine->contains(QLatin1Char('/')))
        return {};
    const QByteArray lineName = QFile::encodeName(*content.DataFileLine);
    const QByteArray dataName = DataNameOf(lineName);
    struct stat interimSt, dataSt;
    if (dataName.isEmpty()) {
        // The index names the data file: an interim name left beside it
        // is no index's, whether the crash came before or after the swap.
        const QByteArray interim = InterimName(lineName);
        if (Exists(folder, interim.constData(), interimSt) && S_ISREG(interimSt.st_mode) &&
            ::unlinkat(folder, interim.constData(), 0) != 0 && errno != ENOENT)
            return Problem(QFileInfo(IndexFile).dir().filePath(QFile::decodeName(interim)),
                           TwzSystemError::Last());
        return {};
    }

    // The index names the interim name: the fresh data file is the
    // archive's. It takes the data file's name, if it has not yet.
    const QString dataFile = QFileInfo(IndexFile).dir().filePath(QFile::decodeName(dataName));
    const bool hasInterim = Exists(folder, lineName.constData(), interimSt);
    const bool hasData = Exists(folder, dataName.constData(), dataSt);
    if (!hasInterim && !hasData)
        return TwzResult::Failure(
            Tr(QT_TRANSLATE_NOOP("TwzDataFileSwap", "names the data file %1, which is missing"))
                .arg(QFile::decodeName(lineName)),
            IndexFile);
    if (hasInterim &&
        !(hasData && dataSt.st_ino == interimSt.st_ino && dataSt.st_dev == interimSt.st_dev)) {
        if (const TwzSystemError error =
                LinkOver(folder, lineName.constData(), dataName.constData()))
            return Problem(dataFile, error);
    }
    // The same index, naming the data file: the line's own bytes without
    // the interim name's ASCII around them, the entries' as they stand.
    TwzIndexWriter final(content.Encoding);
    if (const QByteArray rawData = DataNameOf(content.DataFileLineRaw); !rawData.isEmpty())
        final.BeginRaw(rawData);
    else
        final.Begin(QFile::decodeName(dataName));
    TwzIndexReader::Walk(index, content.Encoding, [&](const TwzEntryView &Entry) {
        final.AppendRaw(Entry.NameRaw, Entry.Offset, Entry.Size);
    });
    TwzAtomicFile file;
    if (const TwzSystemError error = PrepareIndex(file, folder, final.Bytes()))
        return Problem(IndexFile, error);
    const QByteArray indexName = QFile::encodeName(QFileInfo(IndexFile).fileName());
    if (const TwzSystemError error = file.Publish(indexName.constData(), true))
        return Problem(IndexFile, error);
    ::unlinkat(folder, lineName.constData(), 0);
    return {};
}
