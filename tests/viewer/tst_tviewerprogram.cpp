/*
 * Tests how TViewerProgram turns a command line into a start decision, an exit code and an
 * absolute index path, and what Start then shows. Each test builds a TFakeDesktopSeam, hands it to
 * the program and reads back what the program asked of the desktop: errors, shell opens, or
 * nothing at all. Calls go in a fixed order: ParseArguments first, then Start on a line that
 * parsing accepted. The last test raises a real signal in the test process and checks that the
 * window closes and the temporary copy and its folder are removed.
 */
#include "tentrylistmodel.h"
#include "tfakedesktopseam.h"
#include "tfrmmain.h"
#include "tviewerfixture.h"
#include "tviewerprogram.h"
#include "twzstopsignals.h"

#include <csignal>

#include <QAbstractItemView>
#include <QAction>
#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>

using namespace Qt::StringLiterals;

class TestTViewerProgram : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test calls init before every test function and every data row, so each case starts from
    // what ResetSettings leaves rather than from an earlier case.
    void init() { ResetSettings(); }

    // Starts is ParseArguments' result and IndexFile is given relative where it can be. The rows
    // show that file URLs are percent-decoded, that only an empty host or localhost is accepted
    // (another host gives exit code 2), that "./file:x.cmb" stays a path, that "--" lets a name
    // begin with "-", and that --version declines to start with exit code 0.
    void ParseArguments_data()
    {
        QTest::addColumn<QStringList>("Arguments");
        QTest::addColumn<bool>("Starts");
        QTest::addColumn<int>("ExitCode");
        QTest::addColumn<QString>("IndexFile");

        QTest::newRow("none") << QStringList{u"cmbviewer"_s} << true << 0 << QString();
        QTest::newRow("an index") << QStringList{u"cmbviewer"_s, u"a.cmb"_s} << true << 0
                                  << u"a.cmb"_s;
        QTest::newRow("after --") << QStringList{u"cmbviewer"_s, u"--"_s, u"-odd.cmb"_s} << true
                                  << 0 << "-odd.cmb";
        QTest::newRow("a file URL")
            << QStringList{u"cmbviewer"_s, u"file:///tmp/a%20b/%E7%94%BB%E5%83%8F.cmb"_s} << true
            << 0 << u"/tmp/a b/画像.cmb"_s;
        QTest::newRow("a file URL with a host")
            << QStringList{u"cmbviewer"_s, u"file://localhost/tmp/x.cmb"_s} << true << 0
            << u"/tmp/x.cmb"_s;
        QTest::newRow("a remote URL") << QStringList{u"cmbviewer"_s, u"file://server/share/x.cmb"_s}
                                      << false << 2 << QString();
        QTest::newRow("a file named file:x in this folder")
            << QStringList{u"cmbviewer"_s, u"./file:x.cmb"_s} << true << 0 << u"file:x.cmb"_s;
        QTest::newRow("two indexes")
            << QStringList{u"cmbviewer"_s, u"a.cmb"_s, u"b.cmb"_s} << false << 2 << QString();
        QTest::newRow("unknown option")
            << QStringList{u"cmbviewer"_s, u"--frobnicate"_s} << false << 2 << QString();
        QTest::newRow("version") << QStringList{u"cmbviewer"_s, u"--version"_s} << false << 0
                                 << QString();
    }
    void ParseArguments()
    {
        QFETCH(QStringList, Arguments);
        QFETCH(bool, Starts);
        QFETCH(int, ExitCode);
        QFETCH(QString, IndexFile);
        TFakeDesktopSeam seam;
        TViewerProgram program(seam);
        QCOMPARE(program.ParseArguments(Arguments), Starts);
        QCOMPARE(program.ExitCode(), ExitCode);
        // The expectation is resolved against the current folder here: "a.cmb" becomes
        // <cwd>/a.cmb, an absolute "/tmp/x.cmb" stays as it is, and an empty column stays a null
        // QString.
        QCOMPARE(program.IndexFile(),
                 IndexFile.isEmpty() ? QString() : QDir::current().absoluteFilePath(IndexFile));
    }

    void StartsEmptyWithoutAnIndex()
    {
        TFakeDesktopSeam seam;
        TViewerProgram program(seam);
        QVERIFY(program.ParseArguments({QStringLiteral("cmbviewer")}));
        TfrmMain *window = program.Start();
        QVERIFY(window);
        QVERIFY(window->isVisible());
        QCOMPARE(window->windowTitle(), QStringLiteral("cmbViewer"));
        QCOMPARE(window->EntryModel()->rowCount(), 0);
        // With no index, starting asks nothing of the desktop: no box and no shell open.
        QVERIFY(seam.Calls.isEmpty());
    }

    void OpensTheIndexNamedOnTheCommandLine()
    {
        QTemporaryDir dir;
        const QString path =
            WriteArchive(dir.path(), QStringLiteral("start.cmb"),
                         {{QStringLiteral("x.txt"), "X"}, {QStringLiteral("y.txt"), "Y"}});
        TFakeDesktopSeam seam;
        TViewerProgram program(seam);
        QVERIFY(program.ParseArguments({QStringLiteral("cmbviewer"), path}));
        TfrmMain *window = program.Start();
        QVERIFY(window);
        // The entries are polled for, so the listing may fill in after Start has returned.
        QTRY_COMPARE(ShownNames(*window->EntryModel()), QStringList({u"x.txt"_s, u"y.txt"_s}));
        QCOMPARE(window->windowTitle(), path);
        QVERIFY(seam.Calls.isEmpty());
    }

    void AMissingIndexOnTheCommandLineIsReported()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("absent.cmb"));
        TFakeDesktopSeam seam;
        TViewerProgram program(seam);
        QVERIFY(program.ParseArguments({QStringLiteral("cmbviewer"), path}));
        TfrmMain *window = program.Start();
        QVERIFY(window);
        // Once the window is on screen, so that the box is centred on it.
        QTRY_COMPARE(seam.Errors(),
                     QStringList{QStringLiteral("ファイル %1 は開けません.").arg(path)});
        QVERIFY(window->windowHandle()->isExposed());
        // After the failure, the title stays the product name and the list stays empty.
        QCOMPARE(window->windowTitle(), QStringLiteral("cmbViewer"));
        QCOMPARE(window->EntryModel()->rowCount(), 0);
    }

    // A stop signal closes the window as Ctrl+W does: the copy opened with
    // an application and its private folder are gone afterwards.
    void StopSignalClosesTheWindow_data()
    {
        QTest::addColumn<int>("Signal");
        QTest::newRow("SIGINT") << SIGINT;
        QTest::newRow("SIGTERM") << SIGTERM;
    }
    // Each row opens a one-entry archive, opens that entry with an application so that a copy
    // exists, raises the signal in this process, and finally calls TwzStopSignals::Reset once the
    // window has closed.
    void StopSignalClosesTheWindow()
    {
        QFETCH(int, Signal);
        QTemporaryDir dir;
        const QString path =
            WriteArchive(dir.path(), QStringLiteral("stop.cmb"), {{QStringLiteral("x.txt"), "X"}});
        TFakeDesktopSeam seam;
        TViewerProgram program(seam);
        QVERIFY(program.ParseArguments({QStringLiteral("cmbviewer"), path}));
        TfrmMain *window = program.Start();
        QVERIFY(window);
        auto *list = window->findChild<QAbstractItemView *>(QStringLiteral("lvFiles"));
        QVERIFY(list);
        // The row has to be there before it can be selected, so the test waits for it.
        QTRY_COMPARE(list->model()->rowCount(), 1);
        list->setCurrentIndex(list->model()->index(0, 0));
        window->findChild<QAction *>(QStringLiteral("actFile_AppOpen"))->trigger();
        // The fake seam records the path handed to the shell; that path is the temporary copy.
        const QStringList opened = seam.Texts(QStringLiteral("shell"));
        QCOMPARE(opened.size(), 1);
        const QString copy = opened.first();
        QVERIFY(QFileInfo::exists(copy));

        ::raise(Signal);
        // Closing is polled for because the window hides through the event loop after raise
        // returns.
        QTRY_VERIFY(!window->isVisible());
        QVERIFY(!QFileInfo::exists(copy));
        // The copy's parent is the private folder, and it must be gone too.
        QVERIFY(!QFileInfo::exists(QFileInfo(copy).absolutePath()));
        TwzStopSignals::Reset();
    }
};

QTEST_MAIN(TestTViewerProgram)
#include "tst_tviewerprogram.moc"
