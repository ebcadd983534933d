/*
 * Tests TwzApplication's static helpers: how an error message or error object becomes the text
 * shown in a box, the title, the icon, the UI font, the language Qt's dialogs use, and the
 * organisation name that Initialise sets. Each test is independent. The language test undoes its
 * change before it returns.
 */
#include "tlanguage.h"
#include "tviewerfixture.h"
#include "twzapplication.h"
#include "twzerrors.h"

#include <QApplication>
#include <QFontInfo>
#include <QLocale>
#include <QScopeGuard>
#include <QTest>
#include <QTranslator>

class TestTwzApplication : public QObject
{
    Q_OBJECT

private slots:
    // The rows fit one rule: add "." when the last character sorts above '.' (0x2E). So '/'
    // (0x2F), digits, letters and Japanese get one. The quote, space, '!', ')', '-' and ',' sort
    // below it and get none, and a period gets no second one. An empty message stays empty.
    void ErrorDisplayText_data()
    {
        QTest::addColumn<QString>("Message");
        QTest::addColumn<QString>("Shown");

        QTest::newRow("Japanese") << QStringLiteral("ファイル a.cmb は開けません")
                                  << QStringLiteral("ファイル a.cmb は開けません.");
        QTest::newRow("letter") << QStringLiteral("bad data") << QStringLiteral("bad data.");
        QTest::newRow("digit") << QStringLiteral("line 12") << QStringLiteral("line 12.");
        QTest::newRow("slash sorts after the period")
            << QStringLiteral("a/") << QStringLiteral("a/.");
        QTest::newRow("closing quote") << QStringLiteral("'12a'") << QStringLiteral("'12a'");
        QTest::newRow("period") << QStringLiteral("done.") << QStringLiteral("done.");
        QTest::newRow("space") << QStringLiteral("trailing ") << QStringLiteral("trailing ");
        QTest::newRow("exclamation") << QStringLiteral("stop!") << QStringLiteral("stop!");
        QTest::newRow("parenthesis") << QStringLiteral("(x)") << QStringLiteral("(x)");
        QTest::newRow("hyphen") << QStringLiteral("a-") << QStringLiteral("a-");
        QTest::newRow("comma") << QStringLiteral("a,") << QStringLiteral("a,");
        // A character beyond the BMP ends in a low surrogate, which sorts above '.' and so gets a
        // period.
        QTest::newRow("character beyond the BMP") << QStringLiteral("𠮷") << QStringLiteral("𠮷.");
        QTest::newRow("empty") << QString() << QString();
    }
    void ErrorDisplayText()
    {
        QFETCH(QString, Message);
        QFETCH(QString, Shown);
        QCOMPARE(TwzApplication::ErrorDisplayText(Message), Shown);
    }

    // The error objects supply their own Japanese message, and a conversion error quotes the bad
    // text.
    void ErrorDisplayTextOfAnError()
    {
        QCOMPARE(TwzApplication::ErrorDisplayText(TwzConvertError(QStringLiteral("12a"))),
                 QStringLiteral("'12a' は整数ではありません."));
        // The system's reason, where there is one, on a line of its own.
        QCOMPARE(TwzApplication::ErrorDisplayText(TwzFileOpenError(
                     QStringLiteral("/tmp/f.cmb"), QStringLiteral("not a regular file"))),
                 QStringLiteral("ファイル /tmp/f.cmb は開けません.\nnot a regular file"));
        // With no system reason, no line break follows the period.
        QCOMPARE(TwzApplication::ErrorDisplayText(TwzFileOpenError(QStringLiteral("/a.cmb"))),
                 QStringLiteral("ファイル /a.cmb は開けません."));
    }

    void TitleIsTheProductName() { QCOMPARE(TwzApplication::Title(), QStringLiteral("cmbViewer")); }

    void IconLoadsFromTheResources()
    {
        const QIcon icon = TwzApplication::Icon();
        QVERIFY(!icon.isNull());
        // A non-null icon may still have no image, so a 32×32 pixmap is drawn to prove the
        // resource is really there.
        QVERIFY(!icon.pixmap(32, 32).isNull());
    }

    void UiFontFallsBackToAJapaneseFont()
    {
        const QFont font = TwzApplication::UiFont();
        // 12 pixels, with the listed Japanese family first and IPAPGothic among the fallbacks.
        QCOMPARE(font.pixelSize(), 12);
        QCOMPARE(font.families().value(0), QStringLiteral("ＭＳ Ｐゴシック"));
        QVERIFY(font.families().contains(QStringLiteral("IPAPGothic")));
    }

    // Qt's own dialogs speak the window's language; English is Qt's own.
    void QtDialogsSpeakTheWindowsLanguage_data()
    {
        QTest::addColumn<TLanguage::TChoice>("Choice");
        QTest::addColumn<bool>("Translated");
        QTest::newRow("Japanese") << TLanguage::TChoice::Japanese << true;
        QTest::newRow("English") << TLanguage::TChoice::English << false;
    }
    void QtDialogsSpeakTheWindowsLanguage()
    {
        QFETCH(TLanguage::TChoice, Choice);
        QFETCH(bool, Translated);
        // The guard goes back to Automatic even if a QCOMPARE below returns early, so later tests
        // do not inherit Japanese.
        const auto restore = qScopeGuard([] { TLanguage::Apply(TLanguage::TChoice::Automatic); });
        TLanguage::Apply(Choice);
        const QString lookIn = QCoreApplication::translate("QFileDialog", "Look in:");
        QCOMPARE(lookIn != QLatin1String("Look in:"), Translated);
        // U+3000 begins the CJK symbols block, so English "L" (0x4C) falls below it and Japanese
        // text starts above it.
        QCOMPARE(lookIn.front().unicode() > 0x3000, Translated); // Japanese text
    }

    void InitialiseNamesTheApplication()
    {
        // Called on the running qApp, which is the application QTEST_MAIN created.
        TwzApplication::Initialise(*qApp);
        QCOMPARE(QCoreApplication::organizationName(), QStringLiteral("cmbViewer"));
    }
};

QTEST_MAIN(TestTwzApplication)
#include "tst_twzapplication.moc"
