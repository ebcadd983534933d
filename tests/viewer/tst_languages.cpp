// The window in the language of the locale it runs under (this test runs
// under a Japanese and an English one), and switched from its menu.
#include "tlanguage.h"
#include "tmessagebar.h"
#include "tviewersettings.h"
#include "twindowfixture.h"
#include "twriteouttexts.h"
#include "twzapplication.h"
#include "twztranslations.h"

#include <QActionGroup>
#include <QDir>
#include <QFile>
#include <QFontDatabase>
#include <QFontInfo>
#include <QGlyphRun>
#include <QHeaderView>
#include <QKeySequence>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QRawFont>
#include <QScopeGuard>
#include <QTextLayout>

using namespace Qt::StringLiterals;

class TestLanguages : public QObject, private TWindowFixture
{
    Q_OBJECT

    // What the locale of this run asks for.
    static bool JapaneseLocale()
    {
        // Only LC_ALL is read, so a run with LC_ALL unset or set to "C" counts as English whatever
        // LANG says.
        return qEnvironmentVariable("LC_ALL").startsWith(QLatin1String("ja"));
    }
    static QString Expected(const QString &Japanese, const QString &English)
    {
        // Gives the expectation for this run; for example, Expected("ファイル(&F)", "&File") yields
        // "&File" when LC_ALL is "en_US.UTF-8".
        return JapaneseLocale() ? Japanese : English;
    }

    // Menus are searched before actions, so a name used by both reports the menu title; an unknown
    // name yields "(no Name)", so the comparison that follows fails and shows which name was
    // missing.
    QString Caption(const QString &Name) const
    {
        if (const auto *menu = FWindow->findChild<QMenu *>(Name))
            return menu->title();
        if (const auto *item = FWindow->findChild<QAction *>(Name))
            return item->text();
        return u"(no %1)"_s.arg(Name);
    }
    void Choose(const char *Name)
    {
        // The posted events are flushed straight after the trigger, because captions checked
        // before that would still be in the old language.
        Action(Name)->trigger();
        // Each window hears of the change through a posted event.
        QCoreApplication::sendPostedEvents();
    }
    // Every caption of the window with an access key, by object name.
    QMap<QString, QString> AllCaptions() const
    {
        // QMap keeps its keys sorted, so the keys() of two maps are equal only when the same names
        // carry text in both languages.
        QMap<QString, QString> all;
        // Actions with no object name, or with no text such as separators, are left out because
        // they cannot be matched by name.
        for (const QAction *item : FWindow->findChildren<QAction *>())
            if (!item->objectName().isEmpty() && !item->text().isEmpty())
                all.insert(item->objectName(), item->text());
        // Menus are inserted after actions, so a menu with the same object name as an action
        // replaces that action's caption.
        for (const QMenu *menu : FWindow->findChildren<QMenu *>())
            if (!menu->title().isEmpty())
                all.insert(menu->objectName(), menu->title());
        return all;
    }

private slots:
    void init() { QVERIFY(SetUpWindow()); }
    void cleanup()
    {
        TearDownWindow();
        // The language choice returns to Automatic after each test, so a choice made by one test
        // does not carry into the next window.
        TLanguage::Apply(TLanguage::TChoice::Automatic);
    }

    void PreferredLanguage_data()
    {
        // Each row gives a list of UI languages, in order of preference, and the translation
        // Preferred must pick from it.
        QTest::addColumn<QStringList>("UiLanguages");
        QTest::addColumn<QString>("Language");
        const QString japanese = u"ja"_s;
        const QString english = u"en"_s;
        QTest::newRow("Japanese") << QStringList{u"ja-JP"_s, u"ja"_s} << japanese;
        QTest::newRow("Japanese, underscore") << QStringList{u"ja_JP"_s} << japanese;
        QTest::newRow("English") << QStringList{u"en-US"_s} << english;
        // The "C" and "POSIX" locales fall back to English.
        QTest::newRow("C") << QStringList{u"C"_s} << english;
        QTest::newRow("POSIX") << QStringList{u"POSIX"_s} << english;
        QTest::newRow("German") << QStringList{u"de-DE"_s, u"de"_s} << english;
        // The first entry that has texts wins: German has none, so the Japanese entry after it is
        // chosen, while English before Japanese keeps English.
        QTest::newRow("German, then Japanese") << QStringList{u"de-DE"_s, u"ja-JP"_s} << japanese;
        QTest::newRow("English, then Japanese") << QStringList{u"en-GB"_s, u"ja-JP"_s} << english;
        QTest::newRow("a language without texts") << QStringList{u"xx"_s, u"ja"_s} << japanese;
        // An empty list gives English.
        QTest::newRow("none") << QStringList() << english;
    }
    void PreferredLanguage()
    {
        QFETCH(QStringList, UiLanguages);
        QFETCH(QString, Language);
        QCOMPARE(TwzTranslations::Preferred(UiLanguages), Language);
    }

