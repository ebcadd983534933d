#pragma once

#include <QFont>
#include <QIcon>
#include <QString>

#include <exception>

class QApplication;

// What the whole program shares: its title, icon, UI font, and the text rule
// of the error display.
class TwzApplication
{
public:
    // The taskbar text, the main window's first caption and the caption of
    // every message box.
    static QString Title();
    // The organisation the settings are kept under.
    static QString OrganizationName();

    // "major.minor" of the project version, as the About dialog shows it.
    static QString ShortVersion();
    static QString Version();

    static QIcon Icon();

    // "ＭＳ Ｐゴシック" 12 px where it is installed, otherwise a Japanese
    // font that is (IPA P Gothic from the setup script, then others).
    static QFont UiFont();
    // The English UI's font: the desktop's, with Japanese names drawn in a
    // Japanese font whose backslash is a backslash, not a yen sign.
    static QFont EnglishUiFont(const QFont &Desktop);

    // Sets name, version, icon and font on the running application, and
    // lets Qt's own dialogs speak the user's language.
    static void Initialise(QApplication &Application);

    // The message as the error display shows it: a period is appended when
    // the last character sorts after "." (text ending in a letter, a digit
    // or a Japanese character), not after ".", " ", "!", ")", "-" and the like.
    static QString ErrorDisplayText(const QString &Message);
    // The same for an error, with the system's reason, when it has one, on
    // the line below.
    static QString ErrorDisplayText(const std::exception &Error);
};
