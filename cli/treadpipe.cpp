#include "treadpipe.h"

#include <QtGlobal>

#include <fcntl.h>
#include <unistd.h>

bool TReadPipe::Holds(size_t Size)
{
    if (FIn < 0 && !FFailed) {
        int ends[2];
        FFailed = ::pipe2(ends, O_CLOEXEC) != 0;
        if (!FFailed) {
            FOut = ends[0];
            FIn = ends[1];
            // As much as a read may ask; a user may not go past the
            // system's limit, and the pipe keeps its size then.
            ::fcntl(FIn, F_SETPIPE_SZ, 1 << 20);
            FRoom = size_t(qMax(::fcntl(FIn, F_GETPIPE_SZ), 0));
        }
    }
    return FIn >= 0 && Size <= FRoom;
}

void TReadPipe::Close()
{
    if (FIn >= 0) {
        ::close(FIn);
        ::close(FOut);
    }
    FIn = FOut = -1;
}
