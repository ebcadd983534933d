// Sizes as the window, the preview and cmbtool show them: the unit changes
// where the shown number would reach 1024, never "1024.0 KiB".
#include "twzsizetext.h"

#include <QTest>

#include <limits>

class TstTwzSizeText : public QObject
{
    Q_OBJECT

private slots:
    void Of_data()
    {
        QTest::addColumn<qint64>("bytes");
        QTest::addColumn<QString>("text");
        QTest::newRow("none") << qint64(0) << QStringLiteral("0 bytes");
        QTest::newRow("just under a KiB") << qint64(1023) << QStringLiteral("1023 bytes");
        QTest::newRow("a KiB") << qint64(1024) << QStringLiteral("1.0 KiB");
        // 2000 / 1024 is 1.953, which one decimal shows as 2.0.
        QTest::newRow("rounded down") << qint64(2000) << QStringLiteral("2.0 KiB");
        // 1048575 bytes is 1023.999 KiB, which would show as "1024.0 KiB", so the unit moves up.
        QTest::newRow("one byte short of a MiB")
            << qint64((1 << 20) - 1) << QStringLiteral("1.0 MiB");
        QTest::newRow("a GiB and a half") << (qint64(3) << 29) << QStringLiteral("1.5 GiB");
        // The largest qint64 is one byte short of 2^63, that is, 8 EiB.
        QTest::newRow("largest") << std::numeric_limits<qint64>::max() << QStringLiteral("8.0 EiB");
    }
    void Of()
    {
        QFETCH(qint64, bytes);
        QFETCH(QString, text);
        QCOMPARE(TwzSizeText::Of(bytes), text);
    }

    void Exact_data()
    {
        QTest::addColumn<qint64>("bytes");
        QTest::addColumn<QString>("text");
        // Exact uses a unit only when the size is a whole number of it: 65536 is 64 KiB.
        QTest::newRow("KiB") << qint64(64 << 10) << QStringLiteral("64 KiB");
        QTest::newRow("MiB") << qint64(4 << 20) << QStringLiteral("4 MiB");
        // 1025 is no whole number of KiB, so it stays in bytes, with its digits grouped.
        QTest::newRow("no whole unit") << qint64(1025) << QStringLiteral("1,025 bytes");
    }
    void Exact()
    {
        QFETCH(qint64, bytes);
        QFETCH(QString, text);
        QCOMPARE(TwzSizeText::Exact(bytes), text);
    }
};

QTEST_GUILESS_MAIN(TstTwzSizeText)
#include "tst_twzsizetext.moc"
