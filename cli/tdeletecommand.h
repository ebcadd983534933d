#pragma once

class QCommandLineParser;

// `cmbtool delete`: removes the entries that match a NAME or PATTERN (as
// extract matches them; a folder takes what lies below it) and saves.
class TDeleteCommand
{
public:
    static void AddOptions(QCommandLineParser &Parser);
    // The exit status.
    int Run(const QCommandLineParser &Parser);
};
