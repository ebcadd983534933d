/*
 * Keeps the stop state in file-scope variables shared by the handler and the calls: the last
 * signal number, a self-pipe and the stoppable work. Install must come first for Handle to give a
 * pipe; Drain and Reset empty it.
 */
#include "twzstopsignals.h"

#include <atomic>
#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <unistd.h>

namespace {

volatile sig_atomic_t ReceivedSignal = 0;
int Pipe[2] = {-1, -1};
std::atomic<TwzStopSignals::TwzStoppable *> Stoppable{nullptr};

void OnStopSignal(int Signal)
{
    // errno is saved and restored so the write here cannot change what the interrupted code reads
    // from it.
    const int saved = errno;
    ReceivedSignal = Signal;
    if (Pipe[1] >= 0) {
        const char byte = static_cast<char>(Signal);
        [[maybe_unused]] const ssize_t n = ::write(Pipe[1], &byte, 1);
    }
    if (TwzStopSignals::TwzStoppable *work = Stoppable.load())
        work->Stop();
    errno = saved;
}

} // namespace

void TwzStopSignals::Install()
{
    std::signal(SIGXFSZ, SIG_IGN);
    // If pipe2 fails both ends stay -1, so the handler skips the write and Handle returns -1.
    if (Pipe[0] < 0 && ::pipe2(Pipe, O_CLOEXEC | O_NONBLOCK) != 0)
        Pipe[0] = Pipe[1] = -1;
    struct sigaction action = {};
    action.sa_handler = OnStopSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    ::sigaction(SIGINT, &action, nullptr);
    ::sigaction(SIGTERM, &action, nullptr);
    ::sigaction(SIGHUP, &action, nullptr);
}

void TwzStopSignals::SetStoppable(TwzStoppable *Work)
{
    Stoppable.store(Work);
}

int TwzStopSignals::Received()
{
    return ReceivedSignal;
}

int TwzStopSignals::Handle()
{
    return Pipe[0];
}

void TwzStopSignals::Drain()
{
    char bytes[64];
    while (Pipe[0] >= 0 && ::read(Pipe[0], bytes, sizeof bytes) > 0) {
    }
}

void TwzStopSignals::Reset()
{
    Drain();
    ReceivedSignal = 0;
}
