#include "twzapplication.h"

#include "twzerrors.h"

#include <QApplication>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>

static void InitViewerResources()
{
    // The resources are compiled into a static library, whose registration
    // the linker would otherwise drop.
    static const bool Done = [] {
        Q_INIT_RESOURCE(cmbviewer);
        return true;
    }();
    (void)Done;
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
    QFont Font;
    Font.setFamilies({QStringLiteral("ＭＳ Ｐゴシック"), QStringLiteral("MS PGothic"),
                      QStringLiteral("IPAPGothic"), QStringLiteral("IPA Pゴシック"),
                      QStringLiteral("Noto Sans CJK JP"), QStringLiteral("VL PGothic")});
    Font.setPixelSize(12);
    return Font;
}

void TwzApplication::Initialise(QApplication &Application)
{
    QApplication::setApplicationName(Title());
    QApplication::setOrganizationName(OrganizationName());
    QApplication::setApplicationVersion(Version());
    // Matches the installed .desktop file, so the desktop shows our entry and icon.
    QApplication::setDesktopFileName(QStringLiteral("org.cmbviewer.CmbViewer"));
    QApplication::setWindowIcon(Icon());
    // Menus are windows of their own and do not inherit a window's font.
    Application.setFont(UiFont());
    // File dialogs, message box buttons and the like in the user's
    // language (qtbase_ja for Japanese); English where none is installed.
    auto *QtTexts = new QTranslator(&Application);
    if (QtTexts->load(QLocale(), QStringLiteral("qtbase"), QStringLiteral("_"),
                      QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
        QApplication::installTranslator(QtTexts);
    else
        delete QtTexts;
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
    if (const auto *Known = dynamic_cast<const TwzError *>(&Error);
        Known && !Known->Reason().isEmpty())
        return ErrorDisplayText(Known->Message()) + QLatin1Char('\n') + Known->Reason();
    return ErrorDisplayText(QString::fromUtf8(Error.what()));
}
