/*
 * Checks archive entry names before anything is written below a folder. Both "\" and "/" separate
 * components. SplitUtf8 refuses control characters, UNC, absolute and drive prefixes, any ".."
 * component, and names left with no components. FromEntryName runs the same checks on a QString's
 * UTF-8, then turns the surviving components back into strings.
 */
#include "twzsafepath.h"

#include <QCoreApplication>

#include "twzutf8.h"

namespace {

bool IsAsciiLetter(QChar C)
{
    const char16_t u = C.unicode();
    // Only ASCII letters count, so a non-Latin letter followed by ":" is not taken for a drive.
    return (u >= u'A' && u <= u'Z') || (u >= u'a' && u <= u'z');
}

enum class TRefusal { Control, Unc, Absolute, Drive, Parent, NoFile };

// One text per refusal, shared by the string and the byte form.
QString RefusalText(TRefusal Refusal)
{
    switch (Refusal) {
    case TRefusal::Control:
        return QCoreApplication::translate("TwzSafePath", "the name contains a control character");
    case TRefusal::Unc:
        return QCoreApplication::translate("TwzSafePath", "the name is a network (UNC) path");
    case TRefusal::Absolute:
        return QCoreApplication::translate("TwzSafePath", "the name is an absolute path");
    case TRefusal::Drive:
        return QCoreApplication::translate("TwzSafePath", "the name starts with a drive letter");
    case TRefusal::Parent:
        return QCoreApplication::translate("TwzSafePath", "the name contains a \"..\" component");
    case TRefusal::NoFile:
        break;
    }
    // NoFile, and any value the switch does not list, give this text.
    return QCoreApplication::translate("TwzSafePath", "the name names no file");
}

} // namespace

TwzSafePath TwzSafePath::Refused(const QString &Reason)
{
    TwzSafePath path;
    // No components and a non-empty reason, so IsSafe is false.
    path.FReason = Reason;
    return path;
}

TwzSafePath TwzSafePath::FromEntryName(const QString &Name)
{
    // The rules are those of the byte form, applied to the name's UTF-8.
    const QByteArray utf8 = Name.toUtf8();
    std::vector<std::string_view> components;
    const QString refused =
        SplitUtf8(std::string_view(utf8.constData(), size_t(utf8.size())), components);
    if (!refused.isEmpty())
        return Refused(refused);
    TwzSafePath path;
    for (const std::string_view component : components)
        path.FComponents.append(
            TwzFromUtf8(QByteArrayView(component.data(), qsizetype(component.size()))));
    return path;
}

QString TwzSafePath::SplitUtf8(std::string_view Name, std::vector<std::string_view> &Components)
{
    Components.clear();
    const auto separator = [](char C) { return C == '\\' || C == '/'; };
    const size_t length = Name.size();
    for (size_t i = 0; i < length; ++i) {
        // The whole name is checked before anything else, so a control character is reported even
        // in a name that would also be refused for another reason.
        const auto c = static_cast<unsigned char>(Name[i]);
        // C1 controls, U+0080 to U+009F, are 0xC2 0x80 to 0xC2 0x9F.
        if (c < 0x20 || c == 0x7F ||
            (c == 0xC2 && i + 1 < length && static_cast<unsigned char>(Name[i + 1]) <= 0x9F))
            return RefusalText(TRefusal::Control);
    }
    // The UNC check comes first because a UNC name also starts with a separator and would
    // otherwise be reported as absolute.
    if (length >= 2 && separator(Name[0]) && separator(Name[1]))
        return RefusalText(TRefusal::Unc);
    if (length >= 1 && separator(Name[0]))
        return RefusalText(TRefusal::Absolute);
    if (length >= 2 && Name[1] == ':' && IsAsciiLetter(QLatin1Char(Name[0])))
        return RefusalText(TRefusal::Drive);
    size_t start = 0;
    // Running i up to length flushes the last component. Empty and "." components are skipped, so
    // "a//./b" gives "a" and "b".
    for (size_t i = 0; i <= length; ++i) {
        if (i < length && !separator(Name[i]))
            continue;
        const std::string_view component = Name.substr(start, i - start);
        start = i + 1;
        if (component.empty() || component == ".")
            continue;
        // Any ".." is refused, even one inside the name such as "a/../b", and the components
        // gathered so far are dropped.
        if (component == "..") {
            Components.clear();
            return RefusalText(TRefusal::Parent);
        }
        Components.push_back(component);
    }
    // A name made only of separators and "." components, such as "./", names no file.
    return Components.empty() ? RefusalText(TRefusal::NoFile) : QString();
}

QString TwzSafePath::DirectoryPart() const
{
    QString directory;
    // Joins every component except the last: "img", "sub", "a.png" gives "img/sub", and a single
    // component gives an empty string.
    for (qsizetype i = 0; i + 1 < FComponents.size(); ++i) {
        if (i > 0)
            directory += QLatin1Char('/');
        directory += FComponents[i];
    }
    return directory;
}

bool TwzSafePath::DenotesFolder(std::string_view Name)
{
    const size_t k = Name.size();
    if (k == 0)
        return false;
    if (IsSeparator(Name[k - 1]))
        return true;
    // A final "." component counts: "." and "img\." are folders, but "a." is not.
    return Name[k - 1] == '.' && (k == 1 || IsSeparator(Name[k - 2]));
}
