#include "twzinputopener.h"

#include "twzsyscalls.h"

#include <QByteArrayView>
#include <QList>

#include <cstring>

int TwzInputOpener::Open(const QByteArray &Path, int &Error)
{
    const void *last = ::memrchr(Path.constData(), '/', static_cast<size_t>(Path.size()));
    const qsizetype slash = last ? static_cast<const char *>(last) - Path.constData() : -1;
    const QByteArrayView folder = slash < 0 ? QByteArrayView() : QByteArrayView(Path).first(slash);
    if (!FKnown || folder != QByteArrayView(FFolderPath)) {
        CloseFolder();
        FFolderPath = folder.toByteArray();
        FKnown = true;
        FFolder = OpenFolder(FFolderPath);
    }
    if (FFolder < 0) {
        Error = FFolderError;
        return -1;
    }
    const int fd = TwzOpenAt(FFolder, Path.constData() + slash + 1,
                             O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    Error = fd < 0 ? errno : 0;
    return fd;
}

int TwzInputOpener::OpenFolder(const QByteArray &Folder)
{
    int parent = FRoot;
    for (const QByteArray &component : Folder.split('/')) {
        if (component.isEmpty())
            continue;
        const int next =
            TwzOpenAt(parent, component.constData(), O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        FFolderError = errno == ENOTDIR ? ELOOP : errno;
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
