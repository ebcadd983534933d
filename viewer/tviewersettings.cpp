#include "tviewersettings.h"

#include "twzapplication.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

#include <cerrno>
#include <cstring>
#include <sys/stat.h>

namespace {

const QString GeometryKey = QStringLiteral("window/geometry");
const QString DetailsKey = QStringLiteral("view/details");
const QString FolderTreeKey = QStringLiteral("view/folderTree");
const QString FilterShownKey = QStringLiteral("view/filterShown");
const QString FilterTextKey = QStringLiteral("view/filterText");
const QString PreviewKey = QStringLiteral("view/preview");
const QString PreviewSplitterKey = QStringLiteral("view/previewSplitter");
const QString IndexEncodingKey = QStringLiteral("view/indexEncoding");
const QString LanguageKey = QStringLiteral("view/language");
const QString WriteOutFolderKey = QStringLiteral("writeOut/folder");
const QString RecentFilesKey = QStringLiteral("recentFiles");

// Why the settings must not be read or written at Path, or empty when they
// may: it is a regular file (also through a link) or there is nothing yet.
// Reading a FIFO would block the window's start, and saving over a link to
// a device would write to the device or replace it.
QString Unusable(const QString &Path)
{
    const QByteArray Name = QFile::encodeName(Path);
    struct stat Link;
    if (::lstat(Name.constData(), &Link) != 0)
        return errno == ENOENT || errno == ENOTDIR ? QString()
                                                   : QString::fromLocal8Bit(std::strerror(errno));
    struct stat Target = Link;
    if (S_ISLNK(Link.st_mode) && ::stat(Name.constData(), &Target) != 0)
        return errno == ENOENT
                   ? QCoreApplication::translate("TViewerSettings", "the link leads nowhere")
                   : QString::fromLocal8Bit(std::strerror(errno));
    if (S_ISREG(Target.st_mode))
        return QString();
    if (S_ISFIFO(Target.st_mode))
        return QCoreApplication::translate("TViewerSettings", "it is a named pipe");
    if (S_ISDIR(Target.st_mode))
        return QCoreApplication::translate("TViewerSettings", "it is a folder");
    if (S_ISCHR(Target.st_mode) || S_ISBLK(Target.st_mode))
        return QCoreApplication::translate("TViewerSettings", "it is a device");
    return QCoreApplication::translate("TViewerSettings", "it is not a regular file");
}

} // namespace

TViewerSettings::TViewerSettings()
{
    const QString Path = FileName();
    const QString Why = Unusable(Path);
    if (Why.isEmpty()) {
        // This one file only: QSettings' fallbacks would open other files
        // unchecked.
        FStore = std::make_unique<QSettings>(Path, QSettings::IniFormat);
        return;
    }
    FProblem = QCoreApplication::translate("TViewerSettings",
                                           "Cannot use the settings file %1 (%2). The defaults are "
                                           "used, and settings are not saved")
                   .arg(Path, Why);
}

TViewerSettings::~TViewerSettings() = default;

QString TViewerSettings::FileName()
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) +
           QLatin1Char('/') + TwzApplication::OrganizationName() + QLatin1Char('/') +
           TwzApplication::Title() + QStringLiteral(".conf");
}

QVariant TViewerSettings::Value(const QString &Key) const
{
    return FStore ? FStore->value(Key) : FMemory.value(Key);
}

void TViewerSettings::SetValue(const QString &Key, const QVariant &Value)
{
    if (FStore)
        FStore->setValue(Key, Value);
    else
        FMemory.insert(Key, Value);
}

void TViewerSettings::Remove(const QString &Key)
{
    if (FStore)
        FStore->remove(Key);
    else
        FMemory.remove(Key);
}

bool TViewerSettings::Flag(const QString &Key) const
{
    // Only a stored "true" is true; anything else is the default, off.
    return Value(Key).toString() == QLatin1String("true");
}

QByteArray TViewerSettings::Geometry() const
{
    return Value(GeometryKey).toByteArray();
}

void TViewerSettings::SetGeometry(const QByteArray &Geometry)
{
    SetValue(GeometryKey, Geometry);
}

bool TViewerSettings::Details() const
{
    return Flag(DetailsKey);
}

void TViewerSettings::SetDetails(bool On)
{
    SetValue(DetailsKey, On);
}

bool TViewerSettings::FolderTree() const
{
    return Flag(FolderTreeKey);
}

void TViewerSettings::SetFolderTree(bool On)
{
    SetValue(FolderTreeKey, On);
}

bool TViewerSettings::FilterShown() const
{
    return Flag(FilterShownKey);
}

QString TViewerSettings::FilterText() const
{
    return FilterShown() ? Value(FilterTextKey).toString() : QString();
}

void TViewerSettings::SetFilter(bool Shown, const QString &Text)
{
    SetValue(FilterShownKey, Shown);
    SetValue(FilterTextKey, Shown ? Text : QString());
}

bool TViewerSettings::Preview() const
{
    return Flag(PreviewKey);
}

void TViewerSettings::SetPreview(bool On)
{
    SetValue(PreviewKey, On);
}

QByteArray TViewerSettings::PreviewSplitter() const
{
    return Value(PreviewSplitterKey).toByteArray();
}

void TViewerSettings::SetPreviewSplitter(const QByteArray &State)
{
    SetValue(PreviewSplitterKey, State);
}

TwzEncoding TViewerSettings::IndexEncoding() const
{
    // Stored by name, so that a value from elsewhere reads as Auto.
    const QString Name = Value(IndexEncodingKey).toString();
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
        SetValue(IndexEncodingKey, QStringLiteral("shift_jis"));
        return;
    case TwzEncoding::Utf8:
        SetValue(IndexEncodingKey, QStringLiteral("utf-8"));
        return;
    case TwzEncoding::Auto:
        break;
    }
    Remove(IndexEncodingKey);
}

TLanguage::TChoice TViewerSettings::Language() const
{
    return TLanguage::FromKey(Value(LanguageKey).toString());
}

void TViewerSettings::SetLanguage(TLanguage::TChoice Choice)
{
    SetValue(LanguageKey, TLanguage::Key(Choice));
}

QString TViewerSettings::WriteOutFolder() const
{
    const QString Folder = Value(WriteOutFolderKey).toString();
    return QDir::isAbsolutePath(Folder) && QFileInfo(Folder).isDir() ? Folder : QString();
}

void TViewerSettings::SetWriteOutFolder(const QString &Folder)
{
    SetValue(WriteOutFolderKey, Folder);
}

QStringList TViewerSettings::RecentFiles() const
{
    QStringList Files;
    for (const QString &File : Value(RecentFilesKey).toStringList()) {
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
    SetValue(RecentFilesKey, Files);
}
