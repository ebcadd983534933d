// Opening a file with its application through xdg-open: what the desktop
// answers reaches the window, and nothing blocks or is killed meanwhile.
#include "cmbtestfiles.h"
#include "tshellopener.h"

#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

using namespace Qt::StringLiterals;
using CmbTestFiles::ReadFile;

class TestTShellOpener : public QObject
{
    Q_OBJECT

private:
    QTemporaryDir FDir;

    // A stand-in for xdg-open that notes its argument and runs Body.
    QString Script(const QByteArray &Body)
    {
        const QString Path = FDir.filePath(u"opener"_s);
        QFile::remove(Path);
        QFile File(Path);
        if (!File.open(QIODevice::WriteOnly))
            return QString();
        File.write("#!/bin/sh\nprintf %s \"$1\" > \"$0.arg\"\n" + Body + "\n");
        File.close();
        File.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        return Path;
    }

private slots:
    void TellsWhyTheDesktopCannotOpen_data()
    {
        QTest::addColumn<QByteArray>("Body");
        QTest::addColumn<QString>("Reason"); // %1: the program; empty: no answer
        QTest::newRow("opened") << QByteArray("exit 0") << QString();
        QTest::newRow("no application for the type")
            << QByteArray("exit 3")
            << u"この種類のファイルを開くアプリケーションがありません (%1 の終了コード 3)"_s;
        QTest::newRow("the application failed")
            << QByteArray("exit 4")
            << u"アプリケーションを起動できませんでした (%1 の終了コード 4)"_s;
        QTest::newRow("file gone")
            << QByteArray("exit 2") << u"ファイルがありません (%1 の終了コード 2)"_s;
        QTest::newRow("another code")
            << QByteArray("exit 9") << u"%1 が失敗しました (%1 の終了コード 9)"_s;
        QTest::newRow("crashed") << QByteArray("kill -SEGV $$") << u"%1 が異常終了しました"_s;
    }
    void TellsWhyTheDesktopCannotOpen()
    {
        QFETCH(QByteArray, Body);
        QFETCH(QString, Reason);
        const QString Program = Script(Body);
        QVERIFY(!Program.isEmpty());
        const QString File = FDir.filePath(u"a copy.txt"_s);
        TShellOpener *Opener = TShellOpener::Start(File, Program);
        QSignalSpy Failed(Opener, &TShellOpener::Failed);
        QSignalSpy Gone(Opener, &QObject::destroyed);
        // It goes by itself once the program has ended.
        QVERIFY(Gone.wait(60000));
        QCOMPARE(ReadFile(Program + u".arg"_s), File.toUtf8());
        if (Reason.isEmpty()) {
            QCOMPARE(Failed.size(), 0);
        } else {
            QCOMPARE(Failed.size(), 1);
            QCOMPARE(Failed.at(0).at(0).toString(), Reason.arg(Program));
        }
    }

    void NoOpenerAtAll()
    {
        const QString Program = FDir.filePath(u"no-such-opener"_s);
        TShellOpener *Opener = TShellOpener::Start(u"/x.txt"_s, Program);
        QSignalSpy Failed(Opener, &TShellOpener::Failed);
        QVERIFY(Failed.wait(60000));
        QVERIFY2(Failed.at(0).at(0).toString().startsWith(u"%1 を実行できません ("_s.arg(Program)),
                 qPrintable(Failed.at(0).at(0).toString()));
        QSignalSpy Gone(Opener, &QObject::destroyed);
        QVERIFY(Gone.wait(60000));
    }

    // xdg-open may run the application itself until it is closed; how that
    // ends, long after, is the application's business.
    void AnApplicationThatRanIsNotReported()
    {
        const QString Program = Script("sleep 1; exit 4");
        TShellOpener *Opener = TShellOpener::Start(u"/x.txt"_s, Program, 100);
        QSignalSpy Failed(Opener, &TShellOpener::Failed);
        QSignalSpy Gone(Opener, &QObject::destroyed);
        QVERIFY(Gone.wait(60000));
        QCOMPARE(Failed.size(), 0);
    }
};

QTEST_MAIN(TestTShellOpener)
#include "tst_tshellopener.moc"
