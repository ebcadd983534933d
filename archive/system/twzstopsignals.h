#pragma once

// The signals that ask the program to stop, for both front ends. Install()
// ignores SIGXFSZ (a file size limit then makes the write fail with EFBIG,
// "File too large", instead of killing the program) and catches SIGINT,
// SIGTERM and SIGHUP: the handler only records the signal, writes one byte
// to a pipe and stops the work set with SetStoppable(), so that the work in progress
// can stop at a safe point and an event loop can watch the pipe
// (QSocketNotifier on Handle()).
class TwzStopSignals
{
public:
    // Safe to call more than once.
    static void Install();
    // The last stop signal received, 0 when none.
    static int Received();
    // The pipe's end to read from; -1 before Install().
    static int Handle();
    // Reads what the pipe holds, so that a notifier is not woken again.
    static void Drain();
    // Work that stops through a call of its own (a pack job's Stop()).
    class TwzStoppable
    {
    public:
        // Called in the signal handler: it must be safe there.
        virtual void Stop() = 0;

    protected:
        ~TwzStoppable() = default;
    };
    // The handler also stops Work while it is set; null removes it.
    static void SetStoppable(TwzStoppable *Work);
    // Forgets a received signal (for tests).
    static void Reset();
    // The exit status of a program ended by Signal: 128 + its number.
    static int ExitStatus(int Signal) { return 128 + Signal; }
};
