#include "tindexdrop.h"

#include "twzindexreader.h"

#include <QFile>
#include <QFileInfo>
#include <QMimeData>
#include <QUrl>

bool TIndexDrop::LooksLikeIndex(const QString &FileName)
{
    QFile File(FileName);
    if (!QFileInfo(FileName).isFile() || !File.open(QIODevice::ReadOnly))
        return false;
    const QByteArray Head = File.read(4096);
    const QList<QByteArrayView> Lines =
        TwzIndexReader::SplitLines(TwzIndexReader::TextBeforeNul(Head));
    for (qsizetype i = 0; i < Lines.size() && i < 8; ++i) {
        const QByteArrayView Line = TwzIndexReader::Trim(Lines[i]);
        if (Line.size() >= 2 && Line.front() == '[' && Line.back() == ']')
            return true;
    }
    return false;
}

QStringList TIndexDrop::LocalFiles(const QMimeData *Data)
{
    QStringList Files;
    if (!Data || !Data->hasUrls())
        return Files;
    for (const QUrl &Url : Data->urls()) {
        if (Url.isLocalFile() && !Url.toLocalFile().isEmpty())
            Files << Url.toLocalFile();
    }
    return Files;
}

QString TIndexDrop::IndexFile(const QMimeData *Data)
{
    if (!Data || !Data->hasUrls())
        return QString();
    for (const QUrl &Url : Data->urls()) {
        if (!Url.isLocalFile())
            continue;
        const QString FileName = Url.toLocalFile();
        if (FileName.endsWith(QLatin1String(".cmb"), Qt::CaseInsensitive) ||
            LooksLikeIndex(FileName))
            return FileName;
    }
    return QString();
}
