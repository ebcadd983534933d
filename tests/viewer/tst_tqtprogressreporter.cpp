/*
 * Tests the progress reporter in two ways: its static LabelText and BarValue are fed item and byte
 * counts from data rows and compared with exact text and bar values, and live reporters are driven
 * against a real main window. The live tests call Report in a loop with short sleeps until a
 * dialog named dlgProgress appears under the owner, since it only shows once work has lasted a
 * while; a 10 s deadline bounds each wait. They then check what the dialog shows, who owns the
 * messages, and what cancelling or destroying the reporter does.
 */
#include "tqtprogressreporter.h"
#include "tviewerfixture.h"

#include <QDeadlineTimer>
#include <QMainWindow>
#include <QProgressDialog>
#include <QPushButton>
#include <QTest>
#include <QThread>

using namespace Qt::StringLiterals;

class TestTQtProgressReporter : public QObject
{
    Q_OBJECT

private:
    // Returns null until the reporter has created its dialog, which the tests read as "nothing
    // shown yet".
    static QProgressDialog *Dialog(QWidget &Owner)
    {
        return Owner.findChild<QProgressDialog *>(u"dlgProgress"_s);
    }

private slots:
    void LabelText_data()
    {
        QTest::addColumn<qint64>("Items");
        QTest::addColumn<qint64>("Count");
        QTest::addColumn<qint64>("Bytes");
        QTest::addColumn<qint64>("ByteCount");
        QTest::addColumn<QString>("Text");
        // A byte total of 0 means the total is unknown, so only the bytes done are shown, with no
        // "/ total".
        QTest::newRow("start") << qint64(0) << qint64(3) << qint64(0) << qint64(0)
                               << u"0 / 3 件, 0 バイト"_s;
        // Counts are grouped by thousands, and 34.5 × 1024 × 1024 bytes comes out as 34.5 MiB with
        // one decimal.
        QTest::newRow("grouped") << qint64(12345) << qint64(100000) << qint64(34.5 * 1024 * 1024)
                                 << qint64(0) << u"12,345 / 100,000 件, 34.5 MiB"_s;
        // 5 << 40 bytes is exactly 5 TiB, so the unit keeps climbing past MiB.
        QTest::newRow("large") << qint64(1) << qint64(1) << (qint64(5) << 40) << qint64(0)
                               << u"1 / 1 件, 5.0 TiB"_s;
        QTest::newRow("bytes in all known")
            << qint64(0) << qint64(2) << qint64(450) * 1024 * 1024 << qint64(900) * 1024 * 1024
            << u"0 / 2 件, 450.0 MiB / 900.0 MiB"_s;
        // A byte total of -1 drops the byte part entirely.
        QTest::newRow("no bytes copied")
            << qint64(5) << qint64(9) << qint64(0) << qint64(-1) << u"5 / 9 件"_s;
        // Work that finds its items first counts them, with no end.
        QTest::newRow("count not known yet") << qint64(12345) << qint64(-1) << qint64(0)
                                             << qint64(0) << u"見つかったファイル: 12,345 件"_s;
    }
    void LabelText()
    {
        QFETCH(qint64, Items);
        QFETCH(qint64, Count);
        QFETCH(qint64, Bytes);
        QFETCH(qint64, ByteCount);
        QFETCH(QString, Text);
        QCOMPARE(TQtProgressReporter::LabelText(Items, Count, Bytes, ByteCount), Text);
    }

    // Items and bytes both move the bar: one large item halfway through
    // moves it, and so does each of many empty ones.
    void BarValue_data()
    {
        QTest::addColumn<qint64>("Items");
        QTest::addColumn<qint64>("Count");
        QTest::addColumn<qint64>("Bytes");
        QTest::addColumn<qint64>("ByteCount");
        QTest::addColumn<int>("Value");
        constexpr int range = TQtProgressReporter::BarRange;
        constexpr qint64 miB = 1 << 20;
        QTest::newRow("start") << qint64(0) << qint64(2) << qint64(0) << 900 * miB << 0;
        // These rows fit averaging the item and byte fractions when the byte total is known: 0/1
        // items and 450/900 MiB give (0 + 0.5) / 2, which is range/4.
        QTest::newRow("a large item halfway")
            << qint64(0) << qint64(1) << 450 * miB << 900 * miB << range / 4;
        // With a byte total of 0 the bar follows items alone: 5 of 10 gives range/2, and in the
        // next row 1 of 4 gives range/4 whatever the 5 MiB.
        QTest::newRow("empty items")
            << qint64(5) << qint64(10) << qint64(0) << qint64(0) << range / 2;
        QTest::newRow("bytes unknown")
            << qint64(1) << qint64(4) << 5 * miB << qint64(0) << range / 4;
        QTest::newRow("all done") << qint64(2) << qint64(2) << 900 * miB << 900 * miB << range;
        QTest::newRow("count not known yet")
            << qint64(7) << qint64(-1) << qint64(0) << qint64(0) << 0;
    }
    void BarValue()
    {
        QFETCH(qint64, Items);
        QFETCH(qint64, Count);
        QFETCH(qint64, Bytes);
        QFETCH(qint64, ByteCount);
        QFETCH(int, Value);
        QCOMPARE(TQtProgressReporter::BarValue(Items, Count, Bytes, ByteCount), Value);
    }

