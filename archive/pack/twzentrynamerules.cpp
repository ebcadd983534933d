#include "twzentrynamerules.h"

#include "twzindexwriter.h"
#include "twzsafepath.h"

#include <QCoreApplication>

namespace {

QString Tr(const char *English)
{
    return QCoreApplication::translate("TwzEntryNameRules", English);
}

// The reader trims every character up to the space from both ends of a line.
bool IsTrimmed(QChar C)
{
    return C.unicode() <= 32;
}

// Components separated by single "\", none empty, "." or "..", no "/",
// and no drive prefix.
bool IsPlainPath(QStringView Name)
{
    if (Name.size() >= 2 && Name[1] == u':')
        return false;
    qsizetype start = 0;
    for (qsizetype i = 0; i <= Name.size(); ++i) {
        if (i < Name.size() && Name[i] != u'\\') {
            if (Name[i] == u'/')
                return false;
            continue;
        }
        const QStringView component = Name.mid(start, i - start);
        if (component.isEmpty() || component == u"." || component == u"..")
            return false;
        start = i + 1;
    }
    return true;
}

} // namespace

bool TwzEntryNameRules::HasControlCharacter(QStringView Text)
{
    for (const QChar c : Text) {
        if (c.unicode() < 0x20 || c.unicode() == 0x7F)
            return true;
    }
    return false;
}

QString TwzEntryNameRules::EntryNameRefusal(const QString &Name)
{
    if (Name.isEmpty())
        return Tr(QT_TRANSLATE_NOOP("TwzEntryNameRules", "an entry needs a name"));
    if (HasControlCharacter(Name))
        return Tr(QT_TRANSLATE_NOOP("TwzEntryNameRules", "the name contains a control character"));
    if (IsTrimmed(Name.front()) || IsTrimmed(Name.back()))
        return Tr(QT_TRANSLATE_NOOP(
            "TwzEntryNameRules", "the name begins or ends with a space, which readers of the index "
                                 "drop"));
    if (Name.compare(TwzIndexWriter::HeaderName, Qt::CaseInsensitive) == 0)
        return Tr(QT_TRANSLATE_NOOP(
            "TwzEntryNameRules", "the name is the index's header name, which readers do not take "
                                 "for an entry"));
    // Extraction must put the file back where it came from. Names made of
    // plain components, as a folder walk makes them, need no closer look.
    if (IsPlainPath(Name))
        return QString();
    const TwzSafePath path = TwzSafePath::FromEntryName(Name);
    if (!path.IsSafe())
        return path.Reason();
    return QString();
}

QString TwzEntryNameRules::DataFileNameRefusal(const QString &Name)
{
    if (Name.isEmpty())
        return Tr(QT_TRANSLATE_NOOP("TwzEntryNameRules", "the data file needs a name"));
    if (HasControlCharacter(Name))
        return Tr(QT_TRANSLATE_NOOP("TwzEntryNameRules", "the name contains a control character"));
    for (const QChar c : Name) {
        if (c == QLatin1Char('/') || c == QLatin1Char('\\') || c == QLatin1Char(':'))
            return Tr(QT_TRANSLATE_NOOP("TwzEntryNameRules",
                                        "the data file must be a bare file name beside the index"));
    }
    if (Name == QLatin1String(".") || Name == QLatin1String(".."))
        return Tr(QT_TRANSLATE_NOOP("TwzEntryNameRules",
                                    "the data file must be a bare file name beside the index"));
    // A data file line that looks like a section is also read as one.
    QStringView trimmed(Name);
    while (!trimmed.isEmpty() && IsTrimmed(trimmed.front()))
        trimmed = trimmed.sliced(1);
    while (!trimmed.isEmpty() && IsTrimmed(trimmed.back()))
        trimmed.chop(1);
    if (trimmed.size() >= 2 && trimmed.front() == u'[' && trimmed.back() == u']')
        return Tr(QT_TRANSLATE_NOOP("TwzEntryNameRules",
                                    "a name in square brackets would be read as a section"));
    return QString();
}
