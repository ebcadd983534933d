#pragma once

#include <QString>

// What became of one piece of work on a file or an entry, for the caller to
// show or act on: the status, the file concerned when it is a file that
// failed (empty when the request itself is at fault), and the reason in the
// system's or the core's words. Opening and parsing throw TwzError instead.
struct TwzResult
{
    enum class TwzStatus { Done, Failed, Stopped };

    TwzStatus Status = TwzStatus::Done;
    QString Path;
    QString Reason;

    bool Ok() const { return Status == TwzStatus::Done; }
    // The reason with the file it concerns, "path: reason".
    QString Text() const
    {
        return Path.isEmpty() ? Reason : QStringLiteral("%1: %2").arg(Path, Reason);
    }
    static TwzResult Failure(const QString &Reason, const QString &Path = QString())
    {
        return {TwzStatus::Failed, Path, Reason};
    }
};
