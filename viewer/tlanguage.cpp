#include "tlanguage.h"

#include "twzapplication.h"
#include "twztranslations.h"

#include <QApplication>

namespace {

TLanguage::TChoice CurrentChoice = TLanguage::TChoice::Automatic;

// The font the desktop gave the application before the first switch.
const QFont &DesktopFont()
{
    static const QFont font = QApplication::font();
    return font;
}

} // namespace

void TLanguage::Apply(TChoice Choice)
{
    // Installing the same texts again would retranslate every window.
    static bool applied = false;
    if (applied && Choice == CurrentChoice)
        return;
    applied = true;
    CurrentChoice = Choice;
    const QString language = Choice == TChoice::Japanese  ? QStringLiteral("ja")
                             : Choice == TChoice::English ? QStringLiteral("en")
                                                          : TwzTranslations::FromSystem();
    if (qobject_cast<QApplication *>(QCoreApplication::instance())) {
        // Menus are windows of their own and do not inherit a window's
        // font: the application's is the one that reaches them all.
        const QFont &desktop = DesktopFont();
        QApplication::setFont(language == QLatin1String("ja")
                                  ? TwzApplication::UiFont()
                                  : TwzApplication::EnglishUiFont(desktop));
    }
    TwzTranslations::Use(language, {QStringLiteral("cmbviewer")});
}

TLanguage::TChoice TLanguage::Choice()
{
    return CurrentChoice;
}

bool TLanguage::Japanese()
{
    return TwzTranslations::Current() == QLatin1String("ja");
}

TLanguage::TChoice TLanguage::FromKey(const QString &Key)
{
    if (Key == QLatin1String("en"))
        return TChoice::English;
    if (Key == QLatin1String("ja"))
        return TChoice::Japanese;
    return TChoice::Automatic;
}

QString TLanguage::Key(TChoice Choice)
{
    switch (Choice) {
    case TChoice::English:
        return QStringLiteral("en");
    case TChoice::Japanese:
        return QStringLiteral("ja");
    case TChoice::Automatic:
        break;
    }
    return QStringLiteral("auto");
}
