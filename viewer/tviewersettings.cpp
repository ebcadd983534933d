#include "tviewersettings.h"

#include "twzapplication.h"

#include <QDir>
#include <QFileInfo>

namespace {

const QString GeometryKey = QStringLiteral("window/geometry");
const QString DetailsKey = QStringLiteral("view/details");
const QString FilterShownKey = QStringLiteral("view/filterShown");
const QString FilterTextKey = QStringLiteral("view/filterText");
const QString PreviewKey = QStringLiteral("view/preview");
const QString PreviewSplitterKey = QStringLiteral("view/previewSplitter");
const QString IndexEncodingKey = QStringLiteral("view/indexEncoding");
const QString LanguageKey = QStringLiteral("view/language");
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

bool TViewerSettings::Preview() const
{
    return Flag(PreviewKey);
}

void TViewerSettings::SetPreview(bool On)
{
    FStore.setValue(PreviewKey, On);
}

QByteArray TViewerSettings::PreviewSplitter() const
{
    return FStore.value(PreviewSplitterKey).toByteArray();
}

void TViewerSettings::SetPreviewSplitter(const QByteArray &State)
{
    FStore.setValue(PreviewSplitterKey, State);
}

TwzEncoding TViewerSettings::IndexEncoding() const
{
    // Stored by name, so that a value from elsewhere reads as Auto.
    const QString Name = FStore.value(IndexEncodingKey).toString();
    if (Name == QLatin1String("shift_jis"))
        return TwzEncoding::Cp932;
    if (Name == QLatin1String("utf-8"))
        return TwzEncoding::Utf8;
    return TwzEncoding::Auto;
}

void TViewerSettings::SetIndexEncoding(TwzEncoding Encoding)
{
    switch (Encoding) {
    case TwzEncoding::Cp932:
        FStore.setValue(IndexEncodingKey, QStringLiteral("shift_jis"));
        return;
    case TwzEncoding::Utf8:
        FStore.setValue(IndexEncodingKey, QStringLiteral("utf-8"));
        return;
    case TwzEncoding::Auto:
        break;
    }
    FStore.remove(IndexEncodingKey);
}

TLanguage::TChoice TViewerSettings::Language() const
{
    return TLanguage::FromKey(FStore.value(LanguageKey).toString());
}

void TViewerSettings::SetLanguage(TLanguage::TChoice Choice)
{
    FStore.setValue(LanguageKey, TLanguage::Key(Choice));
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
