#include "tcompactcommand.h"

#include "teditsession.h"

#include <QCommandLineParser>

void TCompactCommand::AddOptions(QCommandLineParser &Parser)
{
    TEditSession::AddOptions(Parser, true);
}

int TCompactCommand::Run(const QCommandLineParser &Parser)
{
    TEditSession session(Parser);
    if (!session.Load())
        return session.Status();
    return session.Save(true, false);
}
