/*
 * Keeps the viewer's choices in one INI file through QSettings, or in an in-memory hash when the
 * file at that path cannot be used. The constructor works out the path and checks it with Unusable
 * before it creates the store. Every typed getter and setter then goes through Value, SetValue and
 * Remove, which pick the store or the hash, so callers never see which one is in use. The getters
 * turn stored strings back into flags, encodings, languages, folders and lists, and read anything
 * unexpected as the default.
 */
#include "tviewersettings.h"

#include "twzregularfile.h"

#include "twzapplication.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

#include <cerrno>
#include <sys/stat.h>

namespace {

// These are the section/key names as written in the INI file. Renaming one leaves values saved
// under the old name unread.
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

} // namespace

// Whether the settings must not be read or written at Path, and why: they
// may when it is a regular file (also through a link) or there is nothing
// yet. Reading a FIFO would block the window's start, and saving over a link
// to a device would write to the device or replace it.
TViewerSettings::TUnusable TViewerSettings::Unusable(const QString &Path)
{
    const QByteArray name = QFile::encodeName(Path);
    struct stat link;
    // lstat looks at a link itself, so a link is seen as a link before its target is followed.
    if (::lstat(name.constData(), &link) != 0) {
        // Nothing at the path, or a missing folder on the way, means the file can be created on
        // the first save, so the path is usable.
        if (errno == ENOENT || errno == ENOTDIR)
            return {};
        // Any other failure keeps the system's error; Mode 0 records that the file's kind was not
        // learned.
        return {true, TwzSystemError::Last(), 0};
    }
    // For anything but a link, the lstat result already describes the file, so target starts as a
    // copy of it.
    struct stat target = link;
    // A link whose target cannot be stat'ed is reported with S_IFLNK. Problem uses this to say the
    // link leads nowhere when the error is a missing file.
    if (S_ISLNK(link.st_mode) && ::stat(name.constData(), &target) != 0)
        return {true, TwzSystemError::Last(), S_IFLNK};
    if (S_ISREG(target.st_mode))
        return {};
    // A FIFO, device, folder or socket gives no error, only its mode, from which Problem derives
    // the reason for that kind.
    return {true, {}, unsigned(target.st_mode)};
}

TViewerSettings::TViewerSettings()
{
    // The path is checked before QSettings is created, so an unusable file is never opened; FStore
    // then stays null and FMemory takes the values.
    FPath = FileName();
    FUnusable = Unusable(FPath);
    // This one file only: QSettings' fallbacks would open other files unchecked.
    if (!FUnusable.Is)
        FStore = std::make_unique<QSettings>(FPath, QSettings::IniFormat);
}

QString TViewerSettings::Problem() const
{
    if (!FUnusable.Is)
        return QString();
    // Said in the language of the moment: the menu may have changed it.
    const QString why =
        FUnusable.Mode == S_IFLNK && FUnusable.Error.Missing()
            ? QCoreApplication::translate("TViewerSettings", "the link leads nowhere")
        : FUnusable.Error ? FUnusable.Error.Reason()
                          : TwzRegularFile::NotRegularReason(FUnusable.Mode);
    return QCoreApplication::translate("TViewerSettings",
                                       "Cannot use the settings file %1 (%2). The defaults are "
                                       "used, and settings are not saved")
        .arg(FPath, why);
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
    // A key missing from either store comes back as an invalid QVariant. The typed getters read
    // that as their default: empty, false or Auto.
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
    // The text counts only while the filter is shown, so a hidden filter never brings back old
    // text.
    return FilterShown() ? Value(FilterTextKey).toString() : QString();
}

void TViewerSettings::SetFilter(bool Shown, const QString &Text)
{
    SetValue(FilterShownKey, Shown);
    // Hiding the filter also clears the stored text, so the file agrees with what FilterText
    // returns.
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
    const QString name = Value(IndexEncodingKey).toString();
    if (name == QLatin1String("shift_jis"))
        return TwzEncoding::Cp932;
    if (name == QLatin1String("utf-8"))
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
    // Auto is stored as no key at all, and it reads back as Auto through the last return of
    // IndexEncoding.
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
    const QString folder = Value(WriteOutFolderKey).toString();
    // A relative path, or a folder that no longer exists, reads as empty, the same as when none
    // was stored.
    return QDir::isAbsolutePath(folder) && QFileInfo(folder).isDir() ? folder : QString();
}

void TViewerSettings::SetWriteOutFolder(const QString &Folder)
{
    SetValue(WriteOutFolderKey, Folder);
}

QStringList TViewerSettings::RecentFiles() const
{
    QStringList files;
    // Cleans the stored list as it reads. Relative paths and later duplicates are dropped, and the
    // list stops at MaxRecentFiles. Example: "/a", "b", "/a", "/c" reads as "/a", "/c".
    for (const QString &file : Value(RecentFilesKey).toStringList()) {
        if (QDir::isAbsolutePath(file) && !files.contains(file))
            files << file;
        if (files.size() == MaxRecentFiles)
            break;
    }
    return files;
}

void TViewerSettings::AddRecentFile(const QString &FileName)
{
    // Starting from the cleaned list moves an entry already present to the front instead of adding
    // a second copy. With eight entries already, the oldest is dropped. FileName itself is not
    // checked here; RecentFiles drops it on reading if it is relative.
    QStringList files = RecentFiles();
    files.removeAll(FileName);
    files.prepend(FileName);
    while (files.size() > MaxRecentFiles)
        files.removeLast();
    SetValue(RecentFilesKey, files);
}
