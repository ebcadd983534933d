#include "tcmbtool.h"
#include "tstandardstreams.h"
#include "twzstopsignals.h"
#include "twztranslations.h"

#include <QCoreApplication>

int main(int argc, char *argv[])
{
    // Before anything is opened: no file may become standard output.
    TStandardStreams::Secure();
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("cmbtool"));
    QCoreApplication::setApplicationVersion(QStringLiteral(CMBVIEWER_VERSION));
    // Messages and help in the user's language (Japanese or English); what
    // scripts read, the listings and the exit codes, is the same in both.
    TwzTranslations::Use(TwzTranslations::FromSystem(), {QStringLiteral("cmbtool")});
    // Stop signals end the work at a safe point; a size limit fails the entry.
    TwzStopSignals::Install();
    TCmbTool tool;
    return tool.Run(QCoreApplication::arguments());
}
