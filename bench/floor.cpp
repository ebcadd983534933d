// What the kernel alone asks for the work of a benchmark row, done the
// barest way, so that the row's figure can be read against it:
//
//   cmb-bench-floor files anonymous|named THREADS LIST OUT
//     makes the files LIST names below the empty folder OUT, from memory
//     (nothing is read): LIST holds "size<TAB>path" lines in the order the
//     files are made. anonymous: as the extraction makes them (an anonymous
//     file in its folder, written, then named with linkat); named: as tar
//     does (created by its final name, written). Folders are made first;
//     THREADS threads take the files 64 at a time.
//   cmb-bench-floor copy FILE PIECES OUT
//     copies FILE, cut in PIECES equal pieces, into as many files below OUT
//     with copy_file_range, the pieces taken in turn by two threads (what
//     an extraction of equal large entries asks).
//   cmb-bench-floor read FILE PASSES
//     reads FILE PASSES times, each pass in two halves on two threads, in
//     steps of 256 KiB (what a listing that detects the encoding first
//     reads).

#include "readsteps.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
#include <string>
#include <thread>
#include <vector>

namespace {

[[noreturn]] void Fail(const char *What, const std::string &Path)
{
    std::fprintf(stderr, "cmb-bench-floor: %s %s: %s\n", What, Path.c_str(), std::strerror(errno));
    std::exit(1);
}

struct File
{
    int Folder; // index into the folders' handles
    std::string Name;
    size_t Size;
};

// Names the anonymous file Handle as the extraction does: by its handle,
// or, without the right to that, through /proc.
bool Name(int Handle, int Folder, const std::string &Name)
{
    if (::linkat(Handle, "", Folder, Name.c_str(), AT_EMPTY_PATH) == 0)
        return true;
    const std::string self = "/proc/self/fd/" + std::to_string(Handle);
    return ::linkat(AT_FDCWD, self.c_str(), Folder, Name.c_str(), AT_SYMLINK_FOLLOW) == 0;
}

int MakeFiles(bool Anonymous, int Threads, const char *List, const char *Out)
{
    std::ifstream in(List);
    if (!in)
        Fail("cannot read", List);
    std::vector<File> files;
    std::map<std::string, int> folderIndex;
    std::vector<std::string> folders;
    size_t largest = 0;
    for (std::string line; std::getline(in, line);) {
        const size_t tab = line.find('\t');
        const size_t slash = line.rfind('/');
        if (tab == std::string::npos)
            continue;
        const size_t size = std::stoul(line.substr(0, tab));
        const std::string folder =
            slash == std::string::npos || slash < tab ? "." : line.substr(tab + 1, slash - tab - 1);
        const auto [at, added] = folderIndex.emplace(folder, int(folders.size()));
        if (added)
            folders.push_back(folder);
        files.push_back(
            {at->second,
             line.substr(slash == std::string::npos || slash < tab ? tab + 1 : slash + 1), size});
        largest = std::max(largest, size);
    }
    const std::vector<char> bytes(std::max<size_t>(largest, 1), 'x');

    const int root = ::open(Out, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (root < 0)
        Fail("cannot open", Out);
    std::vector<int> handles;
    for (const std::string &folder : folders) {
        for (size_t slash = folder.find('/'); slash != std::string::npos;
             slash = folder.find('/', slash + 1))
            ::mkdirat(root, folder.substr(0, slash).c_str(), 0777);
        ::mkdirat(root, folder.c_str(), 0777);
        const int handle = ::openat(root, folder.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
        if (handle < 0)
            Fail("cannot open", folder);
        handles.push_back(handle);
    }

    std::atomic<size_t> next{0};
    const auto work = [&] {
        for (;;) {
            const size_t begin = next.fetch_add(64);
            if (begin >= files.size())
                return;
            for (size_t i = begin; i < std::min(begin + 64, files.size()); ++i) {
                const File &file = files[i];
                const int folder = handles[size_t(file.Folder)];
                const int fd = Anonymous
                                   ? ::openat(folder, ".", O_TMPFILE | O_WRONLY | O_CLOEXEC, 0666)
                                   : ::openat(folder, file.Name.c_str(),
                                              O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
                if (fd < 0)
                    Fail("cannot create", file.Name);
                if (file.Size > 0 && ::write(fd, bytes.data(), file.Size) != ssize_t(file.Size))
                    Fail("cannot write", file.Name);
                if (Anonymous && !Name(fd, folder, file.Name))
                    Fail("cannot name", file.Name);
                ::close(fd);
            }
        }
    };
    std::vector<std::thread> helpers;
    for (int t = 1; t < Threads; ++t)
        helpers.emplace_back(work);
    work();
    for (std::thread &helper : helpers)
        helper.join();
    return 0;
}

int CopyPieces(const char *Path, int Pieces, const char *Out)
{
    const int fd = ::open(Path, O_RDONLY | O_CLOEXEC);
    const int out = ::open(Out, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    struct stat st;
    if (fd < 0 || ::fstat(fd, &st) != 0)
        Fail("cannot read", Path);
    if (out < 0)
        Fail("cannot open", Out);
    const off_t piece = st.st_size / Pieces;
    std::atomic<int> next{0};
    const auto work = [&] {
        for (int i; (i = next++) < Pieces;) {
            const std::string name = std::to_string(i);
            const int to =
                ::openat(out, name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
            if (to < 0)
                Fail("cannot create", name);
            loff_t from = off_t(i) * piece;
            for (size_t left = size_t(piece); left > 0;) {
                const ssize_t n = ::copy_file_range(fd, &from, to, nullptr, left, 0);
                if (n <= 0)
                    Fail("cannot copy into", name);
                left -= size_t(n);
            }
            ::close(to);
        }
    };
    std::thread second(work);
    work();
    second.join();
    return 0;
}

int ReadPasses(const char *Path, int Passes)
{
    const int fd = ::open(Path, O_RDONLY | O_CLOEXEC);
    struct stat st;
    if (fd < 0 || ::fstat(fd, &st) != 0)
        Fail("cannot read", Path);
    const off_t half = st.st_size / 2;
    std::atomic<unsigned> seen{0}; // keeps the reads from being optimised away
    const auto read = [&](off_t From, off_t To) {
        ReadInSteps(fd, From, To, [&](const char *Bytes, ssize_t Size, bool) {
            seen += static_cast<unsigned char>(Bytes[Size - 1]);
            return Size;
        });
    };
    for (int pass = 0; pass < Passes; ++pass) {
        std::thread second([&] { read(half, st.st_size); });
        read(0, half);
        second.join();
    }
    return seen.load() == ~0u; // never: the result is used
}

} // namespace

int main(int argc, char **argv)
{
    const std::string mode = argc > 1 ? argv[1] : "";
    if (mode == "files" && argc == 6 &&
        (std::strcmp(argv[2], "anonymous") == 0 || std::strcmp(argv[2], "named") == 0))
        return MakeFiles(std::strcmp(argv[2], "anonymous") == 0, std::max(1, std::atoi(argv[3])),
                         argv[4], argv[5]);
    if (mode == "copy" && argc == 5)
        return CopyPieces(argv[2], std::max(1, std::atoi(argv[3])), argv[4]);
    if (mode == "read" && argc == 4)
        return ReadPasses(argv[2], std::max(1, std::atoi(argv[3])));
    std::fputs("usage: cmb-bench-floor files anonymous|named THREADS LIST OUT\n"
               "       cmb-bench-floor copy FILE PIECES OUT\n"
               "       cmb-bench-floor read FILE PASSES\n",
               stderr);
    return 2;
}
