#pragma once

class QCommandLineParser;

// `cmbtool rename`: gives the entry OLD (or every entry below the folder
// OLD) the name NEW and saves.
class TRenameCommand
{
public:
    static void AddOptions(QCommandLineParser &Parser);
    // The exit status.
    int Run(const QCommandLineParser &Parser);
};
