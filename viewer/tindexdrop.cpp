/*
 * Picks out what of a drop the viewer can open. LocalFiles collects the local paths among the
 * dropped URLs. IndexFile returns the first local file that ends in .cmb or that LooksLikeIndex
 * accepts because a bracketed section line appears near its start.
 */
#include "tindexdrop.h"

#include "twzindexreader.h"

#include <QFile>
#include <QFileInfo>
#include <QMimeData>
#include <QUrl>

bool TIndexDrop::LooksLikeIndex(const QString &FileName)
{
    QFile file(FileName);
    if (!QFileInfo(FileName).isFile() || !file.open(QIODevice::ReadOnly))
        return false;
    // Only the first 4096 bytes are read and at most eight lines are tested, so a large or binary
    // file is turned down cheaply.
    const QByteArray head = file.read(4096);
    const QList<QByteArrayView> lines =
        TwzIndexReader::SplitLines(TwzIndexReader::TextBeforeNul(head));
    for (qsizetype i = 0; i < lines.size() && i < 8; ++i) {
        const QByteArrayView line = TwzIndexReader::Trim(lines[i]);
        if (line.size() >= 2 && line.front() == '[' && line.back() == ']')
            return true;
    }
    return false;
}

QStringList TIndexDrop::LocalFiles(const QMimeData *Data)
{
    QStringList files;
    if (!Data || !Data->hasUrls())
        return files;
    for (const QUrl &url : Data->urls()) {
        if (url.isLocalFile() && !url.toLocalFile().isEmpty())
            files << url.toLocalFile();
    }
    return files;
}

QString TIndexDrop::IndexFile(const QMimeData *Data)
{
    if (!Data || !Data->hasUrls())
        return QString();
    for (const QUrl &url : Data->urls()) {
        if (!url.isLocalFile())
            continue;
        const QString fileName = url.toLocalFile();
        // The extension is tested first, so a .cmb file is accepted without being opened.
        if (fileName.endsWith(QLatin1String(".cmb"), Qt::CaseInsensitive) ||
            LooksLikeIndex(fileName))
            return fileName;
    }
    return QString();
}