    void FollowsTheLocale()
    {
        // A fresh window starts in Automatic, so its language matches the locale of the run.
        QCOMPARE(TLanguage::Japanese(), JapaneseLocale());
        QVERIFY(Action("actView_LanguageAuto")->isChecked());
    }

    void Captions_data()
    {
        QTest::addColumn<QString>("Name");
        QTest::addColumn<QString>("Japanese");
        QTest::addColumn<QString>("English");
        // Each row pairs an object name with its caption in both languages, and the caption
        // includes its access key after the &.
        const struct
        {
            const char *Name;
            QString Japanese;
            QString English;
        } rows[] = {
            {"mmmiFile", u"ファイル(&F)"_s, u"&File"_s},
            {"actFile_Open", u"cmbを開く(&O)"_s, u"&Open Index..."_s},
            {"actFile_AppOpen", u"アプリケーションで開く(&A)"_s, u"Open with &Application"_s},
            {"actFile_WriteOut", u"ファイルを書き出す(&W)"_s, u"&Write Out Files..."_s},
            {"actFile_Exit", u"終了(&X)"_s, u"E&xit"_s},
            {"actSelectAll", u"すべて選択(&L)"_s, u"Select A&ll"_s},
            {"mmmiView", u"表示(&V)"_s, u"&View"_s},
            {"actView_Details", u"詳細表示(&D)"_s, u"&Details"_s},
            {"actView_Filter", u"フィルタ(&F)"_s, u"&Filter"_s},
            {"actView_IndexOrder", u"インデックス順(&I)"_s, u"&Index Order"_s},
            {"actView_Preview", u"プレビュー(&P)"_s, u"&Preview"_s},
            {"mmmiEncoding", u"文字コード(&E)"_s, u"&Encoding"_s},
            {"actView_EncodingAuto", u"自動"_s, u"Automatic"_s},
            {"mmmiLanguage", u"言語(&L)"_s, u"&Language"_s},
            {"actView_LanguageAuto", u"自動"_s, u"Automatic"_s},
            {"actView_LanguageEnglish", u"English"_s, u"English"_s},
            {"actView_LanguageJapanese", u"日本語"_s, u"日本語"_s},
            {"mmmiHelp", u"ヘルプ(&H)"_s, u"&Help"_s},
            {"actHelp_About", u"バージョン情報(&A)"_s, u"&About cmbViewer"_s},
            {"mmmiRecent", u"最近使ったファイル(&R)"_s, u"&Recent Files"_s},
        };
        for (const auto &row : rows)
            QTest::newRow(row.Name) << QString::fromLatin1(row.Name) << row.Japanese << row.English;
    }
    void Captions()
    {
        QFETCH(QString, Name);
        QFETCH(QString, Japanese);
        QFETCH(QString, English);
        QCOMPARE(Caption(Name).toUtf8(), Expected(Japanese, English).toUtf8());
    }

