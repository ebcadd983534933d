#pragma once

#include "tdesktopseam.h"
#include "tqtprogressreporter.h"

#include <cstdio>
#include <malloc.h>

// The desktop for a benchmark of the window: answers the folder browser
// with Folder and every other question with "no", shows the real progress
// dialog, and says the first messages on stderr and counts them all.
class TBenchSeam : public TDesktopSeam
{
public:
    int Errors = 0;
    int Messages = 0;
    QString Folder;

    QString GetOpenFileName(QWidget *, const QString &, const QString &, const QString &) override
    {
        return QString();
    }
    QString BrowseForFolder(QWidget *, const QString &, const QString &) override { return Folder; }
    QStringList GetOpenFileNames(QWidget *, const QString &, const QString &) override
    {
        return {};
    }
    QString GetSaveFileName(QWidget *, const QString &, const QString &, const QString &) override
    {
        return QString();
    }
    TSaveChoice AskToSave(QWidget *, const QString &) override { return TSaveChoice::Cancel; }
    bool Confirm(QWidget *, const QString &, const QStringList &, const QString &) override
    {
        return false;
    }
    void ShowWarningMessage(QWidget *, const QString &Text) override { Count(Text); }
    void ShowMessage(QWidget *, const QString &Text) override { Count(Text); }
    void ShowError(QWidget *, const QString &Text) override
    {
        ++Errors;
        std::fprintf(stderr, "error: %s\n", qPrintable(Text));
    }
    void ShellOpenFile(const QString &, const std::function<void(const QString &)> &) override {}
    int ExecModal(QDialog &) override { return 0; }
    std::unique_ptr<TProgressReporter> CreateProgress(QWidget *Owner, qint64 ItemCount) override
    {
        return std::make_unique<TQtProgressReporter>(Owner, ItemCount);
    }

private:
    void Count(const QString &Text)
    {
        // The first few tell what went wrong; a count says how often.
        if (++Messages <= 5)
            std::fprintf(stderr, "message: %s\n", qPrintable(Text));
    }
};

// Bytes the heap has handed out and not had back.
inline double HeapInUse()
{
    const struct mallinfo2 info = mallinfo2();
    return double(info.uordblks + info.hblkhd);
}
