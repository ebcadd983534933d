#pragma once

#include <QString>

#include <string>
#include <string_view>
#include <unordered_map>

// The folders below one chosen root, walked one component at a time relative
// to the root's handle and never following a symbolic link, so nothing is
// ever made outside the root; missing folders are made (mode 0777 minus
// umask). A link or a file where a folder belongs fails the walk.
//
// A handle is kept for every folder walked, as many as the open-file limit
// allows (RLIMIT_NOFILE, less what the process holds already and a reserve),
// so that many entries in few folders cost one walk per folder. When handles
// run out all the same (EMFILE), the cached ones are closed and the walk is
// retried: the program never fails for want of handles it holds itself.
// Beyond the cache a walk hands out a handle of its own, which the caller
// releases; a deep path never holds more than two of them at once.
//
// Used from one thread, with the handles it hands out: a thread of its own
// has a tree of its own (OpenFrom).
class TwzFolderTree
{
public:
    struct THandle
    {
        int Fd = -1;
        bool Owned = false; // not cached: Release closes it
    };

    TwzFolderTree() = default;
    ~TwzFolderTree();
    TwzFolderTree(const TwzFolderTree &) = delete;
    TwzFolderTree &operator=(const TwzFolderTree &) = delete;

    // What a walk gives: the folder's handle, or Fd -1 with the reason
    // ("a/b: why") and whether it failed only for want of handles, which
    // another walk may have once handles are given back.
    struct TWalk
    {
        THandle Handle;
        QString Reason;
        bool OutOfHandles = false;
    };

    // Opens the root, which must exist (it may itself be a symbolic link:
    // the user chose it). TwzFolderOpenError with the system's reason.
    void Open(const QString &Folder);
    // The same root as Other's, through a copy of its handle: no name is
    // looked up again. For another thread, which may hold its own handles;
    // it caches none until SetCapacity.
    void OpenFrom(const TwzFolderTree &Other);
    bool IsOpen() const { return FRoot >= 0; }
    int Root() const { return FRoot; }
    // The root as given, without trailing "/".
    QString Folder() const { return FFolder; }

    // The folder RelativePath below the root ("a/b", bytes, components
    // separated by "/", none empty, "." or ".."; empty for the root), made
    // if missing. Handles running out close the cached ones, once.
    TWalk Walk(std::string_view RelativePath);
    static void Release(THandle &Handle);

    // Closes every cached handle (none may be in use).
    void CloseCached();
    // How many handles may be cached; 0 caches none.
    size_t Capacity() const { return FCapacity; }
    void SetCapacity(size_t Capacity);
    // The capacity the open-file limit allows now.
    static size_t CapacityFromLimit();

private:
    struct THash
    {
        using is_transparent = void;
        size_t operator()(std::string_view Text) const
        {
            return std::hash<std::string_view>()(Text);
        }
    };
    // Opens (making it if missing) Name below Parent: the handle, or -1 with errno.
    static int OpenOrMake(int Parent, const char *Name);

    QString FFolder;
    int FRoot = -1;
    size_t FCapacity = 0;
    std::unordered_map<std::string, int, THash, std::equal_to<>> FCached;
    std::string FComponent; // reused: one component with its terminating NUL
};
