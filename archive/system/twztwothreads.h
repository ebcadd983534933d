#pragma once

#include <QThread>

#include <exception>
#include <memory>

// Runs First on this thread and Second on another, both to the end. What
// either throws is thrown here once both are done (First's first); when no
// thread can be started, Second runs here after First.
template <typename TFirst, typename TSecond> void TwzOnTwoThreads(TFirst First, TSecond Second)
{
    std::exception_ptr failed;
    bool ran = false;
    std::unique_ptr<QThread> other(QThread::create([&] {
        ran = true;
        try {
            Second();
        } catch (...) {
            failed = std::current_exception();
        }
    }));
    other->start();
    try {
        First();
    } catch (...) {
        other->wait();
        throw;
    }
    other->wait();
    if (failed)
        std::rethrow_exception(failed);
    if (!ran)
        Second();
}
