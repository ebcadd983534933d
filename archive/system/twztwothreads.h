#pragma once

#include <exception>
#include <system_error>
#include <thread>

// Runs First on this thread and Second on another, both to the end. What
// either throws is thrown here once both are done (First's first); when no
// thread can be started, Second runs here after First. A plain thread: a
// Qt thread would make an event loop it never runs, whose wake-up handle
// aborts the program where handles have run out.
template <typename TFirst, typename TSecond> void TwzOnTwoThreads(TFirst First, TSecond Second)
{
    std::exception_ptr failed;
    std::thread other;
    try {
        other = std::thread([&] {
            try {
                Second();
            } catch (...) {
                failed = std::current_exception();
            }
        });
    } catch (const std::system_error &) {
        First();
        Second();
        return;
    }
    try {
        First();
    } catch (...) {
        other.join();
        throw;
    }
    other.join();
    if (failed)
        std::rethrow_exception(failed);
}
