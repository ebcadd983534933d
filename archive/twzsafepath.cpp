/*
 * Checks an archive entry name and splits it into path components to be written below a target
 * folder. FromEntryName refuses, each with a reason, control characters, UNC and absolute paths,
 * drive letters and ".." components, and it drops empty and "." components. DirectoryPart joins
 * all components but the last with "/".
 */
#include "twzsafepath.h"

namespace {

bool IsSeparator(QChar C)
{
    return C == QLatin1Char('\\') || C == QLatin1Char('/');
}

bool IsAsciiLetter(QChar C)
{
    const char16_t u = C.unicode();
    return (u >= u'A' && u <= u'Z') || (u >= u'a' && u <= u'z');
}

} // namespace

TwzSafePath TwzSafePath::Refused(const QString &Reason)
{
    TwzSafePath path;
    path.FReason = Reason;
    return path;
}

TwzSafePath TwzSafePath::FromEntryName(const QString &Name)
{
    for (const QChar c : Name) {
        // C0, DEL and C1 alike: none of them belongs in a file name.
        if (c.unicode() < 0x20 || (c.unicode() >= 0x7F && c.unicode() <= 0x9F))
            return Refused(QStringLiteral("the name contains a control character"));
    }
    // "\\server\share" and "\\?\C:\" are checked before the plain leading
    // separator only to give the clearer reason.
    if (Name.size() >= 2 && IsSeparator(Name[0]) && IsSeparator(Name[1]))
        return Refused(QStringLiteral("the name is a network (UNC) path"));
    if (!Name.isEmpty() && IsSeparator(Name[0]))
        return Refused(QStringLiteral("the name is an absolute path"));
    // Only an ASCII letter before ":" counts, and a drive-relative "C:name" is refused too.
    if (Name.size() >= 2 && Name[1] == QLatin1Char(':') && IsAsciiLetter(Name[0]))
        return Refused(QStringLiteral("the name starts with a drive letter"));

    TwzSafePath path;
    qsizetype start = 0;
    const qsizetype length = Name.size();
    // i also reaches length, so the last component is ended even with no separator after it:
    // "a\\.\\b//c" gives a, b and c.
    for (qsizetype i = 0; i <= length; ++i) {
        if (i < length && !IsSeparator(Name[i]))
            continue;
        const QStringView component = QStringView(Name).mid(start, i - start);
        start = i + 1;
        if (component.isEmpty() || component == u".")
            continue;
        if (component == u"..")
            return Refused(QStringLiteral("the name contains a \"..\" component"));
        path.FComponents.append(component.toString());
    }
    // "", "." or "./" leaves no component.
    if (path.FComponents.isEmpty())
        return Refused(QStringLiteral("the name names no file"));
    return path;
}

QString TwzSafePath::DirectoryPart() const
{
    QString directory;
    // A single component gives an empty directory.
    for (qsizetype i = 0; i + 1 < FComponents.size(); ++i) {
        if (i > 0)
            directory += QLatin1Char('/');
        directory += FComponents[i];
    }
    return directory;
}
