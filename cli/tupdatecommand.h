#pragma once

class QCommandLineParser;

// `cmbtool update`: adds the files under each PATH (named below DIR as
// create names them) to an archive, or replaces the entry a lookup of that
// name finds, and saves it by appending (see TwzEditJob).
class TUpdateCommand
{
public:
    static void AddOptions(QCommandLineParser &Parser);
    // The exit status.
    int Run(const QCommandLineParser &Parser);
};
