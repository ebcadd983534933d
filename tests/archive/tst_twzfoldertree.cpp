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
    // Handles run out with the cache holding some: a walk that may close
    // them gives them up and goes on (its parent kept); one that may not
    // fails with EMFILE and leaves the cache to its caller.
    void OutOfHandlesAfterTheCacheFilled_data()
    {
        QTest::addColumn<bool>("mayClose");
        QTest::newRow("may close the cache") << true;
        QTest::newRow("others use the cache") << false;
    }
    void OutOfHandlesAfterTheCacheFilled()
    {
        QFETCH(bool, mayClose);
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        TwzFolderTree tree;
        QVERIFY(tree.Open(dir.path()));
        QString reason;
        int error = 0;
        TwzFolderTree::THandle first = tree.Walk("a/b", reason, error);
        QVERIFY2(first.Fd >= 0, qPrintable(reason));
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
        TwzFolderTree::THandle deeper = tree.Walk("a/b/c", reason, error, mayClose);
        ::setrlimit(RLIMIT_NOFILE, &old);

        if (mayClose) {
            QVERIFY2(deeper.Fd >= 0, qPrintable(reason));
            QVERIFY(QFileInfo(dir.filePath(QStringLiteral("a/b/c"))).isDir());
        } else {
            QCOMPARE(deeper.Fd, -1);
            QCOMPARE(error, EMFILE);
            QVERIFY2(reason.startsWith(QStringLiteral("a/b/c: ")), qPrintable(reason));
        }
        TwzFolderTree::Release(deeper);
        // The tree still walks once handles are back.
        TwzFolderTree::THandle again = tree.Walk("a/b/c/d", reason, error);
        QVERIFY2(again.Fd >= 0, qPrintable(reason));
        TwzFolderTree::Release(again);
    }
};

QTEST_GUILESS_MAIN(TstTwzFolderTree)
#include "tst_twzfoldertree.moc"
