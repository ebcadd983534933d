// cmbtool speaks Japanese under a Japanese locale and English under any
// other; what scripts read (listings, --json, exit codes) is the same in all.
#include "cmbtestfiles.h"
#include "cmbtoolrun.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

using namespace Qt::StringLiterals;

// One temporary folder serves every test in the class. initTestCase fills it with fixed indexes, a
// data file and two trees that packing refuses, and each test runs cmbtool there under a chosen
// LC_ALL.
class TstCmbToolLanguages : public QObject
{
    Q_OBJECT

    QTemporaryDir FDir;

    // The child inherits the environment, so LC_ALL is set in this process around the run and then
    // set back to the value it had before.
    TCmbToolRun RunIn(const QString &Locale, const QStringList &Arguments)
    {
        const QByteArray before = qgetenv("LC_ALL");
        qputenv("LC_ALL", Locale.toUtf8());
        const TCmbToolRun run = RunCmbTool(Arguments, FDir.path());
        qputenv("LC_ALL", before);
        return run;
    }

private slots:
    void initTestCase()
    {
        QVERIFY(FDir.isValid());
        // Two entries share the 3-byte good.bin: a.txt at offset 0 with size 2, and a second entry
        // at offset 2 with size 1.
        QVERIFY(CmbTestFiles::WriteFile(FDir.filePath(u"good.cmb"_s),
                                        "[BinaryCombineData]\r\ngood.bin\r\n\r\n"
                                        "[a.txt]\r\n0\r\n2\r\n\r\n"
                                        "[\x83\x65\x83\x58\x83\x67.txt]\r\n2\r\n1\r\n\r\n"));
        QVERIFY(CmbTestFiles::WriteFile(FDir.filePath(u"good.bin"_s), "abc"));
        // The offset "12z" is not an integer, which CoreErrors expects to be reported.
        QVERIFY(CmbTestFiles::WriteFile(FDir.filePath(u"bad.cmb"_s),
                                        "[BinaryCombineData]\r\nx.bin\r\n\r\n"
                                        "[a.txt]\r\n12z\r\n1\r\n"));

        // far.txt starts at offset 2 with size 5, so it reaches byte 7 of a 3-byte data file;
        // EntryFailures uses it for an entry that cannot be read.
        QVERIFY(CmbTestFiles::WriteFile(FDir.filePath(u"far.cmb"_s),
                                        "[BinaryCombineData]\r\ngood.bin\r\n\r\n"
                                        "[far.txt]\r\n2\r\n5\r\n"));

        // Inputs that packing refuses: a name with a control character, and
        // a file larger than an entry can be (sparse: it takes no room).
        QVERIFY(QDir(FDir.path()).mkpath(u"control"_s));
        QVERIFY(CmbTestFiles::WriteFile(FDir.filePath(u"control/a\x1b[2Jb"_s), "x"));
        QVERIFY(QDir(FDir.path()).mkpath(u"large"_s));
        QFile large(FDir.filePath(u"large/big.bin"_s));
        QVERIFY(large.open(QIODevice::WriteOnly));
        // 1 << 31 bytes is exactly 2 GiB, one byte more than an entry can hold.
        QVERIFY(large.resize(qint64(1) << 31));
    }

