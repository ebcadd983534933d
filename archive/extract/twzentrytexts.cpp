/*
 * Turns an entry's failure status into a translated sentence for the user, naming the folder or
 * file when one is given. Describe builds on What and adds the system's or archive's reason in
 * brackets.
 */
#include "twzentrytexts.h"

#include <QCoreApplication>

namespace {

QString Tr(const char *English)
{
    return QCoreApplication::translate("TwzEntryTexts", English);
}

} // namespace

QString TwzEntryTexts::What(TwzEntryStatus Status, const QString &Place)
{
    const bool named = !Place.isEmpty();
    switch (Status) {
    case TwzEntryStatus::UnsafeName:
        // QT_TRANSLATE_NOOP marks the text for extraction under the same "TwzEntryTexts" context
        // that Tr looks it up in at run time, so the two contexts must stay equal.
        return Tr(QT_TRANSLATE_NOOP(
            "TwzEntryTexts",
            "The name points outside the destination or holds characters that cannot be "
            "used"));
    case TwzEntryStatus::FolderNotCreatable:
        return named ? Tr(QT_TRANSLATE_NOOP("TwzEntryTexts", "Cannot create folder %1")).arg(Place)
                     : Tr(QT_TRANSLATE_NOOP("TwzEntryTexts", "Cannot create the folder"));
    case TwzEntryStatus::FileNotCreatable:
        return named ? Tr(QT_TRANSLATE_NOOP("TwzEntryTexts", "Cannot create file %1")).arg(Place)
                     : Tr(QT_TRANSLATE_NOOP("TwzEntryTexts", "Cannot create the file"));
    case TwzEntryStatus::Exists:
        return named ? Tr(QT_TRANSLATE_NOOP("TwzEntryTexts", "%1 is there already")).arg(Place)
                     : Tr(QT_TRANSLATE_NOOP("TwzEntryTexts",
                                            "Something of that name is there already"));
    case TwzEntryStatus::EntryUnreadable:
        return Tr(QT_TRANSLATE_NOOP("TwzEntryTexts", "Cannot read it from the data file"));
    case TwzEntryStatus::WriteError:
        return named ? Tr(QT_TRANSLATE_NOOP("TwzEntryTexts", "Cannot write file %1")).arg(Place)
                     : Tr(QT_TRANSLATE_NOOP("TwzEntryTexts", "Cannot write it"));
    case TwzEntryStatus::NotFound:
        return Tr(QT_TRANSLATE_NOOP("TwzEntryTexts", "No entry has this name"));
    case TwzEntryStatus::Cancelled:
        return Tr(QT_TRANSLATE_NOOP("TwzEntryTexts", "Stopped"));
    // Finished statuses have no sentence: they fall through to the empty string.
    case TwzEntryStatus::Written:
    case TwzEntryStatus::Skipped:
        break;
    }
    return QString();
}

QString TwzEntryTexts::Describe(TwzEntryStatus Status, const QString &Reason, const QString &Place)
{
    const QString what = What(Status, Place);
    if (Reason.isEmpty())
        return what;
    // With WriteError, Place "/out/a" and Reason "No space left on device", the result is "Cannot
    // write file /out/a (No space left on device)". A status with no sentence gives the bare
    // reason.
    return what.isEmpty() ? Reason : QStringLiteral("%1 (%2)").arg(what, Reason);
}
