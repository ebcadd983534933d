#pragma once

#include <QString>
#include <QStringList>

#include <string_view>
#include <vector>

// Where an entry name may be written below a chosen folder. Entry names are
// Windows-style relative paths: "\" and "/" both separate folders. A name
// that could reach outside the folder (absolute, drive or UNC prefix, "..")
// or that holds control characters is refused with a reason.
class TwzSafePath
{
public:
    static TwzSafePath FromEntryName(const QString &Name);
    // The same rules for a name in UTF-8, allocating nothing once Components
    // has grown (for extraction's many names): the reason the name is refused,
    // or an empty string and its components as views into Name (none when
    // refused).
    static QString SplitUtf8(std::string_view Name, std::vector<std::string_view> &Components);
    // "img\" and "img\." name a folder, not a file, as writing out reads them.
    static bool DenotesFolder(std::string_view Name);
    static bool IsSeparator(char C) { return C == '\\' || C == '/'; }

    bool IsSafe() const { return FReason.isEmpty(); }
    // Why the name was refused; empty when it is safe.
    QString Reason() const { return FReason; }

    // The folders, then the file name; empty and "." components dropped.
    const QStringList &Components() const { return FComponents; }
    // The components joined with "/", e.g. "img/a.png".
    QString RelativePath() const { return FComponents.join(QLatin1Char('/')); }
    // The folders joined with "/", empty for a name in the folder itself.
    QString DirectoryPart() const;
    QString FileName() const { return FComponents.isEmpty() ? QString() : FComponents.last(); }

private:
    static TwzSafePath Refused(const QString &Reason);

    QStringList FComponents;
    QString FReason;
};
