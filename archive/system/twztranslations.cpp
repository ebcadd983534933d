#include "twztranslations.h"

#include <QCoreApplication>
#include <QFile>
#include <QLibraryInfo>
#include <QList>
#include <QLocale>
#include <QTranslator>

#include <memory>

namespace {

const QString English = QStringLiteral("en");
// Every program carries the core's catalogue: it tells which languages there are.
const QString CoreCatalogue = QStringLiteral("cmbarchive");

QString CurrentLanguage = English;

QString CataloguePath(const QString &Name, const QString &Language)
{
    return QStringLiteral(":/i18n/%1_%2.qm").arg(Name, Language);
}

// The translators installed on the application, kept here so that a later
// Use() can take them out again.
QList<std::shared_ptr<QTranslator>> &Installed()
{
    static QList<std::shared_ptr<QTranslator>> Translators;
    return Translators;
}

void Install(std::unique_ptr<QTranslator> Translator)
{
    QCoreApplication::installTranslator(Translator.get());
    Installed().append(std::move(Translator));
}

} // namespace

QString TwzTranslations::Preferred(const QStringList &UiLanguages)
{
    for (const QString &Name : UiLanguages) {
        const QString Code =
            Name.section(QLatin1Char('-'), 0, 0).section(QLatin1Char('_'), 0, 0).toLower();
        if (Code == English || Code == QLatin1String("c") || Code == QLatin1String("posix"))
            return English;
        if (!Code.isEmpty() && QFile::exists(CataloguePath(CoreCatalogue, Code)))
            return Code;
    }
    return English;
}

QString TwzTranslations::FromSystem()
{
    return Preferred(QLocale::system().uiLanguages());
}

void TwzTranslations::Use(const QString &Language, const QStringList &Catalogues)
{
    for (const auto &Translator : std::as_const(Installed()))
        QCoreApplication::removeTranslator(Translator.get());
    Installed().clear();
    CurrentLanguage = Language;
    if (Language == English)
        return;
    // The core's texts first: both programs show its errors.
    for (const QString &Name : QStringList{CoreCatalogue} + Catalogues) {
        auto Translator = std::make_unique<QTranslator>();
        if (Translator->load(CataloguePath(Name, Language)))
            Install(std::move(Translator));
        else
            qWarning("cmbViewer: no %s texts for %s", qPrintable(Language), qPrintable(Name));
    }
    // Not every system has Qt's translations; Qt's texts then stay English.
    auto QtTexts = std::make_unique<QTranslator>();
    if (QtTexts->load(QStringLiteral("qtbase_") + Language,
                      QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
        Install(std::move(QtTexts));
}

QString TwzTranslations::Current()
{
    return CurrentLanguage;
}