    void QuickWorkShowsNothing()
    {
        QMainWindow owner;
        // Sets a 300 ms budget for all 1000 reports, short enough that no dialog should appear.
        QDeadlineTimer quick(300);
        {
            TQtProgressReporter progress(&owner, 1000);
            for (int i = 0; i < 1000; ++i)
                QVERIFY(progress.Report(i, i));
            // A null MessageOwner means the messages still belong to the window itself.
            QVERIFY(!progress.MessageOwner());
        }
        // Skips rather than fails when the loop alone overran, because then a dialog could rightly
        // have appeared.
        if (quick.hasExpired())
            QSKIP("the machine is too busy to tell quick work from slow");
        QVERIFY(!Dialog(owner));
    }

    // Work that lasts shows a dialog over the window (not modal, so that the
    // window can still be closed), which owns the messages meanwhile; its
    // Cancel button stops the work.
    void LongWorkShowsADialogThatCancels()
    {
        QMainWindow owner;
        owner.show();
        QVERIFY(QTest::qWaitForWindowExposed(&owner));
        auto progress = std::make_unique<TQtProgressReporter>(&owner, 10);
        progress->SetCurrentItem(u"画像\\a.png"_s);
        QDeadlineTimer deadline(10000);
        // Report keeps returning true while the delay before the dialog runs; the 10 ms sleeps let
        // time pass without spinning.
        while (!Dialog(owner) && !deadline.hasExpired()) {
            QVERIFY(progress->Report(3, 2048));
            QThread::msleep(10);
        }
        QProgressDialog *shown = Dialog(owner);
        QVERIFY(shown);
        QVERIFY(shown->isVisible());
        QCOMPARE(shown->windowModality(), Qt::NonModal);
        QCOMPARE(shown->parentWidget(), &owner);
        QCOMPARE(shown->maximum(), TQtProgressReporter::BarRange);
        // The byte total was never set, so the bar goes by items alone: 3 of 10 gives BarRange × 3
        // / 10.
        QCOMPARE(shown->value(), TQtProgressReporter::BarRange * 3 / 10);
        QCOMPARE(shown->labelText(), u"3 / 10 件, 2.0 KiB\n画像\\a.png"_s);
        QCOMPARE(progress->MessageOwner(), shown);

        auto *cancel = shown->findChild<QPushButton *>();
        QVERIFY(cancel);
        QCOMPARE(cancel->text(), u"キャンセル"_s);
        cancel->click();
        bool going = true;
        // The click may only take effect on a later Report, so this loop keeps reporting until
        // Report returns false.
        while (going && !deadline.hasExpired()) {
            going = progress->Report(4, 4096);
            QThread::msleep(10);
        }
        QVERIFY(!going);
        QVERIFY(!progress->Report(5, 8192)); // stays stopped

        const QPointer<QProgressDialog> gone = shown;
        // Destroying the reporter must also delete its dialog, which the QPointer then sees as
        // null.
        progress.reset();
        QVERIFY(!gone);
    }

    // Work that counts nothing (reading an archive) says what it is in
    // place of the counts, beside its item, with a bar that only moves.
    void LabelTakesThePlaceOfTheCounts()
    {
        QMainWindow owner;
        owner.show();
        QVERIFY(QTest::qWaitForWindowExposed(&owner));
        TQtProgressReporter progress(&owner, -1);
        // Sets the byte total to -1 so no byte text sits beside the label.
        progress.SetByteCount(-1);
        progress.SetLabel(u"アーカイブを読み込んでいます..."_s);
        progress.SetCurrentItem(u"/data/game.cmb"_s);
        QDeadlineTimer deadline(10000);
        while (!Dialog(owner) && !deadline.hasExpired()) {
            QVERIFY(progress.Report(0, 0));
            QThread::msleep(10);
        }
        QProgressDialog *shown = Dialog(owner);
        QVERIFY(shown);
        QCOMPARE(shown->labelText(), u"アーカイブを読み込んでいます...\n/data/game.cmb"_s);
        // A maximum of 0 makes QProgressDialog show a busy bar that moves without a value.
        QCOMPARE(shown->maximum(), 0);
    }
};

QTEST_MAIN(TestTQtProgressReporter)
#include "tst_tqtprogressreporter.moc"