    // The system's reason follows the locale too; the text before it is ours.
    void CoreErrors_data()
    {
        QTest::addColumn<QString>("Locale");
        QTest::addColumn<QString>("Index");
        QTest::addColumn<QString>("Message");
        QTest::newRow("missing, Japanese")
            << u"ja_JP.UTF-8"_s << u"none.cmb"_s << u"cmbtool: ファイル none.cmb は開けません ("_s;
        QTest::newRow("missing, English")
            << u"en_US.UTF-8"_s << u"none.cmb"_s << u"cmbtool: Cannot open file none.cmb ("_s;
        QTest::newRow("missing, C")
            << u"C"_s << u"none.cmb"_s << u"cmbtool: Cannot open file none.cmb ("_s;
        QTest::newRow("bad number, Japanese")
            << u"ja_JP.UTF-8"_s << u"bad.cmb"_s
            << u"cmbtool: bad.cmb: '12z' は整数ではありません\n"_s;
        QTest::newRow("bad number, English")
            << u"en_US.UTF-8"_s << u"bad.cmb"_s << u"cmbtool: bad.cmb: '12z' is not an integer\n"_s;
    }
    // An index that cannot be opened or parsed ends with exit code 2, and its message must match
    // the locale's prefix.
    void CoreErrors()
    {
        QFETCH(QString, Locale);
        QFETCH(QString, Index);
        QFETCH(QString, Message);
        const TCmbToolRun run = RunIn(Locale, {u"list"_s, Index});
        QCOMPARE(run.Code, 2);
        QVERIFY2(QString::fromUtf8(run.Err).startsWith(Message), run.Err.constData());
        // The message, including any system reason, fits on one line.
        QCOMPARE(run.Err.count('\n'), 1);
    }

    // An entry's failure: what went wrong and the core's reason, both in
    // the language of the locale, as the window says them.
    void EntryFailures_data()
    {
        QTest::addColumn<QString>("Locale");
        QTest::addColumn<QStringList>("Arguments");
        QTest::addColumn<QString>("Message");
        const QStringList far{u"cat"_s, u"far.cmb"_s, u"far.txt"_s};
        const QStringList none{u"cat"_s, u"good.cmb"_s, u"none"_s};
        QTest::newRow("unreadable, Japanese")
            << u"ja_JP.UTF-8"_s << far
            << u"cmbtool: far.txt: データファイルから読み取れません "
               "(エントリがデータファイルの終わりを越えています)\n"_s;
        QTest::newRow("unreadable, English")
            << u"en_US.UTF-8"_s << far
            << u"cmbtool: far.txt: Cannot read it from the data file "
               "(the entry lies beyond the end of the data file)\n"_s;
        QTest::newRow("not found, Japanese")
            << u"ja_JP.UTF-8"_s << none << u"cmbtool: none: この名前のエントリはありません\n"_s;
        QTest::newRow("not found, English")
            << u"en_US.UTF-8"_s << none << u"cmbtool: none: No entry has this name\n"_s;
    }
    // A failure of one entry, unlike a failure of the whole index, ends with exit code 1, and the
    // whole of stderr must equal the expected text.
    void EntryFailures()
    {
        QFETCH(QString, Locale);
        QFETCH(QStringList, Arguments);
        QFETCH(QString, Message);
        const TCmbToolRun run = RunIn(Locale, Arguments);
        QCOMPARE(run.Code, 1);
        QCOMPARE(QString::fromUtf8(run.Err), Message);
    }

