#include "tqtdesktopseam.h"

#include <QApplication>
#include <QDir>
#include <QFileDialog>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

using namespace Qt::StringLiterals;

class TestTQtDesktopSeam : public QObject
{
    Q_OBJECT

private slots:
    // The folder a person types in Qt's folder dialog is the one chosen,
    // whether a name, a full path or nothing (the folder shown).
    void BrowseForFolderTakesTheTypedFolder_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("chosen"); // below the start folder
        QTest::newRow("full path of a folder listed") << u"%1/en"_s << u"en"_s;
        QTest::newRow("name of a folder listed") << u"en"_s << u"en"_s;
        QTest::newRow("full path further down") << u"%1/a/tree"_s << u"a/tree"_s;
        QTest::newRow("nothing: the folder shown") << QString() << QString();
    }
    void BrowseForFolderTakesTheTypedFolder()
    {
        QFETCH(QString, typed);
        QFETCH(QString, chosen);
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const QString start = QDir(dir.path()).canonicalPath();
        QVERIFY(QDir(start).mkpath(u"en"_s) && QDir(start).mkpath(u"a/tree"_s) &&
                QDir(start).mkpath(u"ja"_s));
        if (typed.contains(u"%1"_s))
            typed = typed.arg(start);

        bool driven = false;
        QTimer::singleShot(0, this, [&] {
            auto *dialog = qobject_cast<QFileDialog *>(QApplication::activeModalWidget());
            auto *edit = dialog ? dialog->findChild<QLineEdit *>() : nullptr;
            if (!edit)
                return;
            // The listing is read in the background; the fault needs it there.
            QTest::qWait(300);
            QTest::keyClicks(edit, typed);
            QTest::qWait(100);
            QTest::keyClick(edit, Qt::Key_Return);
            driven = true;
            // Still open: the typed text did not end it.
            if (dialog->isVisible())
                dialog->reject();
        });
        TQtDesktopSeam seam;
        const QString result = seam.BrowseForFolder(nullptr, u"folder"_s, start);
        QVERIFY(driven);
        QCOMPARE(QDir(result).canonicalPath(),
                 chosen.isEmpty() ? start : QDir(start).filePath(chosen));
    }
};

QTEST_MAIN(TestTQtDesktopSeam)
#include "tst_tqtdesktopseam.moc"
