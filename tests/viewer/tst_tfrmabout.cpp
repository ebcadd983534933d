/*
 * Checks the about dialog on its own: its fixed size, the exact geometry and text of its widgets,
 * the four ways it can be closed with the result each leaves, and that a new dialog shows the same
 * content after an earlier one was altered. Widgets are looked up by object name through Child, so
 * these names tie the tests to the form.
 */
#include "tfrmabout.h"
#include "tviewerfixture.h"

#include <QApplication>
#include <QFrame>
#include <QLabel>
#include <QPushButton>
#include <QTest>

class TestTfrmAbout : public QObject
{
    Q_OBJECT

private:
    // findChild searches all descendants by object name and gives null when none matches, which
    // the QVERIFY checks catch.
    template <typename T> static T *Child(QWidget &Dialog, const char *Name)
    {
        return Dialog.findChild<T *>(QString::fromLatin1(Name));
    }

    // What a showing presents, to compare two showings.
    static QStringList Content(TfrmAbout &Dialog)
    {
        return {Dialog.windowTitle(), Child<QLabel>(Dialog, "lblProductName")->text(),
                Child<QLabel>(Dialog, "lblVersion")->text(),
                Child<QLabel>(Dialog, "lblCopyright")->text()};
    }

private slots:
    void Layout()
    {
        TfrmAbout dialog;
        QCOMPARE(dialog.objectName(), QStringLiteral("frmAbout"));
        QCOMPARE(dialog.windowTitle(), QStringLiteral("バージョン情報"));
        QVERIFY(dialog.isModal());
        // Equal minimum and maximum sizes keep the dialog at 361 by 114.
        QCOMPARE(dialog.size(), QSize(361, 114));
        QCOMPARE(dialog.minimumSize(), dialog.maximumSize());
        QCOMPARE(dialog.font().pixelSize(), 12);

        auto *panel = Child<QFrame>(dialog, "Panel1");
        QVERIFY(panel);
        QCOMPARE(panel->geometry(), QRect(8, 8, 345, 73));

        auto *icon = Child<QLabel>(dialog, "imgIcon");
        QVERIFY(icon);
        QCOMPARE(icon->parentWidget(), panel);
        // The icon's geometry is relative to Panel1, its parent.
        QCOMPARE(icon->geometry(), QRect(8, 8, 32, 32));
        QVERIFY(!icon->pixmap().isNull());
        QVERIFY(!dialog.windowIcon().isNull());

        QCOMPARE(Child<QLabel>(dialog, "lblProductName")->text(), QStringLiteral("cmbViewer"));
        QCOMPARE(Child<QLabel>(dialog, "lblProductName")->pos(), QPoint(48, 8));
        QCOMPARE(Child<QLabel>(dialog, "lblVersion")->text(),
                 QStringLiteral("version " CMBVIEWER_VERSION_SHORT));
        QCOMPARE(Child<QLabel>(dialog, "lblVersion")->pos(), QPoint(48, 24));
        auto *copyright = Child<QLabel>(dialog, "lblCopyright");
        QCOMPARE(copyright->geometry().topLeft(), QPoint(8, 48));
        QCOMPARE(copyright->width(), 311);
        QVERIFY(!copyright->text().isEmpty());

        auto *ok = Child<QPushButton>(dialog, "OKButton");
        QVERIFY(ok);
        QCOMPARE(ok->text(), QStringLiteral("OK"));
        QCOMPARE(ok->geometry(), QRect(143, 84, 75, 25));
        // As the default button, OK is what Return presses in the Enter row.
        QVERIFY(ok->isDefault());
    }

    void Closes_data()
    {
        QTest::addColumn<QString>("How");
        QTest::addColumn<int>("Result");
        QTest::newRow("OK button") << "click" << int(QDialog::Accepted);
        QTest::newRow("Enter") << "enter" << int(QDialog::Accepted);
        QTest::newRow("Esc") << "escape" << int(QDialog::Rejected);
        QTest::newRow("close box") << "close" << int(QDialog::Rejected);
    }
    void Closes()
    {
        QFETCH(QString, How);
        QFETCH(int, Result);
        TfrmAbout dialog;
        dialog.show();
        // Waits until the window is exposed, so the clicks and keys reach it.
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        if (How == QLatin1String("click"))
            QTest::mouseClick(Child<QPushButton>(dialog, "OKButton"), Qt::LeftButton);
        else if (How == QLatin1String("enter"))
            QTest::keyClick(&dialog, Qt::Key_Return);
        else if (How == QLatin1String("escape"))
            QTest::keyClick(&dialog, Qt::Key_Escape);
        else
            dialog.close();
        QVERIFY(!dialog.isVisible());
        QCOMPARE(dialog.result(), Result);
    }

    void EveryShowingLooksTheSame()
    {
        QStringList first;
        {
            TfrmAbout dialog;
            first = Content(dialog);
            // The change is made on a dialog destroyed at the end of this block; the next dialog
            // must not show it.
            Child<QLabel>(dialog, "lblVersion")->setText(QStringLiteral("changed"));
        }
        TfrmAbout again;
        QCOMPARE(Content(again), first);
    }
};

QTEST_MAIN(TestTfrmAbout)
#include "tst_tfrmabout.moc"
