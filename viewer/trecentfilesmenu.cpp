#include "trecentfilesmenu.h"

TRecentFilesMenu::TRecentFilesMenu(QWidget *Parent)
    : QMenu(QStringLiteral("最近使ったファイル(&R)"), Parent)
{
    setObjectName(QStringLiteral("mmmiRecent"));
}

void TRecentFilesMenu::SetFiles(const QStringList &Files)
{
    clear();
    for (qsizetype i = 0; i < Files.size(); ++i) {
        const QString File = Files[i];
        // "&&" keeps an "&" in a path from turning into a mnemonic.
        QString Label = QString(File).replace(QLatin1Char('&'), QLatin1String("&&"));
        Label = QStringLiteral("&%1 %2").arg(i + 1).arg(Label);
        QAction *Item = addAction(Label);
        connect(Item, &QAction::triggered, this, [this, File] { emit Chosen(File); });
    }
    // Hidden until there is something to offer: the first start shows the
    // File menu as it always was.
    menuAction()->setVisible(!Files.isEmpty());
}
