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
    static QList<std::shared_ptr<QTranslator>> translators;
    return translators;
}

void Install(std::unique_ptr<QTranslator> Translator)
{
    QCoreApplication::installTranslator(Translator.get());
    Installed().append(std::move(Translator));
}

} // namespace

QString TwzTranslations::Preferred(const QStringList &UiLanguages)
{
    for (const QString &name : UiLanguages) {
        const QString code =
            name.section(QLatin1Char('-'), 0, 0).section(QLatin1Char('_'), 0, 0).toLower();
        if (code == English || code == QLatin1String("c") || code == QLatin1String("posix"))
            return English;
        if (!code.isEmpty() && QFile::exists(CataloguePath(CoreCatalogue, code)))
            return code;
    }
    return English;
}

QString TwzTranslations::FromSystem()
{
    return Preferred(QLocale::system().uiLanguages());
}

void TwzTranslations::Use(const QString &Language, const QStringList &Catalogues)
{
    for (const auto &translator : std::as_const(Installed()))
        QCoreApplication::removeTranslator(translator.get());
    Installed().clear();
    CurrentLanguage = Language;
    if (Language == English)
        return;
    // The core's texts first: both programs show its errors.
    for (const QString &name : QStringList{CoreCatalogue} + Catalogues) {
        auto translator = std::make_unique<QTranslator>();
        if (translator->load(CataloguePath(name, Language)))
            Install(std::move(translator));
        else
            qWarning("cmbViewer: no %s texts for %s", qPrintable(Language), qPrintable(name));
    }
    // Not every system has Qt's translations; Qt's texts then stay English.
    auto qtTexts = std::make_unique<QTranslator>();
    if (qtTexts->load(QStringLiteral("qtbase_") + Language,
                      QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
        Install(std::move(qtTexts));
}

QString TwzTranslations::Current()
{
    return CurrentLanguage;
}
