#pragma once

#include <QString>

class QCommandLineParser;
class TwzCMB;

// `cmbtool mount`: shows an archive as a read-only folder through FUSE.
// Prepare checks the options, the mount point and that FUSE is there before
// the index is read; Run builds the mount table, reports the entries left
// out, and serves the mount (in the background once it is ready, or in the
// foreground with -f until unmounted).
class TMountCommand
{
public:
    static void AddOptions(QCommandLineParser &Parser);
    // 0 when the mount may go on; otherwise the exit status, the reason
    // printed, or set in Usage for a usage error.
    int Prepare(const QCommandLineParser &Parser, QString &Usage);
    // The exit status.
    int Run(const TwzCMB &Archive, const QString &IndexName);

private:
    QString FMountPoint;
    QString FOptions; // for -o, joined by commas
    bool FForeground = false;
};
