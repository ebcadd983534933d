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

std::optional<TwzPackNotice> Problem(const QString &Path, int Error)
{
    return TwzPackNotice{Path, TwzSystemReason(Error)};
}

bool Exists(int Folder, const char *Name, struct stat &St)
{
    return ::fstatat(Folder, Name, &St, AT_SYMLINK_NOFOLLOW) == 0;
}

// Gives Interim's file the name Data too, in place of what Data was. On a
// file system without hard links it is renamed instead.
int LinkOver(int Folder, const char *Interim, const char *Data)
{
    if (::unlinkat(Folder, Data, 0) != 0 && errno != ENOENT)
        return errno;
    if (::linkat(Folder, Interim, Folder, Data, 0) == 0)
        return 0;
    if (errno != EPERM && errno != EOPNOTSUPP && errno != EMLINK)
        return errno;
    return ::renameat(Folder, Interim, Folder, Data) == 0 ? 0 : errno;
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

int TwzDataFileSwap::PrepareIndex(TwzAtomicFile &File, int Folder, QByteArrayView Index)
{
    if (const int error = File.Create(Folder))
        return error;
    if (const int error = TwzWriteAll(File.Handle(), Index.data(), size_t(Index.size())))
        return error;
    // On disk before its name replaces the old index.
    return ::fdatasync(File.Handle()) == 0 ? 0 : errno;
}

std::optional<TwzPackNotice> TwzDataFileSwap::Swap(int Folder, const QString &IndexFile,
                                                   const QString &DataFile, TwzAtomicFile &Data,
                                                   TwzAtomicFile &First, TwzAtomicFile &Final)
{
    const QByteArray indexName = QFile::encodeName(QFileInfo(IndexFile).fileName());
    const QByteArray dataName = QFile::encodeName(QFileInfo(DataFile).fileName());
    const QByteArray interim = InterimName(dataName);
    // Not replacing: a file of that name is one the last writer left, which
    // Finish has dealt with, or not this program's.
    if (const int error = Data.Publish(interim.constData(), false))
        return Problem(DataFile, error);
    auto removeInterim = qScopeGuard([&] { ::unlinkat(Folder, interim.constData(), 0); });
    if (const int error = First.Publish(indexName.constData(), true))
        return Problem(IndexFile, error);
    // From here the archive is the new one.
    removeInterim.dismiss();
    if (const int error = LinkOver(Folder, interim.constData(), dataName.constData()))
        return Problem(DataFile, error);
    if (const int error = Final.Publish(indexName.constData(), true))
        return Problem(IndexFile, error);
    ::unlinkat(Folder, interim.constData(), 0);
    return std::nullopt;
}

std::optional<TwzPackNotice> TwzDataFileSwap::Finish(const QString &IndexFile)
{
    const QByteArray folderPath = QFile::encodeName(QFileInfo(IndexFile).absolutePath());
    const int folder =
        TwzOpenAt(AT_FDCWD, folderPath.constData(), O_PATH | O_DIRECTORY | O_CLOEXEC);
    if (folder < 0)
        return Problem(IndexFile, errno);
    const auto closeFolder = qScopeGuard([folder] { ::close(folder); });

    // What cannot be read as an index has no interrupted swap to finish;
    // the caller's own reading says what is wrong with it.
    QByteArray index;
    TwzIndexContent content;
    try {
        index = TwzRegularFile::ReadAll(IndexFile);
        content = TwzIndexReader::Walk(index, TwzEncoding::Auto, [](const TwzEntryView &) {});
    } catch (const TwzError &) {
        return std::nullopt;
    }
    if (!content.DataFileLine || content.DataFileLine->contains(QLatin1Char('\\')) ||
        content.DataFileLine->contains(QLatin1Char('/')))
        return std::nullopt;
    const QByteArray lineName = QFile::encodeName(*content.DataFileLine);
    const QByteArray dataName = DataNameOf(lineName);
    struct stat interimSt, dataSt;
    if (dataName.isEmpty()) {
        // The index names the data file: an interim name left beside it
        // is no index's, whether the crash came before or after the swap.
        const QByteArray interim = InterimName(lineName);
        if (Exists(folder, interim.constData(), interimSt) && S_ISREG(interimSt.st_mode) &&
            ::unlinkat(folder, interim.constData(), 0) != 0 && errno != ENOENT)
            return Problem(QFileInfo(IndexFile).dir().filePath(QFile::decodeName(interim)), errno);
        return std::nullopt;
    }

    // The index names the interim name: the fresh data file is the
    // archive's. It takes the data file's name, if it has not yet.
    const QString dataFile = QFileInfo(IndexFile).dir().filePath(QFile::decodeName(dataName));
    const bool hasInterim = Exists(folder, lineName.constData(), interimSt);
    const bool hasData = Exists(folder, dataName.constData(), dataSt);
    if (!hasInterim && !hasData)
        return TwzPackNotice{
            IndexFile,
            Tr(QT_TRANSLATE_NOOP("TwzDataFileSwap", "names the data file %1, which is missing"))
                .arg(QFile::decodeName(lineName))};
    if (hasInterim &&
        !(hasData && dataSt.st_ino == interimSt.st_ino && dataSt.st_dev == interimSt.st_dev)) {
        if (const int error = LinkOver(folder, lineName.constData(), dataName.constData()))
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
    if (const int error = PrepareIndex(file, folder, final.Bytes()))
        return Problem(IndexFile, error);
    const QByteArray indexName = QFile::encodeName(QFileInfo(IndexFile).fileName());
    if (const int error = file.Publish(indexName.constData(), true))
        return Problem(IndexFile, error);
    ::unlinkat(folder, lineName.constData(), 0);
    return std::nullopt;
}
