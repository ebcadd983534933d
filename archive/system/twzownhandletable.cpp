#include "twzownhandletable.h"

#include <algorithm>
#include <climits>
#include <linux/close_range.h>
#include <unistd.h>
#include <vector>

bool TwzOwnHandleTable(std::initializer_list<int> Keep)
{
    // Once per thread: the few numbers to keep, in order.
    std::vector<unsigned> kept{0, 1, 2};
    for (const int handle : Keep) {
        if (handle >= 0)
            kept.push_back(unsigned(handle));
    }
    std::sort(kept.begin(), kept.end());
    // The first range closed makes the copy, in the same call; if that call
    // fails nothing is changed.
    bool own = false;
    unsigned from = 0;
    const auto closeUpTo = [&](unsigned Last) {
        if (from > Last)
            return true;
        if (::close_range(from, Last, own ? 0 : CLOSE_RANGE_UNSHARE) != 0)
            return own;
        own = true;
        return true;
    };
    for (const unsigned handle : kept) {
        if (handle > from && !closeUpTo(handle - 1))
            return false;
        from = std::max(from, handle + 1);
    }
    closeUpTo(UINT_MAX);
    return own;
}
