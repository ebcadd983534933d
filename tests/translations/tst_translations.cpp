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
    QFile File(Path);
    if (!File.open(QIODevice::ReadOnly)) {
        *Error = File.errorString();
        return {};
    }
    QList<TMessage> Messages;
    QXmlStreamReader Xml(&File);
    QString Context;
    while (!Xml.atEnd()) {
        if (Xml.readNext() != QXmlStreamReader::StartElement)
            continue;
        if (Xml.name() == u"name"_s) {
            Context = Xml.readElementText();
        } else if (Xml.name() == u"message"_s) {
            TMessage Message{Context, {}, {}, {}};
            while (Xml.readNextStartElement()) {
                if (Xml.name() == u"source"_s) {
                    Message.Source = Xml.readElementText();
                } else if (Xml.name() == u"translation"_s) {
                    Message.Type = Xml.attributes().value(u"type"_s).toString();
                    Message.Translation =
                        Xml.readElementText(QXmlStreamReader::IncludeChildElements);
                } else {
                    Xml.skipCurrentElement();
                }
            }
            Messages.append(Message);
        }
    }
    if (Xml.hasError())
        *Error = Xml.errorString();
    return Messages;
}

// The placeholders of a text, sorted: a translation takes every one.
QStringList Placeholders(const QString &Text)
{
    static const QRegularExpression Marker(u"%(\\d+|n)"_s);
    QStringList Found;
    for (const auto &Match : Marker.globalMatch(Text))
        Found << Match.captured();
    Found.sort();
    return Found;
}

// Which folders the texts of each program's catalogues come from.
QStringList SourceFolders(const QString &Catalogue)
{
    const QString Program = Catalogue.section(u'_', 0, 0);
    if (Program == u"cmbarchive"_s)
        return {u"archive"_s};
    if (Program == u"cmbviewer"_s)
        return {u"viewer"_s, u"resources"_s};
    if (Program == u"cmbtool"_s)
        return {u"cli"_s};
    return {};
}

// The faults of one catalogue, one line each.
QStringList Faults(const QString &Path)
{
    QString Error;
    const QList<TMessage> Messages = ReadCatalogue(Path, &Error);
    if (!Error.isEmpty())
        return {Error};
    QStringList Found;
    for (const TMessage &Message : Messages) {
        const QString Where = u"%1 \"%2\""_s.arg(Message.Context, Message.Source);
        if (!Message.Type.isEmpty())
            Found << u"%1: %2"_s.arg(Where, Message.Type);
        else if (Message.Translation.isEmpty())
            Found << u"%1: no translation"_s.arg(Where);
        else if (Placeholders(Message.Source) != Placeholders(Message.Translation))
            Found << u"%1: placeholders differ"_s.arg(Where);
        else if (QKeySequence::mnemonic(Message.Source) !=
                 QKeySequence::mnemonic(Message.Translation))
            Found << u"%1: another access key"_s.arg(Where);
    }
    return Found;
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
        const QStringList Found = QDir(QStringLiteral(CMB_SOURCE_DIR "/translations"))
                                      .entryList({u"*.ts"_s}, QDir::Files, QDir::Name);
        // The three programs' Japanese catalogues at least.
        for (const char *Name : {"cmbarchive_ja.ts", "cmbviewer_ja.ts", "cmbtool_ja.ts"})
            QVERIFY2(Found.contains(QLatin1String(Name)), Name);
        for (const QString &Catalogue : Found)
            QTest::newRow(qPrintable(Catalogue)) << Catalogue << SourceFolders(Catalogue);
    }
    // Nothing unfinished, empty or left over in the committed catalogue.
    void Complete()
    {
        QFETCH(QString, Catalogue);
        QFETCH(QStringList, Folders);
        QVERIFY2(!Folders.isEmpty(), "a catalogue of no program we know");
        const QString Path = QStringLiteral(CMB_SOURCE_DIR "/translations/") + Catalogue;
        QVERIFY2(QFile::exists(Path), qPrintable(Path));
        const QStringList Found = Faults(Path);
        QVERIFY2(Found.isEmpty(), qPrintable(Found.join(u'\n')));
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
        QTemporaryDir Dir;
        QVERIFY(Dir.isValid());
        const QString Copy = Dir.filePath(Catalogue);
        QVERIFY(QFile::copy(QStringLiteral(CMB_SOURCE_DIR "/translations/") + Catalogue, Copy));
        QFile::setPermissions(Copy, QFile::ReadOwner | QFile::WriteOwner);
        QStringList Arguments{u"-locations"_s, u"none"_s, u"-no-obsolete"_s, u"-silent"_s};
        for (const QString &Folder : Folders)
            Arguments << QStringLiteral(CMB_SOURCE_DIR "/") + Folder;
        Arguments << u"-ts"_s << Copy;
        QProcess Lupdate;
        Lupdate.start(QStringLiteral(LUPDATE_PATH), Arguments);
        QVERIFY(Lupdate.waitForFinished(120000));
        QVERIFY2(Lupdate.exitCode() == 0, Lupdate.readAllStandardError().constData());
        const QStringList Found = Faults(Copy);
        QVERIFY2(Found.isEmpty(), qPrintable(Found.join(u'\n')));

        QString Error;
        QSet<QString> Kept;
        for (const TMessage &Message : ReadCatalogue(Copy, &Error))
            Kept.insert(Message.Context + u'\n' + Message.Source);
        QVERIFY2(Error.isEmpty(), qPrintable(Error));
        QStringList Lost;
        for (const TMessage &Message :
             ReadCatalogue(QStringLiteral(CMB_SOURCE_DIR "/translations/") + Catalogue, &Error)) {
            if (!Kept.contains(Message.Context + u'\n' + Message.Source))
                Lost << u"%1 \"%2\": not found in the sources"_s.arg(Message.Context,
                                                                     Message.Source);
        }
        QVERIFY2(Lost.isEmpty(), qPrintable(Lost.join(u'\n')));
    }
};

QTEST_GUILESS_MAIN(TstTranslations)
#include "tst_translations.moc"
