/*
 * Estimates how many more handles this process may open: the soft open-file limit less the entries
 * listed in /proc/self/fd.
 */
#include "twzhandleroom.h"

#include <cstdint>
#include <dirent.h>
#include <sys/resource.h>

namespace {

size_t OpenHandleCount()
{
    DIR *dir = ::opendir("/proc/self/fd");
    if (!dir)
        return 64; // a guess on the safe side
    size_t count = 0;
    while (const dirent *entry = ::readdir(dir)) {
        // Skips "." and ".."; the handle opendir holds is listed too, so the room comes out one
        // low.
        if (entry->d_name[0] != '.')
            ++count;
    }
    ::closedir(dir);
    return count;
}

} // namespace

size_t TwzHandleRoom()
{
    rlimit limit{};
    if (::getrlimit(RLIMIT_NOFILE, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY)
        return SIZE_MAX;
    const size_t open = OpenHandleCount();
    return limit.rlim_cur > open ? size_t(limit.rlim_cur - open) : 0;
}
