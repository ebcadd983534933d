#pragma once

class QCommandLineParser;

// `cmbtool compact`: writes the archive's data file afresh without the
// bytes no entry uses any more.
class TCompactCommand
{
public:
    static void AddOptions(QCommandLineParser &Parser);
    // The exit status.
    int Run(const QCommandLineParser &Parser);
};
