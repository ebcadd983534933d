// Entry names from arbitrary bytes, in an index beside its data file,
// written out by the extraction job into sandbox/extract beside
// sandbox/outside/sentinel and symbolic links that point outside. Aborts if
// anything appears or changes outside extract/, if a written file lies
// outside it or holds other bytes than its entry's, if an unreadable entry
// is reported written, or if a failed entry leaves a file behind.
#include "fuzzsandbox.h"

#include "twzcmb.h"
#include "twzerrors.h"
#include "twzextraction.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QSet>

#include <cstddef>
#include <cstdint>
#include <cstdlib>

namespace {

const QByteArray SentinelBytes = "must never change\n";

struct TSandbox
{
    QString Root, Extract, Outside, Sentinel, Archive;
};

const TSandbox &Sandbox()
{
    static const TSandbox box = [] {
        TSandbox b;
        b.Root = TFuzzSandbox::Folder();
        b.Extract = b.Root + QStringLiteral("/extract");
        b.Outside = b.Root + QStringLiteral("/outside");
        b.Sentinel = b.Outside + QStringLiteral("/sentinel");
        b.Archive = b.Root + QStringLiteral("/archive");
        QDir().mkpath(b.Outside);
        QDir().mkpath(b.Archive);
        QFile sentinel(b.Sentinel);
        if (!sentinel.open(QIODevice::WriteOnly) ||
            sentinel.write(SentinelBytes) != SentinelBytes.size())
            abort();
        return b;
    }();
    return box;
}

// extract/ afresh, with links that lead out of it.
void ResetExtract(const TSandbox &Box)
{
    QDir(Box.Extract).removeRecursively();
    if (!QDir().mkpath(Box.Extract))
        abort();
    QFile::link(QStringLiteral("../outside"), Box.Extract + QStringLiteral("/out"));
    QFile::link(Box.Sentinel, Box.Extract + QStringLiteral("/sentinel"));
    QFile::link(QStringLiteral("/"), Box.Extract + QStringLiteral("/root"));
}

void CheckOutside(const TSandbox &Box)
{
    const QStringList rootEntries = QDir(Box.Root).entryList(QDir::AllEntries | QDir::Hidden |
                                                             QDir::System | QDir::NoDotAndDotDot);
    if (rootEntries != QStringList{QStringLiteral("archive"), QStringLiteral("extract"),
                                   QStringLiteral("outside")})
        abort();
    const QStringList outsideEntries =
        QDir(Box.Outside)
            .entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    if (outsideEntries != QStringList{QStringLiteral("sentinel")})
        abort();
    QFile sentinel(Box.Sentinel);
    if (!QFileInfo(Box.Sentinel).isFile() || QFileInfo(Box.Sentinel).isSymLink() ||
        !sentinel.open(QIODevice::ReadOnly) || sentinel.readAll() != SentinelBytes)
        abort();
}

// The names, one a line, as bytes: the index reader decides how they read
// (UTF-8 when the whole index is valid UTF-8, otherwise CP932). Line breaks
// and NUL cannot be part of a name in an index, and a header name would
// make it another index.
QList<QByteArray> NamesFrom(QByteArrayView Bytes)
{
    QList<QByteArray> names;
    const QByteArrayList lines = Bytes.toByteArray().split('\n');
    for (QByteArray name : lines) {
        name.replace('\r', ' ').replace('\0', ' ');
        if (name.trimmed().compare("BinaryCombineData", Qt::CaseInsensitive) == 0)
            continue;
        names.append(name);
        if (names.size() == 64)
            break;
    }
    return names;
}

bool WriteAll(const QString &Path, const QByteArray &Bytes)
{
    QFile file(Path);
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) &&
           file.write(Bytes) == Bytes.size();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *Data, size_t Size)
{
    const QByteArrayView bytes(reinterpret_cast<const char *>(Data), static_cast<qsizetype>(Size));
    const TSandbox &box = Sandbox();
    ResetExtract(box);

    // Every entry holds its own name as bytes; every fifth lies past the end
    // of the data file.
    const QList<QByteArray> names = NamesFrom(bytes);
    QByteArray index = "[BinaryCombineData]\r\ndata.bin\r\n\r\n";
    QByteArray data;
    QList<QByteArray> contents;
    QList<bool> readable;
    for (qsizetype i = 0; i < names.size(); ++i) {
        const bool past = (i + qsizetype(Size)) % 5 == 3;
        const QByteArray content = names[i].repeated(1 + int(i % 3));
        index += '[' + names[i] + "]\r\n" +
                 QByteArray::number(past ? data.size() + 1000 : data.size()) + "\r\n" +
                 QByteArray::number(content.size()) + "\r\n\r\n";
        if (!past)
            data += content;
        contents.append(content);
        readable.append(!past);
    }
    if (!WriteAll(box.Archive + QStringLiteral("/index.cmb"), index) ||
        !WriteAll(box.Archive + QStringLiteral("/data.bin"), data))
        abort();

    TwzCMB archive;
    try {
        if (!archive.LoadIndex(box.Archive + QStringLiteral("/index.cmb")))
            abort();
    } catch (const TwzError &) {
        abort(); // the numbers are written by this harness
    }
    // A CP932 lead byte may take the closing bracket as its second byte.
    if (archive.Count() != names.size())
        return 0;

    // The bytes each written path may hold: with two threads, equal paths
    // may be written in either order.
    QHash<QString, QSet<QByteArray>> allowed;
    {
        TwzExtraction job(archive);
        job.Open(box.Extract); // the sandbox's own folder: a throw is a fault
        job.SetKeepExisting(Size % 3 == 0);
        job.SetThreads(Size % 2 ? 2 : 1);
        job.AddAllEntries();
        job.Run([&](const TwzExtraction::TwzResult &Result) {
            if (!Result.Ok() || Result.IsFolder)
                return;
            if (!readable[Result.Index])
                abort(); // a failure reported as success
            const QFileInfo info(Result.Path);
            const QString canonical = info.canonicalFilePath();
            if (!canonical.startsWith(QFileInfo(box.Extract).canonicalFilePath() +
                                      QLatin1Char('/')) ||
                info.isSymLink())
                abort();
            allowed[canonical].insert(contents[Result.Index]);
        });
    }
    CheckOutside(box);

    // Nothing but the written files, their folders and the planted links.
    QDirIterator it(box.Extract,
                    QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QFileInfo info(it.next());
        if (info.isSymLink() || info.isDir())
            continue;
        const auto found = allowed.constFind(info.canonicalFilePath());
        if (found == allowed.constEnd())
            abort(); // a leftover temporary or partial file
        QFile file(info.filePath());
        if (!file.open(QIODevice::ReadOnly) || !found->contains(file.readAll()))
            abort();
    }
    return 0;
}
