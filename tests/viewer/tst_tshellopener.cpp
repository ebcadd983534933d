// Opening a file with its application through xdg-open: what the desktop
// answers reaches the window, and nothing blocks or is killed meanwhile.
#include "cmbtestfiles.h"
#include "tshellopener.h"
#include "tviewerfixture.h"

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
        const QString path = FDir.filePath(u"opener"_s);
        QFile::remove(path);
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly))
            return QString();
        file.write("#!/bin/sh\nprintf %s \"$1\" > \"$0.arg\"\n" + Body + "\n");
        file.close();
        file.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        return path;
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
        const QString program = Script(Body);
        QVERIFY(!program.isEmpty());
        const QString file = FDir.filePath(u"a copy.txt"_s);
        TShellOpener *opener = TShellOpener::Start(file, program);
        QSignalSpy failed(opener, &TShellOpener::Failed);
        QSignalSpy gone(opener, &QObject::destroyed);
        // It goes by itself once the program has ended.
        QVERIFY(gone.wait(60000));
        QCOMPARE(ReadFile(program + u".arg"_s), file.toUtf8());
        if (Reason.isEmpty()) {
            QCOMPARE(failed.size(), 0);
        } else {
            QCOMPARE(failed.size(), 1);
            QCOMPARE(failed.at(0).at(0).toString(), Reason.arg(program));
        }
    }

    void NoOpenerAtAll()
    {
        const QString program = FDir.filePath(u"no-such-opener"_s);
        TShellOpener *opener = TShellOpener::Start(u"/x.txt"_s, program);
        QSignalSpy failed(opener, &TShellOpener::Failed);
        QVERIFY(failed.wait(60000));
        QVERIFY2(failed.at(0).at(0).toString().startsWith(u"%1 を実行できません ("_s.arg(program)),
                 qPrintable(failed.at(0).at(0).toString()));
        QSignalSpy gone(opener, &QObject::destroyed);
        QVERIFY(gone.wait(60000));
    }

    // xdg-open may run the application itself until it is closed; how that
    // ends, long after, is the application's business.
    void AnApplicationThatRanIsNotReported()
    {
        const QString program = Script("sleep 1; exit 4");
        TShellOpener *opener = TShellOpener::Start(u"/x.txt"_s, program, 100);
        QSignalSpy failed(opener, &TShellOpener::Failed);
        QSignalSpy gone(opener, &QObject::destroyed);
        QVERIFY(gone.wait(60000));
        QCOMPARE(failed.size(), 0);
    }
};

QTEST_MAIN(TestTShellOpener)
#include "tst_tshellopener.moc"
