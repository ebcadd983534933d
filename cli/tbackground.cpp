#include "tbackground.h"

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

int TBackground::FReady = -1;

TwzSystemError TBackground::Fork()
{
    int ends[2];
    if (::pipe2(ends, O_CLOEXEC) != 0)
        return TwzSystemError::Last();
    // What is buffered would be written twice.
    std::fflush(nullptr);
    const pid_t child = ::fork();
    if (child < 0) {
        const TwzSystemError error = TwzSystemError::Last();
        ::close(ends[0]);
        ::close(ends[1]);
        return error;
    }
    if (child == 0) {
        ::close(ends[0]);
        FReady = ends[1];
        return {};
    }
    ::close(ends[1]);
    char ready = 0;
    ssize_t n;
    while ((n = ::read(ends[0], &ready, 1)) < 0 && errno == EINTR) {
    }
    if (n == 1)
        ::_exit(0);
    // The child ended before it was ready: its status is the command's.
    int status = 0;
    while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    if (WIFSIGNALED(status)) {
        std::signal(WTERMSIG(status), SIG_DFL);
        ::raise(WTERMSIG(status));
    }
    ::_exit(WIFEXITED(status) ? WEXITSTATUS(status) : 2);
}

void TBackground::Ready()
{
    if (FReady < 0)
        return;
    // A process group of its own, so that the terminal's signals (Ctrl+C,
    // the hangup when it closes) do not reach it, but the caller's
    // session: the scheduler shares the processor between sessions, and a
    // server in a session of its own waits behind every busy session for
    // each request, while the program that asked (find, cp) waits on it.
    ::setpgid(0, 0);
    if (::chdir("/") != 0) {
        // Stays where it was: the mount does not depend on it.
    }
    std::fflush(nullptr);
    if (const int null = ::open("/dev/null", O_RDWR); null >= 0) {
        for (int stream = 0; stream < 3; ++stream)
            ::dup2(null, stream);
        if (null > 2)
            ::close(null);
    }
    const char ready = 1;
    while (::write(FReady, &ready, 1) < 0 && errno == EINTR) {
    }
    ::close(FReady);
    FReady = -1;
}
