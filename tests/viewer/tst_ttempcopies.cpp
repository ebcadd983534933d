// The private folders of temporary copies: a start removes those of runs
// that were killed, and nothing else.
#include "cmbtestfiles.h"
#include "ttempcopies.h"
#include "tviewerfixture.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <csignal>
#include <sys/stat.h>
#include <unistd.h>

using namespace Qt::StringLiterals;
using CmbTestFiles::ReadFile;
using CmbTestFiles::WriteFile;

class TestTTempCopies : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<QTemporaryDir> FDir;
    QString Parent() const { return FDir->filePath(u"tmp"_s); }
    QString Outside() const { return FDir->filePath(u"outside"_s); }

    // A folder as a killed run leaves it: copies, a drag's folder, and a
    // link to something outside.
    bool MakeLeftover(const QString &Name)
    {
        const QString path = Parent() + u'/' + Name;
        return QDir().mkpath(path + u"/drag-abcdef/sub"_s) &&
               WriteFile(path + u"/a.png"_s, "copy") &&
               WriteFile(path + u"/drag-abcdef/sub/b.txt"_s, "copy") &&
               QFile::link(Outside(), path + u"/link"_s) &&
               QFile::link(FDir->path(), path + u"/drag-abcdef/folder link"_s);
    }

private slots:
    void init()
    {
        FDir = std::make_unique<QTemporaryDir>();
        QVERIFY(QDir().mkpath(Parent()));
        QVERIFY(QDir().mkpath(Outside()));
        QVERIFY(WriteFile(Outside() + u"/keep.txt"_s, "keep"));
    }
    void cleanup() { FDir.reset(); }

    // A run killed with SIGKILL leaves its folder, unlocked: the next start
    // removes it, and only what is inside it, not what its links point to.
    void KilledRunsFolderGoes()
    {
        const QString path = Parent() + u"/cmbviewer-Ab3dE9"_s;
        QVERIFY(MakeLeftover(u"cmbviewer-Ab3dE9"_s));
        // The run holds the lock while it lives; it dies without a word.
        QProcess run;
        run.start(u"sh"_s, {u"-c"_s, u"exec 9<\"$0\" && flock 9 && exec sleep 600"_s, path});
        QVERIFY(run.waitForStarted());
        QTRY_VERIFY_WITH_TIMEOUT(
            [&] {
                QProcess Probe;
                Probe.start(u"flock"_s, {u"-n"_s, path, u"true"_s});
                return Probe.waitForFinished() && Probe.exitCode() != 0;
            }(),
            60000);
        QCOMPARE(TTempCopies::RemoveStale(Parent()), 0);
        QVERIFY(QFileInfo::exists(path + u"/a.png"_s));

        ::kill(pid_t(run.processId()), SIGKILL);
        QVERIFY(run.waitForFinished());
        QCOMPARE(TTempCopies::RemoveStale(Parent()), 1);
        QVERIFY(!QFileInfo::exists(path));
        QCOMPARE(ReadFile(Outside() + u"/keep.txt"_s), QByteArray("keep"));
        QVERIFY(QFileInfo::exists(FDir->path()));
    }

    // This run's own folder is locked while it is in use.
    void LiveFolderStays()
    {
        qputenv("TMPDIR", QFile::encodeName(Parent()));
        TTempCopies copies;
        const QString folder = copies.Folder();
        QCOMPARE(QFileInfo(folder).absolutePath(), QFileInfo(Parent()).absoluteFilePath());
        QVERIFY(WriteFile(folder + u"/a.txt"_s, "A"));
        QCOMPARE(TTempCopies::RemoveStale(Parent()), 0);
        QVERIFY(QFileInfo::exists(folder + u"/a.txt"_s));
        copies.Clear();
        QVERIFY(!QFileInfo::exists(folder));
        // Made again, locked again.
        const QString again = copies.Folder();
        QCOMPARE(TTempCopies::RemoveStale(Parent()), 0);
        QVERIFY(QFileInfo(again).isDir());
    }

    // Only folders of this user by that pattern; links are not followed.
    void OthersStay_data()
    {
        QTest::addColumn<QString>("Kind");
        QTest::addColumn<QString>("Name");
        QTest::newRow("too short") << u"folder"_s << u"cmbviewer-Ab3dE"_s;
        QTest::newRow("too long") << u"folder"_s << u"cmbviewer-Ab3dE9x"_s;
        QTest::newRow("other prefix") << u"folder"_s << u"cmbview-Ab3dE9"_s;
        QTest::newRow("not letters") << u"folder"_s << u"cmbviewer-Ab.dE9"_s;
        QTest::newRow("a file") << u"file"_s << u"cmbviewer-Ab3dE9"_s;
        QTest::newRow("a link to a folder") << u"link"_s << u"cmbviewer-Ab3dE9"_s;
        QTest::newRow("another user's") << u"foreign"_s << u"cmbviewer-Ab3dE9"_s;
    }
    void OthersStay()
    {
        QFETCH(QString, Kind);
        QFETCH(QString, Name);
        const QString path = Parent() + u'/' + Name;
        if (Kind == u"folder"_s || Kind == u"foreign"_s)
            QVERIFY(MakeLeftover(Name));
        else if (Kind == u"file"_s)
            QVERIFY(WriteFile(path, "file"));
        else
            QVERIFY(QFile::link(Outside(), path));
        if (Kind == u"foreign"_s) {
            if (::geteuid() != 0)
                QSKIP("only root can give a folder to another user");
            QCOMPARE(::chown(QFile::encodeName(path).constData(), 65534, 65534), 0);
        }
        QCOMPARE(TTempCopies::RemoveStale(Parent()), 0);
        QVERIFY(QFileInfo(path).exists() || QFileInfo(path).isSymLink());
        QCOMPARE(ReadFile(Outside() + u"/keep.txt"_s), QByteArray("keep"));
        if (Kind != u"file"_s && Kind != u"link"_s)
            QCOMPARE(ReadFile(path + u"/a.png"_s), QByteArray("copy"));
    }

    // Inside a killed run's folder, what another user put there stays (and
    // with it the folder).
    void ForeignThingsInsideStay()
    {
        if (::geteuid() != 0)
            QSKIP("only root can give a file to another user");
        const QString path = Parent() + u"/cmbviewer-Ab3dE9"_s;
        QVERIFY(MakeLeftover(u"cmbviewer-Ab3dE9"_s));
        QCOMPARE(::chown(QFile::encodeName(path + u"/a.png"_s).constData(), 65534, 65534), 0);
        QCOMPARE(TTempCopies::RemoveStale(Parent()), 0);
        QCOMPARE(ReadFile(path + u"/a.png"_s), QByteArray("copy"));
        QVERIFY(!QFileInfo::exists(path + u"/drag-abcdef"_s));
    }
};

QTEST_MAIN(TestTTempCopies)
#include "tst_ttempcopies.moc"
