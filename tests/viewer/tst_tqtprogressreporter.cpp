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
        QTest::newRow("start") << qint64(0) << qint64(3) << qint64(0) << qint64(0)
                               << u"0 / 3 件, 0 バイト"_s;
        QTest::newRow("grouped") << qint64(12345) << qint64(100000) << qint64(34.5 * 1024 * 1024)
                                 << qint64(0) << u"12,345 / 100,000 件, 34.5 MiB"_s;
        QTest::newRow("large") << qint64(1) << qint64(1) << (qint64(5) << 40) << qint64(0)
                               << u"1 / 1 件, 5.0 TiB"_s;
        QTest::newRow("bytes in all known")
            << qint64(0) << qint64(2) << qint64(450) * 1024 * 1024 << qint64(900) * 1024 * 1024
            << u"0 / 2 件, 450.0 MiB / 900.0 MiB"_s;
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
        constexpr int Range = TQtProgressReporter::BarRange;
        constexpr qint64 MiB = 1 << 20;
        QTest::newRow("start") << qint64(0) << qint64(2) << qint64(0) << 900 * MiB << 0;
        QTest::newRow("a large item halfway")
            << qint64(0) << qint64(1) << 450 * MiB << 900 * MiB << Range / 4;
        QTest::newRow("empty items")
            << qint64(5) << qint64(10) << qint64(0) << qint64(0) << Range / 2;
        QTest::newRow("bytes unknown")
            << qint64(1) << qint64(4) << 5 * MiB << qint64(0) << Range / 4;
        QTest::newRow("all done") << qint64(2) << qint64(2) << 900 * MiB << 900 * MiB << Range;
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
        QMainWindow Owner;
        QDeadlineTimer Quick(300);
        {
            TQtProgressReporter Progress(&Owner, 1000);
            for (int i = 0; i < 1000; ++i)
                QVERIFY(Progress.Report(i, i));
            QVERIFY(!Progress.MessageOwner());
        }
        if (Quick.hasExpired())
            QSKIP("the machine is too busy to tell quick work from slow");
        QVERIFY(!Dialog(Owner));
    }

    // Work that lasts shows a dialog over the window (not modal, so that the
    // window can still be closed), which owns the messages meanwhile; its
    // Cancel button stops the work.
    void LongWorkShowsADialogThatCancels()
    {
        QMainWindow Owner;
        Owner.show();
        QVERIFY(QTest::qWaitForWindowExposed(&Owner));
        auto Progress = std::make_unique<TQtProgressReporter>(&Owner, 10);
        Progress->SetCurrentItem(u"画像\\a.png"_s);
        QDeadlineTimer Deadline(10000);
        while (!Dialog(Owner) && !Deadline.hasExpired()) {
            QVERIFY(Progress->Report(3, 2048));
            QThread::msleep(10);
        }
        QProgressDialog *Shown = Dialog(Owner);
        QVERIFY(Shown);
        QVERIFY(Shown->isVisible());
        QCOMPARE(Shown->windowModality(), Qt::NonModal);
        QCOMPARE(Shown->parentWidget(), &Owner);
        QCOMPARE(Shown->maximum(), TQtProgressReporter::BarRange);
        QCOMPARE(Shown->value(), TQtProgressReporter::BarRange * 3 / 10);
        QCOMPARE(Shown->labelText(), u"3 / 10 件, 2.0 KiB\n画像\\a.png"_s);
        QCOMPARE(Progress->MessageOwner(), Shown);

        auto *Cancel = Shown->findChild<QPushButton *>();
        QVERIFY(Cancel);
        QCOMPARE(Cancel->text(), u"キャンセル"_s);
        Cancel->click();
        bool Going = true;
        while (Going && !Deadline.hasExpired()) {
            Going = Progress->Report(4, 4096);
            QThread::msleep(10);
        }
        QVERIFY(!Going);
        QVERIFY(!Progress->Report(5, 8192)); // stays stopped

        const QPointer<QProgressDialog> Gone = Shown;
        Progress.reset();
        QVERIFY(!Gone);
    }
};

QTEST_MAIN(TestTQtProgressReporter)
#include "tst_tqtprogressreporter.moc"
