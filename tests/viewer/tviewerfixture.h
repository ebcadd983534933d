#pragma once

#include "tentrylistmodel.h"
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
    static QTemporaryDir Folder;
    const QString Config = Folder.filePath(QStringLiteral("config"));
    const QString Temp = Folder.filePath(QStringLiteral("tmp"));
    QDir().mkpath(Config);
    QDir().mkpath(Temp);
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(Config));
    qputenv("TMPDIR", QFile::encodeName(Temp));
}
Q_COREAPP_STARTUP_FUNCTION(UseTestFolders)

// Back to a first start: no settings at all.
inline void ResetSettings()
{
    QSettings Settings(TViewerSettings::FileName(), QSettings::IniFormat);
    Settings.clear();
    Settings.sync();
}

// The names the list shows, top to bottom.
inline QStringList ShownNames(const TEntryListModel &Model)
{
    QStringList Names;
    for (int Row = 0; Row < Model.rowCount(); ++Row)
        Names << Model.Caption(Row);
    return Names;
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
    const QString DataName = FileName + QStringLiteral(".bin");
    QByteArray Index = "[BinaryCombineData]\r\n" + DataName.toUtf8() + "\r\n\r\n";
    QByteArray Data;
    for (const TFixtureEntry &Entry : Entries) {
        const qint64 Offset = Entry.Readable ? Data.size() : qint64(1) << 30;
        Index += '[' + Entry.Name.toUtf8() + "]\r\n" + QByteArray::number(Offset) + "\r\n" +
                 QByteArray::number(Entry.Content.size()) + "\r\n\r\n";
        if (Entry.Readable)
            Data += Entry.Content;
    }
    QFile IndexFile(Folder + QLatin1Char('/') + FileName);
    QFile DataFile(Folder + QLatin1Char('/') + DataName);
    if (!IndexFile.open(QIODevice::WriteOnly) || !DataFile.open(QIODevice::WriteOnly) ||
        IndexFile.write(Index) != Index.size() || DataFile.write(Data) != Data.size())
        return QString();
    return IndexFile.fileName();
}

// The same for entries that are all readable, given as name and content.
inline QString WriteArchive(const QString &Folder, const QString &FileName,
                            const QList<QPair<QString, QByteArray>> &Entries)
{
    QList<TFixtureEntry> All;
    for (const auto &Entry : Entries)
        All.append({Entry.first, Entry.second});
    return WriteEntries(Folder, FileName, All);
}

// Writes raw index text, for indexes that are meant to be broken.
inline QString WriteIndexText(const QString &Folder, const QString &FileName,
                              const QByteArray &Text)
{
    const QString IndexPath = Folder + QLatin1Char('/') + FileName;
    QFile IndexFile(IndexPath);
    if (!IndexFile.open(QIODevice::WriteOnly))
        return QString();
    IndexFile.write(Text);
    return IndexPath;
}