    void DialogTitlesAndHeaders()
    {
        // The window title is "cmbViewer" in both languages.
        QCOMPARE(FWindow->windowTitle(), u"cmbViewer"_s);
        Action("actFile_Open")->trigger();
        // The title given to the open dialog is read back from FSeam after the trigger.
        QCOMPARE(FSeam->LastOpenTitle.toUtf8(),
                 Expected(u"cmbファイルを開く"_s, u"Open cmb File"_s).toUtf8());
        // An entry is opened and selected because writing out needs something to write; the first
        // text recorded under "folder" is the prompt.
        QVERIFY(!Open({{u"a.txt"_s, "a"}}).isEmpty());
        List()->selectAll();
        Action("actFile_WriteOut")->trigger();
        QCOMPARE(FSeam->Texts(u"folder"_s).value(0).toUtf8(),
                 Expected(u"ファイルの書き出し先を指定してください"_s,
                          u"Choose the folder to write the files into"_s)
                     .toUtf8());
        Action("actHelp_About")->trigger();
        QCOMPARE(FSeam->Texts(u"modal"_s).value(0).toUtf8(),
                 Expected(u"バージョン情報"_s, u"About cmbViewer"_s).toUtf8());

        // Headers 0 to 2 are compared after the details view is switched on.
        Action("actView_Details")->setChecked(true);
        const QAbstractItemModel *model = List()->model();
        QCOMPARE(model->headerData(0, Qt::Horizontal).toString(),
                 Expected(u"ファイル名"_s, u"Name"_s));
        QCOMPARE(model->headerData(1, Qt::Horizontal).toString(), Expected(u"サイズ"_s, u"Size"_s));
        QCOMPARE(model->headerData(2, Qt::Horizontal).toString(),
                 Expected(u"オフセット"_s, u"Offset"_s));
    }

    // The core's error, translated where it is shown, with its period.
    void ConversionError()
    {
        // "12a" in the entry is not an integer, so opening fails, and the error must end with a
        // period in both languages.
        const QString index = WriteIndexText(FDir->path(), u"bad.cmb"_s,
                                             "[BinaryCombineData]\r\nx.bin\r\n\r\n"
                                             "[a.txt]\r\n12a\r\n1\r\n");
        QVERIFY(!FWindow->OpenIndexFile(index));
        QCOMPARE(
            FSeam->Errors().value(0).toUtf8(),
            Expected(u"'12a' は整数ではありません."_s, u"'12a' is not an integer."_s).toUtf8());
    }

    // Why packing refuses a file comes from the core, in the same language.
    void AddRefusal()
    {
        // The name holds é, which CP932 cannot represent; the file is left empty because only its
        // name matters.
        const QString file = FDir->filePath(u"caf\u00e9.txt"_s);
        QFile source(file);
        QVERIFY(source.open(QIODevice::WriteOnly));
        source.close();
        Action("actFile_New")->trigger();
        // The answer is queued before Add is triggered, so it is there when the add asks for
        // files.
        FSeam->OpenFilesAnswers << QStringList{file};
        Action("actEdit_Add")->trigger();
        QCOMPARE(FSeam->Errors().value(0).toUtf8(),
                 Expected(u"追加できませんでした:\ncaf\u00e9.txt: 名前に CP932 で表せない文字 "
                          "(\"\u00e9\", U+00E9) があります"_s,
                          u"Not added:\ncaf\u00e9.txt: the name has a character (\"\u00e9\", "
                          "U+00E9) that CP932 cannot represent"_s)
                     .toUtf8());
    }

    void FailedEntryTexts()
    {
        // The write-out failure texts are checked straight from TWriteOutTexts, with the name or
        // path set in quotes in English and in corner brackets in Japanese.
        QCOMPARE(TWriteOutTexts::NotWritten(u"a.txt"_s).toUtf8(),
                 Expected(u"「a.txt」は正常に書き出せませんでした"_s,
                          u"\"a.txt\" could not be written"_s)
                     .toUtf8());
        QCOMPARE(TWriteOutTexts::FolderNotMade(u"/x/a"_s).toUtf8(),
                 Expected(u"「/x/a」ディレクトリが作成できませんでした"_s,
                          u"\"/x/a\" could not be created"_s)
                     .toUtf8());
    }

    // The family the character at At of Text is drawn with in Font.
    static QString DrawnWith(const QFont &Font, const QString &Text, int At)
    {
        // One line laid out over the whole text is enough for glyphRuns to report the raw font
        // that actually draws each character after fallback.
        QTextLayout layout(Text, Font);
        layout.beginLayout();
        layout.createLine();
        layout.endLayout();
        const QList<QGlyphRun> runs = layout.glyphRuns(At, 1);
        // An empty result means no glyph run covers At, for example when At lies past the end of
        // Text.
        return runs.isEmpty() ? QString() : runs.constFirst().rawFont().familyName();
    }

