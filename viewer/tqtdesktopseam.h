/*
 * Declares the Qt form of TDesktopSeam; every method overrides the base one. Each method that
 * shows a dialog or box takes Owner as its parent: the window it stays over. The program's start
 * passes null when no window exists yet.
 */
#pragma once

#include "tdesktopseam.h"

// The desktop seam on Qt's own dialogs and message boxes, and xdg-open.
class TQtDesktopSeam : public TDesktopSeam
{
public:
    QString GetOpenFileName(QWidget *Owner, const QString &Title, const QString &Filter,
                            const QString &PreviousPath) override;
    // Returns the chosen folder, or an empty string when cancelled.
    QString BrowseForFolder(QWidget *Owner, const QString &Title,
                            const QString &StartFolder) override;
    QStringList GetOpenFileNames(QWidget *Owner, const QString &Title,
                                 const QString &StartFolder) override;
    QString GetSaveFileName(QWidget *Owner, const QString &Title, const QString &Filter,
                            const QString &StartPath) override;
    TSaveChoice AskToSave(QWidget *Owner, const QString &Text) override;
    bool Confirm(QWidget *Owner, const QString &Text, const QStringList &Lines,
                 const QString &Accept) override;
    void ShowWarningMessage(QWidget *Owner, const QString &Text) override;
    void ShowMessage(QWidget *Owner, const QString &Text) override;
    void ShowError(QWidget *Owner, const QString &Text) override;
    // Offers the further choices only when the box asks for them.
    TFailureChoice ShowFailure(QWidget *Owner, const TFailureBox &Box) override;
    void ShowFailureSummary(QWidget *Owner, const QString &Text, const QStringList &Lines) override;
    // Returns at once; Failed may be called later, on the window's thread, with the reason.
    void ShellOpenFile(const QString &FileName,
                       const std::function<void(const QString &Reason)> &Failed) override;
    int ExecModal(QDialog &Dialog) override;
    std::unique_ptr<TProgressReporter> CreateProgress(QWidget *Owner, qint64 ItemCount) override;
};
