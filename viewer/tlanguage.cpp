#include "tlanguage.h"

#include "twzapplication.h"
#include "twztranslations.h"

#include <QApplication>

namespace {

TLanguage::TChoice CurrentChoice = TLanguage::TChoice::Automatic;

// The font the desktop gave the application before the first switch.
const QFont &DesktopFont()
{
    static const QFont Font = QApplication::font();
    return Font;
}

} // namespace

void TLanguage::Apply(TChoice Choice)
{
    // Installing the same texts again would retranslate every window.
    static bool Applied = false;
    if (Applied && Choice == CurrentChoice)
        return;
    Applied = true;
    CurrentChoice = Choice;
    const QString Language = Choice == TChoice::Japanese  ? QStringLiteral("ja")
                             : Choice == TChoice::English ? QStringLiteral("en")
                                                          : TwzTranslations::FromSystem();
    if (qobject_cast<QApplication *>(QCoreApplication::instance())) {
        // Menus are windows of their own and do not inherit a window's
        // font: the application's is the one that reaches them all.
        const QFont &Desktop = DesktopFont();
        QApplication::setFont(Language == QLatin1String("ja")
                                  ? TwzApplication::UiFont()
                                  : TwzApplication::EnglishUiFont(Desktop));
    }
    TwzTranslations::Use(Language, {QStringLiteral("cmbviewer")});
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