    // A backslash after katakana takes the katakana's font: in English that
    // is one whose backslash is no yen sign; the Japanese UI keeps its font.
    void BackslashAfterKatakana()
    {
        // Index 3 is the backslash, which follows the three katakana.
        const QString name = u"ソフト\\表紙.txt"_s;
        Choose("actView_LanguageEnglish");
        const QString english = DrawnWith(QApplication::font(), name, 3);
        // This check holds whether or not the expected family is installed; the exact family is
        // checked only where it is present, and otherwise the test is skipped.
        QVERIFY2(!english.startsWith(u"IPA"_s), qPrintable(english));
        if (!QFontDatabase::families().contains(u"VL PGothic"_s))
            QSKIP("VL PGothic is not installed (scripts/install-deps.sh)");
        QCOMPARE(english, u"VL PGothic"_s);
        // Switching to Japanese brings back the UI font of that language.
        Choose("actView_LanguageJapanese");
        QCOMPARE(QApplication::font().families().value(0), u"ＭＳ Ｐゴシック"_s);
    }

    // The Japanese UI keeps its own font; the English one the desktop's,
    // in which a backslash is a backslash.
    void Font()
    {
        const QFont font = QApplication::font();
        // A Japanese run uses its own family at 12 pixels, and an English run must not use that
        // family.
        if (JapaneseLocale()) {
            QCOMPARE(font.families().value(0), u"ＭＳ Ｐゴシック"_s);
            QCOMPARE(font.pixelSize(), 12);
        } else {
            QVERIFY(!font.families().contains(u"ＭＳ Ｐゴシック"_s));
        }
        // The window takes the application font rather than one of its own.
        QCOMPARE(FWindow->font(), font);
    }

    void SwitchFromTheMenu()
    {
        // One entry is opened so the status label has a count to show in each language.
        QVERIFY(!Open({{u"a.txt"_s, "a"}}).isEmpty());
        const QString caption = FWindow->windowTitle();
        auto *filter = FWindow->findChild<QLineEdit *>(u"edFilter"_s);
        QVERIFY(filter);

        // After each switch, every text the form holds is checked, down to the header, the filter
        // placeholder and the status count.
        Choose("actView_LanguageEnglish");
        QVERIFY(!TLanguage::Japanese());
        QCOMPARE(this->Caption(u"actFile_Open"_s), u"&Open Index..."_s);
        QCOMPARE(this->Caption(u"mmmiRecent"_s), u"&Recent Files"_s);
        QCOMPARE(List()->model()->headerData(0, Qt::Horizontal).toString(), u"Name"_s);
        QCOMPARE(filter->placeholderText(), u"Part of a name (* and ? work too)"_s);
        QCOMPARE(FWindow->findChild<QLabel *>(u"lblStatus"_s)->text(), u"Entries: 1"_s);
        QVERIFY(!QApplication::font().families().contains(u"ＭＳ Ｐゴシック"_s));
        // What the form does not hold stays: the caption, the shortcuts.
        QCOMPARE(FWindow->windowTitle(), caption);
        // Exit keeps both of its shortcuts across the switch.
        QCOMPARE(Action("actFile_Exit")->shortcuts().size(), 2);
        QVERIFY(Action("actView_LanguageEnglish")->isChecked());

        Choose("actView_LanguageJapanese");
        QVERIFY(TLanguage::Japanese());
        QCOMPARE(this->Caption(u"actFile_Open"_s), u"cmbを開く(&O)"_s);
        QCOMPARE(this->Caption(u"mmmiRecent"_s), u"最近使ったファイル(&R)"_s);
        QCOMPARE(List()->model()->headerData(0, Qt::Horizontal).toString(), u"ファイル名"_s);
        QCOMPARE(filter->placeholderText(), u"名前の一部 (* と ? も使えます)"_s);
        QCOMPARE(FWindow->findChild<QLabel *>(u"lblStatus"_s)->text(), u"1 件"_s);
        QCOMPARE(QApplication::font().pixelSize(), 12);
        QCOMPARE(FWindow->windowTitle(), caption);

        // Remembered: the next start speaks the language chosen.
        NewWindow();
        // The replacement window starts with the Japanese item checked, so the choice outlives the
        // window it was made in.
        QVERIFY(Action("actView_LanguageJapanese")->isChecked());
        QVERIFY(TLanguage::Japanese());

        // Going back to Automatic returns to the language of the locale; the posted events are
        // flushed here as Choose does.
        FWindow->findChild<QAction *>(u"actView_LanguageAuto"_s)->trigger();
        QCoreApplication::sendPostedEvents();
        QCOMPARE(TLanguage::Japanese(), JapaneseLocale());
        QCOMPARE(this->Caption(u"actFile_Open"_s),
                 Expected(u"cmbを開く(&O)"_s, u"&Open Index..."_s));
    }

