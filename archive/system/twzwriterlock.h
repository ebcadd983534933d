#pragma once

#include "twzresult.h"

#include <QString>

#include <atomic>
#include <functional>

// An exclusive lock for writing an archive, so that two writers (two
// creates, or a create and a save) take turns: otherwise one's index could
// end up beside the other's data file. The lock is flock() on the folder
// that holds the index, which leaves no lock file behind; it is advisory,
// as every writer of this program takes it. Released when the object goes.
class TwzWriterLock
{
public:
    TwzWriterLock() = default;
    ~TwzWriterLock() { Release(); }
    TwzWriterLock(const TwzWriterLock &) = delete;
    TwzWriterLock &operator=(const TwzWriterLock &) = delete;

    // Locks the folder of IndexFile, waiting while another writer holds it;
    // Waiting is called once before the wait. Stopped when Stop was set
    // while waiting; Failed with the folder and why it cannot be locked.
    // A folder that may not be read (only searched and written) is written
    // without the lock, since it cannot be taken there.
    TwzResult Acquire(const QString &IndexFile, const std::function<void()> &Waiting = {},
                      const std::atomic<bool> *Stop = nullptr);
    void Release();
    bool Held() const { return FHandle >= 0; }

    // "another cmbtool is writing INDEX", for the Waiting call of a front end.
    static QString WaitingText(const QString &IndexFile);

private:
    int FHandle = -1;
};
