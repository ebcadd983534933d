#pragma once

#include <sys/types.h>
#include <unistd.h>

#include <algorithm>
#include <vector>

// Reads the bytes From..To of Handle in steps of 256 KiB, as the listing
// reads an index. Step(Bytes, Size, Last) is given each step and returns
// how many of its bytes it took (at least one); the rest starts the next.
template <typename TStep> void ReadInSteps(int Handle, off_t From, off_t To, TStep Step)
{
    std::vector<char> buffer(256 << 10);
    for (off_t at = From; at < To;) {
        const ssize_t n = ::pread(Handle, buffer.data(),
                                  size_t(std::min<off_t>(off_t(buffer.size()), To - at)), at);
        if (n <= 0)
            break;
        at += Step(buffer.data(), n, at + n >= To);
    }
}
