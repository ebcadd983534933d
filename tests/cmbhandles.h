#pragma once

// The handles a test process holds, for tests that count them or lower
// the open-file limit.

#include <dirent.h>

namespace CmbHandles {

// Handles the process has open now.
inline int OpenHandles()
{
    int count = 0;
    if (DIR *dir = ::opendir("/proc/self/fd")) {
        while (const dirent *entry = ::readdir(dir))
            count += entry->d_name[0] != '.';
        ::closedir(dir);
    }
    return count - 1; // the one reading the list
}

} // namespace CmbHandles
