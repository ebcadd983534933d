#include "twzfoldertree.h"

#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>

#include <cerrno>
#include <sys/resource.h>
#include <unistd.h>

class TstTwzFolderTree : public QObject
{
    Q_OBJECT

private slots:
    // Handles run out with the cache holding some: the walk gives them up
    // and goes on (its parent kept).
    void OutOfHandlesAfterTheCacheFilled()
    {
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        TwzFolderTree tree;
        tree.Open(dir.path());
        TwzFolderTree::TWalk walk = tree.Walk("a/b");
        TwzFolderTree::THandle first = walk.Handle;
        QVERIFY2(first.Fd >= 0, qPrintable(walk.Reason));
        QVERIFY(!first.Owned); // a and a/b are cached

        // The lowest free handle: every one below it is in use.
        const int probe = ::dup(STDERR_FILENO);
        QVERIFY(probe >= 0);
        ::close(probe);
        rlimit old{};
        QCOMPARE(::getrlimit(RLIMIT_NOFILE, &old), 0);
        rlimit lowered = old;
        lowered.rlim_cur = rlim_t(probe);
        QCOMPARE(::setrlimit(RLIMIT_NOFILE, &lowered), 0);
        walk = tree.Walk("a/b/c");
        ::setrlimit(RLIMIT_NOFILE, &old);

        QVERIFY2(walk.Handle.Fd >= 0, qPrintable(walk.Reason));
        QVERIFY(QFileInfo(dir.filePath(QStringLiteral("a/b/c"))).isDir());
        TwzFolderTree::Release(walk.Handle);
        // The tree still walks once handles are back.
        walk = tree.Walk("a/b/c/d");
        QVERIFY2(walk.Handle.Fd >= 0, qPrintable(walk.Reason));
        QVERIFY(!walk.OutOfHandles);
        TwzFolderTree::Release(walk.Handle);
    }
};

QTEST_GUILESS_MAIN(TstTwzFolderTree)
#include "tst_twzfoldertree.moc"
