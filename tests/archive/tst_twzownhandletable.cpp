#include "twzownhandletable.h"

#include <QTemporaryDir>
#include <QTest>

#include <fcntl.h>
#include <future>
#include <sys/file.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

namespace {

bool IsOpen(int Handle)
{
    return ::fcntl(Handle, F_GETFD) != -1;
}

// Whether Handle is open on the file Path names.
bool Names(int Handle, const QByteArray &Path)
{
    struct stat byHandle, byName;
    return ::fstat(Handle, &byHandle) == 0 && ::stat(Path.constData(), &byName) == 0 &&
           byHandle.st_ino == byName.st_ino && byHandle.st_dev == byName.st_dev;
}

} // namespace

class TstTwzOwnHandleTable : public QObject
{
    Q_OBJECT

private slots:
    // A thread with a table of its own keeps what it asked for and the
    // standard three, holds nothing else of the caller's (a lock the caller
    // gives up by closing is free at once), and what it opens stays its own.
    void KeepsOnlyWhatItNeeds()
    {
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const QByteArray lockPath = dir.filePath(QStringLiteral("lock")).toLocal8Bit();
        const QByteArray keptPath = dir.filePath(QStringLiteral("kept")).toLocal8Bit();
        const QByteArray minePath = dir.filePath(QStringLiteral("mine")).toLocal8Bit();
        const int locked = ::open(lockPath.constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
        const int kept = ::open(keptPath.constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
        QVERIFY(locked >= 0 && kept >= 0);
        QCOMPARE(::flock(locked, LOCK_EX), 0);

        std::promise<void> tableMade;
        std::promise<void> lockTried;
        bool own = false, keptOpen = false, othersGone = false, standardOpen = false;
        int opened = -1;
        std::thread thread([&] {
            own = TwzOwnHandleTable({kept, -1});
            keptOpen = ::write(kept, "x", 1) == 1;
            othersGone = !IsOpen(locked);
            standardOpen = IsOpen(0) && IsOpen(1) && IsOpen(2);
            opened = ::open(minePath.constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
            tableMade.set_value();
            lockTried.get_future().wait();
            ::close(opened);
        });
        tableMade.get_future().wait();
        // The caller's handle closed: the lock must go with it, while the
        // thread still lives.
        ::close(locked);
        const int again = ::open(lockPath.constData(), O_RDWR | O_CLOEXEC);
        const bool lockFree = again >= 0 && ::flock(again, LOCK_EX | LOCK_NB) == 0;
        const bool openedIsTheThreads = opened >= 0 && !Names(opened, minePath);
        lockTried.set_value();
        thread.join();
        ::close(again);

        QVERIFY(own);
        QVERIFY(keptOpen);
        QVERIFY(othersGone);
        QVERIFY(standardOpen);
        QVERIFY(lockFree);
        QVERIFY(openedIsTheThreads);
        // The caller's own handles are untouched.
        QVERIFY(IsOpen(kept));
        ::close(kept);
    }
};

QTEST_GUILESS_MAIN(TstTwzOwnHandleTable)
#include "tst_twzownhandletable.moc"