    // cmbtool's own texts: a usage error, the general help and a command's.
    void Messages_data()
    {
        QTest::addColumn<QString>("Locale");
        QTest::addColumn<QStringList>("Arguments");
        QTest::addColumn<bool>("OnStdout");
        QTest::addColumn<QString>("Start");
        QTest::addColumn<QString>("Inside");
        // list with no INDEX is the usage error.
        const QStringList usage{u"list"_s};
        const QStringList help{u"--help"_s};
        const QStringList extract{u"help"_s, u"extract"_s};
        // The English and C locales must give the same texts, so each of these rows is added once
        // for each of them.
        for (const QString &locale : {u"en_US.UTF-8"_s, u"C"_s}) {
            QTest::addRow("usage error, %s", qPrintable(locale))
                << locale << usage << false
                << u"cmbtool: missing INDEX\nTry 'cmbtool list --help' for more information.\n"_s
                << QString();
            QTest::addRow("--help, %s", qPrintable(locale))
                << locale << help << true
                << u"Usage: cmbtool COMMAND [OPTIONS] INDEX [NAME...]\n\nLists, extracts"_s
                << u"\n  extract [-C DIR"_s;
            QTest::addRow("help extract, %s", qPrintable(locale))
                << locale << extract << true
                << u"Usage: cmbtool extract [options] INDEX [NAME...]\nWrites the entries"_s
                << u"--skip-old-files         Does not replace existing files"_s;
        }
        QTest::newRow("usage error, Japanese")
            << u"ja_JP.UTF-8"_s << usage << false
            << u"cmbtool: INDEX が指定されていません\n"
               "詳しくは 'cmbtool list --help' を実行してください。\n"_s
            << QString();
        // Qt's own complaint, in Japanese too, still becomes ours.
        QTest::newRow("option without its value, Japanese")
            << u"ja_JP.UTF-8"_s << QStringList{u"extract"_s, u"-C"_s} << false
            << u"cmbtool: オプション '-C' には値が必要です\n"
               "詳しくは 'cmbtool extract --help' を実行してください。\n"_s
            << QString();
        QTest::newRow("option with a value it takes not, Japanese")
            << u"ja_JP.UTF-8"_s << QStringList{u"list"_s, u"--long=3"_s, u"good.cmb"_s} << false
            << u"cmbtool: オプション '--long' は値を取りません\n"
               "詳しくは 'cmbtool list --help' を実行してください。\n"_s
            << QString();
        QTest::newRow("--help, Japanese")
            << u"ja_JP.UTF-8"_s << help << true
            << u"使い方: cmbtool COMMAND [OPTIONS] INDEX [NAME...]\n\n.cmb アーカイブ"_s
            << u"\n  extract [-C DIR"_s;
        QTest::newRow("help extract, Japanese")
            << u"ja_JP.UTF-8"_s << extract << true
            << u"使い方: cmbtool extract [options] INDEX [NAME...]\nINDEX のエントリを"_s
            << u"既存のファイルを置き換えず"_s;
    }
    // Help goes to stdout with exit code 0, and a usage error goes to stderr with exit code 2.
    void Messages()
    {
        QFETCH(QString, Locale);
        QFETCH(QStringList, Arguments);
        QFETCH(bool, OnStdout);
        QFETCH(QString, Start);
        QFETCH(QString, Inside);
        const TCmbToolRun run = RunIn(Locale, Arguments);
        QCOMPARE(run.Code, OnStdout ? 0 : 2);
        const QString text = QString::fromUtf8(OnStdout ? run.Out : run.Err);
        QVERIFY2(text.startsWith(Start), qPrintable(text));
        QVERIFY2(text.contains(Inside), qPrintable(text));
        // A stderr message must equal Start in full, with nothing after it.
        if (!OnStdout)
            QCOMPARE(text, Start);
    }

