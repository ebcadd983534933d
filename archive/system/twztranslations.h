#pragma once

#include <QString>
#include <QStringList>

// The language the programs speak and the translation catalogues that make
// them speak it. English is the language of the sources; every other
// language is a set of catalogues compiled into the programs
// (":/i18n/<name>_<language>.qm", Japanese today), and Qt's own texts
// (buttons, dialogs, parser errors) come from Qt's installed ones.
class TwzTranslations
{
public:
    // The first language of the user's list that the programs have, as a
    // code ("ja"); "en" for English, for "C"/"POSIX", and when the list
    // names none that they have.
    static QString Preferred(const QStringList &UiLanguages);
    // Preferred() for the desktop's own list.
    static QString FromSystem();

    // Replaces the catalogues installed by an earlier call with those of
    // Language: the core's, the named ones of the program, and Qt's.
    // Installing or removing them sends every widget a language change.
    static void Use(const QString &Language, const QStringList &Catalogues);
    // The language of the last Use(); "en" before the first.
    static QString Current();
};
