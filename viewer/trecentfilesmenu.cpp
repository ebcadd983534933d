#include "trecentfilesmenu.h"

TRecentFilesMenu::TRecentFilesMenu(QWidget *Parent) : QMenu(Parent)
{
    setObjectName(QStringLiteral("mmmiRecent"));
    Retranslate();
}

void TRecentFilesMenu::Retranslate()
{
    setTitle(tr("&Recent Files"));
}

void TRecentFilesMenu::SetFiles(const QStringList &Files)
{
    clear();
    for (qsizetype i = 0; i < Files.size(); ++i) {
        const QString file = Files[i];
        // "&&" keeps an "&" in a path from turning into a mnemonic.
        QString label = QString(file).replace(QLatin1Char('&'), QLatin1String("&&"));
        label = QStringLiteral("&%1 %2").arg(i + 1).arg(label);
        QAction *item = addAction(label);
        connect(item, &QAction::triggered, this, [this, file] { emit Chosen(file); });
    }
    // Hidden until there is something to offer: the first start shows the
    // File menu as it always was.
    menuAction()->setVisible(!Files.isEmpty());
}
