/*
 * Opens each input path for reading by splitting off its folder, opening that folder from the root
 * one component at a time without following links, and reusing it while later paths share it. The
 * folder's error is kept too, so every file of a folder that failed fails alike without another
 * try.
 */
#include "twzinputopener.h"

#include "twzsyscalls.h"

#include <QByteArrayView>
#include <QList>

#include <cstring>

TwzInputOpener::TwzOpened TwzInputOpener::Open(const QByteArray &Path)
{
    const void *last = ::memrchr(Path.constData(), '/', static_cast<size_t>(Path.size()));
    const qsizetype slash = last ? static_cast<const char *>(last) - Path.constData() : -1;
    const QByteArrayView folder = slash < 0 ? QByteArrayView() : QByteArrayView(Path).first(slash);
    // FKnown tells no folder yet from the root's empty folder, which compares equal to the empty
    // FFolderPath.
    if (!FKnown || folder != QByteArrayView(FFolderPath)) {
        CloseFolder();
        FFolderPath = folder.toByteArray();
        FKnown = true;
        FFolder = OpenFolder(FFolderPath);
    }
    if (FFolder < 0)
        return {-1, FFolderError};
    // With no slash, slash is -1 and the name starts at offset 0.
    const int fd = TwzOpenAt(FFolder, Path.constData() + slash + 1,
                             O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    return {fd, fd < 0 ? TwzSystemError::Last() : TwzSystemError()};
}

int TwzInputOpener::OpenFolder(const QByteArray &Folder)
{
    int parent = FRoot;
    for (const QByteArray &component : Folder.split('/')) {
        if (component.isEmpty())
            continue;
        const int next =
            TwzOpenAt(parent, component.constData(), O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        // A link opens as itself here and then is no folder: the walk found
        // a folder there, so it is taken for a link put in its place.
        FFolderError = errno == ENOTDIR ? TwzSystemError::Link() : TwzSystemError::Last();
        if (parent != FRoot)
            ::close(parent);
        if (next < 0)
            return -1;
        parent = next;
    }
    return parent;
}

void TwzInputOpener::CloseFolder()
{
    if (FFolder >= 0 && FFolder != FRoot)
        ::close(FFolder);
    FFolder = -1;
}