    // The bar over the list says what it said in the language chosen.
    void MessageBarFollowsTheLanguage()
    {
        const QString index = WriteIndexText(FDir->path(), u"n.cmb"_s, "not an index");
        // Opening a file that is not an index still returns true; the complaint appears in the
        // archive message bar instead.
        QVERIFY(FWindow->OpenIndexFile(index));
        auto *bar = FWindow->findChild<TMessageBar *>(u"barArchive"_s);
        QVERIFY(bar);
        // The bar's text is rebuilt on every switch rather than kept in the language it was first
        // set in.
        Choose("actView_LanguageEnglish");
        QCOMPARE(bar->Text(), u"n.cmb is not a cmb index"_s);
        Choose("actView_LanguageJapanese");
        QCOMPARE(bar->Text(), u"n.cmb は cmb インデックスではありません"_s);
    }

    // The settings bar too: here a folder where the settings file belongs.
    void SettingsBarFollowsTheLanguage()
    {
        const QString fileName = TViewerSettings::FileName();
        // The settings file is replaced by a folder at the same path, so the window made next
        // cannot use it.
        QFile::remove(fileName);
        QVERIFY(QDir().mkpath(fileName));
        // The guard removes the folder even when a failed check returns early, so later tests do
        // not find it in the way.
        const auto cleanup = qScopeGuard([&] { QDir().rmdir(fileName); });
        NewWindow();
        // The window from init was made before the folder existed, so a new window is made to meet
        // it, and its settings bar must show.
        auto *bar = FWindow->findChild<TMessageBar *>(u"barSettings"_s);
        QVERIFY(bar && !bar->isHidden());
        Choose("actView_LanguageEnglish");
        QCOMPARE(bar->Text(), u"Cannot use the settings file %1 (not a regular file: a folder). "
                              "The defaults are used, and settings are not saved"_s.arg(fileName));
        Choose("actView_LanguageJapanese");
        QCOMPARE(bar->Text(),
                 u"設定ファイル %1 を使えません (通常のファイルではありません: "
                 "フォルダです)。既定の設定を使い、設定は保存しません"_s.arg(fileName));
    }

    // A person's keys work in both languages.
    void AccessKeysAreTheSameInBothLanguages()
    {
        Choose("actView_LanguageEnglish");
        // Captions are gathered in both languages and compared by object name.
        const QMap<QString, QString> english = AllCaptions();
        Choose("actView_LanguageJapanese");
        const QMap<QString, QString> japanese = AllCaptions();
        QCOMPARE(japanese.keys(), english.keys());
        // More than 15 captions are required, so the loop cannot pass on a nearly empty window.
        QVERIFY(english.size() > 15);
        for (auto item = english.cbegin(); item != english.cend(); ++item) {
            const QString name = item.key();
            // The name is added to both sides so that a failure shows which caption differs; for
            // example, "&File" and "ファイル(&F)" both give Alt+F.
            QCOMPARE(QKeySequence::mnemonic(item.value()).toString() + u' ' + name,
                     QKeySequence::mnemonic(japanese.value(name)).toString() + u' ' + name);
        }
    }
};

// QTEST_MAIN creates the application the window needs and runs each private slot in turn, with
// init before it and cleanup after.
QTEST_MAIN(TestLanguages)
#include "tst_languages.moc"
