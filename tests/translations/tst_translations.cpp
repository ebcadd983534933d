// Every text of the programs has its Japanese translation: the catalogues
// are complete, and up to date with the sources (a new English text that
// nobody translated fails here, not in front of a user).
#include <QDir>
#include <QFile>
#include <QKeySequence>
#include <QProcess>
#include <QRegularExpression>
#include <QSet>
#include <QTemporaryDir>
#include <QTest>
#include <QXmlStreamReader>

using namespace Qt::StringLiterals;

namespace {

struct TMessage
{
    QString Context;
    QString Source;
    QString Translation;
    QString Type; // "unfinished", "vanished", "obsolete" or empty
};

QList<TMessage> ReadCatalogue(const QString &Path, QString *Error)
{
    QFile file(Path);
    if (!file.open(QIODevice::ReadOnly)) {
        *Error = file.errorString();
        return {};
    }
    QList<TMessage> messages;
    QXmlStreamReader xml(&file);
    QString context;
    while (!xml.atEnd()) {
        if (xml.readNext() != QXmlStreamReader::StartElement)
            continue;
        if (xml.name() == u"name"_s) {
            context = xml.readElementText();
        } else if (xml.name() == u"message"_s) {
            TMessage message{context, {}, {}, {}};
            while (xml.readNextStartElement()) {
                if (xml.name() == u"source"_s) {
                    message.Source = xml.readElementText();
                } else if (xml.name() == u"translation"_s) {
                    message.Type = xml.attributes().value(u"type"_s).toString();
                    message.Translation =
                        xml.readElementText(QXmlStreamReader::IncludeChildElements);
                } else {
                    xml.skipCurrentElement();
                }
            }
            messages.append(message);
        }
    }
    if (xml.hasError())
        *Error = xml.errorString();
    return messages;
}

// The placeholders of a text, sorted: a translation takes every one.
QStringList Placeholders(const QString &Text)
{
    static const QRegularExpression marker(u"%(\\d+|n)"_s);
    QStringList found;
    for (const auto &match : marker.globalMatch(Text))
        found << match.captured();
    found.sort();
    return found;
}

// Which folders the texts of each program's catalogues come from.
QStringList SourceFolders(const QString &Catalogue)
{
    const QString program = Catalogue.section(u'_', 0, 0);
    if (program == u"cmbarchive"_s)
        return {u"archive"_s};
    if (program == u"cmbviewer"_s)
        return {u"viewer"_s, u"resources"_s};
    if (program == u"cmbtool"_s)
        return {u"cli"_s};
    return {};
}

// The faults of one catalogue, one line each.
QStringList Faults(const QString &Path)
{
    QString error;
    const QList<TMessage> messages = ReadCatalogue(Path, &error);
    if (!error.isEmpty())
        return {error};
    QStringList found;
    for (const TMessage &message : messages) {
        const QString where = u"%1 \"%2\""_s.arg(message.Context, message.Source);
        if (!message.Type.isEmpty())
            found << u"%1: %2"_s.arg(where, message.Type);
        else if (message.Translation.isEmpty())
            found << u"%1: no translation"_s.arg(where);
        else if (Placeholders(message.Source) != Placeholders(message.Translation))
            found << u"%1: placeholders differ"_s.arg(where);
        else if (QKeySequence::mnemonic(message.Source) !=
                 QKeySequence::mnemonic(message.Translation))
            found << u"%1: another access key"_s.arg(where);
    }
    return found;
}

} // namespace

class TstTranslations : public QObject
{
    Q_OBJECT

private slots:
    void Complete_data()
    {
        QTest::addColumn<QString>("Catalogue");
        QTest::addColumn<QStringList>("Folders");
        const QStringList found = QDir(QStringLiteral(CMB_SOURCE_DIR "/translations"))
                                      .entryList({u"*.ts"_s}, QDir::Files, QDir::Name);
        // The three programs' Japanese catalogues at least.
        for (const char *name : {"cmbarchive_ja.ts", "cmbviewer_ja.ts", "cmbtool_ja.ts"})
            QVERIFY2(found.contains(QLatin1String(name)), name);
        for (const QString &catalogue : found)
            QTest::newRow(qPrintable(catalogue)) << catalogue << SourceFolders(catalogue);
    }
    // Nothing unfinished, empty or left over in the committed catalogue.
    void Complete()
    {
        QFETCH(QString, Catalogue);
        QFETCH(QStringList, Folders);
        QVERIFY2(!Folders.isEmpty(), "a catalogue of no program we know");
        const QString path = QStringLiteral(CMB_SOURCE_DIR "/translations/") + Catalogue;
        QVERIFY2(QFile::exists(path), qPrintable(path));
        const QStringList found = Faults(path);
        QVERIFY2(found.isEmpty(), qPrintable(found.join(u'\n')));
    }

    void UpToDate_data() { Complete_data(); }
    // The catalogue updated from today's sources has nothing to add, and
    // keeps every text it had: a text the scanner no longer finds (say, one
    // marked through a helper named like tr()) would lose its translation
    // at the next update.
    void UpToDate()
    {
        QFETCH(QString, Catalogue);
        QFETCH(QStringList, Folders);
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const QString copy = dir.filePath(Catalogue);
        QVERIFY(QFile::copy(QStringLiteral(CMB_SOURCE_DIR "/translations/") + Catalogue, copy));
        QFile::setPermissions(copy, QFile::ReadOwner | QFile::WriteOwner);
        QStringList arguments{u"-locations"_s, u"none"_s, u"-no-obsolete"_s, u"-silent"_s};
        for (const QString &folder : Folders)
            arguments << QStringLiteral(CMB_SOURCE_DIR "/") + folder;
        arguments << u"-ts"_s << copy;
        QProcess lupdate;
        lupdate.start(QStringLiteral(LUPDATE_PATH), arguments);
        QVERIFY(lupdate.waitForFinished(120000));
        QVERIFY2(lupdate.exitCode() == 0, lupdate.readAllStandardError().constData());
        const QStringList found = Faults(copy);
        QVERIFY2(found.isEmpty(), qPrintable(found.join(u'\n')));

        QString error;
        QSet<QString> kept;
        for (const TMessage &message : ReadCatalogue(copy, &error))
            kept.insert(message.Context + u'\n' + message.Source);
        QVERIFY2(error.isEmpty(), qPrintable(error));
        QStringList lost;
        for (const TMessage &message :
             ReadCatalogue(QStringLiteral(CMB_SOURCE_DIR "/translations/") + Catalogue, &error)) {
            if (!kept.contains(message.Context + u'\n' + message.Source))
                lost << u"%1 \"%2\": not found in the sources"_s.arg(message.Context,
                                                                     message.Source);
        }
        QVERIFY2(lost.isEmpty(), qPrintable(lost.join(u'\n')));
    }
};

QTEST_GUILESS_MAIN(TstTranslations)
#include "tst_translations.moc"
