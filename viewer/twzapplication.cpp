#include "twzapplication.h"

#include "tlanguage.h"
#include "tviewersettings.h"
#include "twzerrors.h"

#include <QApplication>

static void InitViewerResources()
{
    // The resources are compiled into a static library, whose registration
    // the linker would otherwise drop.
    static const bool done = [] {
        Q_INIT_RESOURCE(cmbviewer);
        return true;
    }();
    (void)done;
}

QString TwzApplication::Title()
{
    return QStringLiteral("cmbViewer");
}

QString TwzApplication::OrganizationName()
{
    return QStringLiteral("cmbViewer");
}

QString TwzApplication::ShortVersion()
{
    return QStringLiteral(CMBVIEWER_VERSION_SHORT);
}

QString TwzApplication::Version()
{
    return QStringLiteral(CMBVIEWER_VERSION);
}

QIcon TwzApplication::Icon()
{
    InitViewerResources();
    return QIcon(QStringLiteral(":/cmbviewer/cmbviewer.svg"));
}

QFont TwzApplication::UiFont()
{
    QFont font;
    font.setFamilies({QStringLiteral("ＭＳ Ｐゴシック"), QStringLiteral("MS PGothic"),
                      QStringLiteral("IPAPGothic"), QStringLiteral("IPA Pゴシック"),
                      QStringLiteral("Noto Sans CJK JP"), QStringLiteral("VL PGothic")});
    font.setPixelSize(12);
    return font;
}

QFont TwzApplication::EnglishUiFont(const QFont &Desktop)
{
    // A run of Japanese text is drawn with the first of these that has its
    // letters, a backslash in it too (it takes the script of the katakana
    // before it). The desktop's fallback may be a font whose backslash is a
    // yen sign (IPA): these fonts draw a backslash.
    QFont font = Desktop;
    QStringList families = Desktop.families();
    if (families.isEmpty())
        families.append(Desktop.family());
    families << QStringLiteral("VL PGothic") << QStringLiteral("VL Gothic")
             << QStringLiteral("Noto Sans CJK JP");
    font.setFamilies(families);
    return font;
}

void TwzApplication::Initialise(QApplication &Application)
{
    QApplication::setApplicationName(Title());
    QApplication::setOrganizationName(OrganizationName());
    QApplication::setApplicationVersion(Version());
    // Matches the installed .desktop file, so the desktop shows our entry and icon.
    QApplication::setDesktopFileName(QStringLiteral("org.cmbviewer.CmbViewer"));
    QApplication::setWindowIcon(Icon());
    (void)Application;
    // The language chosen last, or the desktop's; Qt's own dialogs follow it.
    TLanguage::Apply(TViewerSettings().Language());
}

QString TwzApplication::ErrorDisplayText(const QString &Message)
{
    if (!Message.isEmpty() && Message.back() > QLatin1Char('.'))
        return Message + QLatin1Char('.');
    return Message;
}

QString TwzApplication::ErrorDisplayText(const std::exception &Error)
{
    // Why, on a line of its own: "not a regular file", "Permission denied".
    if (const auto *known = dynamic_cast<const TwzError *>(&Error);
        known && !known->Reason().isEmpty())
        return ErrorDisplayText(known->Message()) + QLatin1Char('\n') + known->Reason();
    return ErrorDisplayText(QString::fromUtf8(Error.what()));
}
