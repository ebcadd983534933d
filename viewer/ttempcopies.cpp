#include "ttempcopies.h"

#include "twzerrors.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

TTempCopies::TTempCopies() = default;

TTempCopies::~TTempCopies() = default;

QString TTempCopies::Folder()
{
    if (!FDir) {
        // mkdtemp: a new folder that only this user can enter.
        auto Dir =
            std::make_unique<QTemporaryDir>(QDir::tempPath() + QStringLiteral("/cmbviewer-XXXXXX"));
        if (!Dir->isValid())
            throw TwzFileCreateError(
                QStringLiteral("%1 (%2)").arg(QDir::tempPath(), Dir->errorString()));
        FDir = std::move(Dir);
    }
    return FDir->path();
}

void TTempCopies::SetCopy(const QString &Name)
{
    FCopyName = Name;
}

void TTempCopies::RemoveCopy()
{
    // An application may still hold it; then it goes with the folder.
    if (FDir && !FCopyName.isEmpty())
        QFile::remove(FDir->filePath(FCopyName));
    FCopyName.clear();
}

void TTempCopies::Clear()
{
    FCopyName.clear();
    FDir.reset();
}
