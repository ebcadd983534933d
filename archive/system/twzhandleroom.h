#pragma once

#include <cstddef>

// How many more handles this process may open: its open-file limit less
// the handles open now (SIZE_MAX without a limit). A moment's count: other
// threads may open or close some meanwhile.
size_t TwzHandleRoom();
