#include "twzownhandletable.h"

#include <algorithm>
#include <array>
#include <climits>
#include <linux/close_range.h>
#include <unistd.h>

bool TwzOwnHandleTable(std::initializer_list<int> Keep)
{
    std::array<unsigned, 16> kept{0, 1, 2};
    size_t count = 3;
    for (const int handle : Keep) {
        if (handle >= 0 && count < kept.size())
            kept[count++] = unsigned(handle);
    }
    std::sort(kept.begin(), kept.begin() + count);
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
    for (size_t i = 0; i < count; ++i) {
        if (kept[i] > from && !closeUpTo(kept[i] - 1))
            return false;
        from = std::max(from, kept[i] + 1);
    }
    closeUpTo(UINT_MAX);
    return own;
}
