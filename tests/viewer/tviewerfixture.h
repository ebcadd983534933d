#pragma once

#include "tentrylistmodel.h"
#include "tlanguage.h"
#include "tviewersettings.h"
#include "twzapplication.h"

#include <QByteArray>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QList>
#include <QPair>
#include <QSettings>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

// The window keeps settings and temporary folders; a test keeps them in a
// folder of its own, set before any test runs, never in the user's, and a
// start's sweep of temporary folders sees only this test's.
inline void UseTestFolders()
{
    static QTemporaryDir folder;
    const QString config = folder.filePath(QStringLiteral("config"));
    const QString temp = folder.filePath(QStringLiteral("tmp"));
    QDir().mkpath(config);
    QDir().mkpath(temp);
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(config));
    qputenv("TMPDIR", QFile::encodeName(temp));
}
Q_COREAPP_STARTUP_FUNCTION(UseTestFolders)

// The window's texts in the language of the test's locale, as at a first start.
inline void UseSystemLanguage()
{
    TLanguage::Apply(TLanguage::TChoice::Automatic);
}
Q_COREAPP_STARTUP_FUNCTION(UseSystemLanguage)

// Back to a first start: no settings at all.
inline void ResetSettings()
{
    QSettings settings(TViewerSettings::FileName(), QSettings::IniFormat);
    settings.clear();
    settings.sync();
}

// The names the list shows, top to bottom.
inline QStringList ShownNames(const TEntryListModel &Model)
{
    QStringList names;
    for (int row = 0; row < Model.rowCount(); ++row)
        names << Model.Caption(row);
    return names;
}

// One entry of a fixture archive: a name and its content.
struct TFixtureEntry
{
    QString Name;
    QByteArray Content;
    bool Readable = true; // false: the entry points beyond the data file
};

// Writes a UTF-8 index Folder/FileName with its data file FileName + ".bin".
// Returns the index's path, or an empty string when it cannot be written.
inline QString WriteEntries(const QString &Folder, const QString &FileName,
                            const QList<TFixtureEntry> &Entries)
{
    const QString dataName = FileName + QStringLiteral(".bin");
    QByteArray index = "[BinaryCombineData]\r\n" + dataName.toUtf8() + "\r\n\r\n";
    QByteArray data;
    for (const TFixtureEntry &entry : Entries) {
        const qint64 offset = entry.Readable ? data.size() : qint64(1) << 30;
        index += '[' + entry.Name.toUtf8() + "]\r\n" + QByteArray::number(offset) + "\r\n" +
                 QByteArray::number(entry.Content.size()) + "\r\n\r\n";
        if (entry.Readable)
            data += entry.Content;
    }
    QFile indexFile(Folder + QLatin1Char('/') + FileName);
    QFile dataFile(Folder + QLatin1Char('/') + dataName);
    if (!indexFile.open(QIODevice::WriteOnly) || !dataFile.open(QIODevice::WriteOnly) ||
        indexFile.write(index) != index.size() || dataFile.write(data) != data.size())
        return QString();
    return indexFile.fileName();
}

// The same for entries that are all readable, given as name and content.
inline QString WriteArchive(const QString &Folder, const QString &FileName,
                            const QList<QPair<QString, QByteArray>> &Entries)
{
    QList<TFixtureEntry> all;
    for (const auto &entry : Entries)
        all.append({entry.first, entry.second});
    return WriteEntries(Folder, FileName, all);
}

// Writes raw index text, for indexes that are meant to be broken.
inline QString WriteIndexText(const QString &Folder, const QString &FileName,
                              const QByteArray &Text)
{
    const QString indexPath = Folder + QLatin1Char('/') + FileName;
    QFile indexFile(indexPath);
    if (!indexFile.open(QIODevice::WriteOnly))
        return QString();
    indexFile.write(Text);
    return indexPath;
}
