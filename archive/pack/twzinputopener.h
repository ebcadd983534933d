#pragma once

#include "twzsystemerror.h"

#include <QByteArray>

// Opens the files to pack one after another without following any link,
// keeping the folder of the last one open: the files of a folder come
// together, so most opens resolve a single name.
class TwzInputOpener
{
public:
    // Root: the handle of the folder the paths are below; not owned.
    explicit TwzInputOpener(int Root) : FRoot(Root) {}
    ~TwzInputOpener() { CloseFolder(); }
    TwzInputOpener(const TwzInputOpener &) = delete;
    TwzInputOpener &operator=(const TwzInputOpener &) = delete;

    struct TwzOpened
    {
        int Handle = -1;      // owned by the caller
        TwzSystemError Error; // when Handle is -1; IsLink() for a link on the way or at the end
    };
    // A handle for reading Path (below the root, "/" between components).
    TwzOpened Open(const QByteArray &Path);

private:
    int OpenFolder(const QByteArray &Folder);
    void CloseFolder();

    int FRoot;
    int FFolder = -1;
    TwzSystemError FFolderError;
    bool FKnown = false;
    QByteArray FFolderPath;
};
