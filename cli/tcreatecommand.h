#pragma once

class QCommandLineParser;

// `cmbtool create`: packs files into an archive with the core's pack job,
// showing progress on a terminal. SIGINT, SIGTERM and SIGHUP stop the job,
// which then leaves nothing behind; the exit status is 128 plus the signal.
class TCreateCommand
{
public:
    static void AddOptions(QCommandLineParser &Parser);
    // The exit status.
    int Run(const QCommandLineParser &Parser);
};
