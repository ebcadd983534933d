#pragma once

#include <QMenu>
#include <QStringList>

// 最近使ったファイル: the indexes opened last, newest first, numbered for
// the keyboard. Hidden while there is nothing to offer.
class TRecentFilesMenu : public QMenu
{
    Q_OBJECT

public:
    explicit TRecentFilesMenu(QWidget *Parent = nullptr);

    void SetFiles(const QStringList &Files);

signals:
    void Chosen(const QString &FileName);
};
