/*
 * Takes an exclusive flock on the folder holding the index, retrying a non-blocking attempt every
 * 50 ms so that Stop is checked between tries. The folder handle stays in FHandle until Release or
 * destruction.
 */
#include "twzwriterlock.h"

#include "twzsyscalls.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>

#include <sys/file.h>
#include <time.h>

QString TwzWriterLock::WaitingText(const QString &IndexFile)
{
    return QCoreApplication::translate("TwzWriterLock", "another cmbtool is writing %1")
        .arg(IndexFile);
}

int TwzWriterLock::Acquire(const QString &IndexFile, const std::function<void()> &Waiting,
                           const std::atomic<bool> *Stop)
{
    Release();
    const QByteArray folder = QFile::encodeName(QFileInfo(IndexFile).absolutePath());
    const int handle = TwzOpenAt(AT_FDCWD, folder.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    // A folder that may not be opened for reading (EACCES) returns 0 with no lock held, so Held
    // stays false.
    if (handle < 0)
        return errno == EACCES ? 0 : errno;
    bool told = false;
    for (;;) {
        if (::flock(handle, LOCK_EX | LOCK_NB) == 0)
            break;
        const int error = errno;
        if (error != EWOULDBLOCK && error != EINTR) {
            ::close(handle);
            // A file system without locks still gets the archive written.
            return error == ENOLCK || error == EOPNOTSUPP ? 0 : error;
        }
        // told limits Waiting to one call however many rounds the wait lasts.
        if (!told && Waiting)
            Waiting();
        told = true;
        // ECANCELED tells the caller the wait was given up because Stop was set.
        if (Stop && Stop->load(std::memory_order_relaxed)) {
            ::close(handle);
            return ECANCELED;
        }
        // Polled rather than blocked on, so that a stop is seen soon.
        const timespec pause{0, 50'000'000};
        ::nanosleep(&pause, nullptr);
    }
    FHandle = handle;
    return 0;
}

void TwzWriterLock::Release()
{
    if (FHandle >= 0)
        ::close(FHandle); // closing the only handle drops the lock
    FHandle = -1;
}
