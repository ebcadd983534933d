#include "tviewersettings.h"

#include "twzapplication.h"

#include <QDir>
#include <QFileInfo>

namespace {

const QString GeometryKey = QStringLiteral("window/geometry");
const QString DetailsKey = QStringLiteral("view/details");
const QString FilterShownKey = QStringLiteral("view/filterShown");
const QString FilterTextKey = QStringLiteral("view/filterText");
const QString WriteOutFolderKey = QStringLiteral("writeOut/folder");
const QString RecentFilesKey = QStringLiteral("recentFiles");

} // namespace

TViewerSettings::TViewerSettings()
    : FStore(TwzApplication::OrganizationName(), TwzApplication::Title())
{
}

QString TViewerSettings::FileName()
{
    return TViewerSettings().FStore.fileName();
}

bool TViewerSettings::Flag(const QString &Key) const
{
    // Only a stored "true" is true; anything else is the default, off.
    return FStore.value(Key).toString() == QLatin1String("true");
}

QByteArray TViewerSettings::Geometry() const
{
    return FStore.value(GeometryKey).toByteArray();
}

void TViewerSettings::SetGeometry(const QByteArray &Geometry)
{
    FStore.setValue(GeometryKey, Geometry);
}

bool TViewerSettings::Details() const
{
    return Flag(DetailsKey);
}

void TViewerSettings::SetDetails(bool On)
{
    FStore.setValue(DetailsKey, On);
}

bool TViewerSettings::FilterShown() const
{
    return Flag(FilterShownKey);
}

QString TViewerSettings::FilterText() const
{
    return FilterShown() ? FStore.value(FilterTextKey).toString() : QString();
}

void TViewerSettings::SetFilter(bool Shown, const QString &Text)
{
    FStore.setValue(FilterShownKey, Shown);
    FStore.setValue(FilterTextKey, Shown ? Text : QString());
}

QString TViewerSettings::WriteOutFolder() const
{
    const QString Folder = FStore.value(WriteOutFolderKey).toString();
    return QDir::isAbsolutePath(Folder) && QFileInfo(Folder).isDir() ? Folder : QString();
}

void TViewerSettings::SetWriteOutFolder(const QString &Folder)
{
    FStore.setValue(WriteOutFolderKey, Folder);
}

QStringList TViewerSettings::RecentFiles() const
{
    QStringList Files;
    for (const QString &File : FStore.value(RecentFilesKey).toStringList()) {
        if (QDir::isAbsolutePath(File) && !Files.contains(File))
            Files << File;
        if (Files.size() == MaxRecentFiles)
            break;
    }
    return Files;
}

void TViewerSettings::AddRecentFile(const QString &FileName)
{
    QStringList Files = RecentFiles();
    Files.removeAll(FileName);
    Files.prepend(FileName);
    while (Files.size() > MaxRecentFiles)
        Files.removeLast();
    FStore.setValue(RecentFilesKey, Files);
}