    // Why create and update refuse an input: the core's reason follows the
    // locale like cmbtool's own texts; nothing is written in either.
    void PackRefusals_data()
    {
        QTest::addColumn<QString>("Locale");
        QTest::addColumn<QStringList>("Arguments");
        QTest::addColumn<QString>("Message");
        const QStringList createControl{u"create"_s, u"-C"_s, u"control"_s, u"c.cmb"_s};
        const QStringList createLarge{u"create"_s, u"-C"_s, u"large"_s, u"l.cmb"_s};
        const QStringList updateControl{u"update"_s, u"-C"_s, u"control"_s, u"good.cmb"_s,
                                        u"a\x1b[2Jb"_s};
        QTest::newRow("control character, create, Japanese")
            << u"ja_JP.UTF-8"_s << createControl
            << u"cmbtool: a\\033[2Jb: 名前に制御文字が含まれています\n"_s;
        QTest::newRow("control character, create, English")
            << u"en_US.UTF-8"_s << createControl
            << u"cmbtool: a\\033[2Jb: the name contains a control character\n"_s;
        QTest::newRow("control character, update, Japanese")
            << u"ja_JP.UTF-8"_s << updateControl
            << u"cmbtool: a\\033[2Jb: 名前に制御文字が含まれています\n"_s;
        QTest::newRow("control character, update, English")
            << u"en_US.UTF-8"_s << updateControl
            << u"cmbtool: a\\033[2Jb: the name contains a control character\n"_s;
        QTest::newRow("past 2 GiB - 1, Japanese")
            << u"ja_JP.UTF-8"_s << createLarge
            << u"cmbtool: big.bin: エントリに収まる最大の 2 GiB - 1 バイトを超えています\n"_s;
        QTest::newRow("past 2 GiB - 1, English")
            << u"en_US.UTF-8"_s << createLarge
            << u"cmbtool: big.bin: is larger than 2 GiB - 1 bytes, the most an entry can hold\n"_s;
    }
    // A refusal must end with a positive exit code, must create neither c.cmb nor l.cmb, and must
    // leave good.cmb byte for byte unchanged.
    void PackRefusals()
    {
        QFETCH(QString, Locale);
        QFETCH(QStringList, Arguments);
        QFETCH(QString, Message);
        const QByteArray index = CmbTestFiles::ReadFile(FDir.filePath(u"good.cmb"_s));
        const TCmbToolRun run = RunIn(Locale, Arguments);
        QVERIFY2(QString::fromUtf8(run.Err).startsWith(Message), run.Err.constData());
        QVERIFY(run.Code > 0);
        QVERIFY(!QFile::exists(FDir.filePath(u"c.cmb"_s)));
        QVERIFY(!QFile::exists(FDir.filePath(u"l.cmb"_s)));
        QCOMPARE(CmbTestFiles::ReadFile(FDir.filePath(u"good.cmb"_s)), index);
    }

    // What scripts parse does not change with the language.
    void ScriptOutputIsTheSameInEveryLanguage_data()
    {
        QTest::addColumn<QStringList>("Arguments");
        QTest::newRow("list") << QStringList{u"list"_s, u"good.cmb"_s};
        QTest::newRow("list --long") << QStringList{u"list"_s, u"--long"_s, u"good.cmb"_s};
        QTest::newRow("list --json") << QStringList{u"list"_s, u"--json"_s, u"good.cmb"_s};
        QTest::newRow("list --tree") << QStringList{u"list"_s, u"--tree"_s, u"good.cmb"_s};
        QTest::newRow("list --null") << QStringList{u"list"_s, u"--null"_s, u"good.cmb"_s};
        QTest::newRow("unmatched") << QStringList{u"list"_s, u"good.cmb"_s, u"none"_s};
        QTest::newRow("usage error") << QStringList{u"list"_s};
        QTest::newRow("verify") << QStringList{u"verify"_s, u"good.cmb"_s};
        QTest::newRow("create refused")
            << QStringList{u"create"_s, u"-C"_s, u"control"_s, u"c.cmb"_s};
        QTest::newRow("update refused")
            << QStringList{u"update"_s, u"-C"_s, u"control"_s, u"good.cmb"_s, u"a\x1b[2Jb"_s};
    }
    // Runs each row under the English and Japanese locales. Exit codes must be equal and stdout
    // identical, except for verify.
    void ScriptOutputIsTheSameInEveryLanguage()
    {
        QFETCH(QStringList, Arguments);
        const TCmbToolRun english = RunIn(u"en_US.UTF-8"_s, Arguments);
        const TCmbToolRun japanese = RunIn(u"ja_JP.UTF-8"_s, Arguments);
        // A negative code would mean no usable result, so both runs must have produced one.
        QVERIFY(english.Code >= 0);
        QCOMPARE(japanese.Code, english.Code);
        if (Arguments.value(0) != u"verify"_s) // its summary line is a message
            QCOMPARE(japanese.Out, english.Out);
    }
};

QTEST_GUILESS_MAIN(TstCmbToolLanguages)
#include "tst_cmbtoollanguages.moc"
