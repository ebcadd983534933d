#include "tstandardstreams.h"

#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <unistd.h>

void TStandardStreams::Secure()
{
    for (int handle = 0; handle <= 2; ++handle) {
        if (::fcntl(handle, F_GETFD) >= 0 || errno != EBADF)
            continue;
        // The lowest free descriptor is the closed one.
        const int opened = ::open("/dev/null", handle == 0 ? O_WRONLY : O_RDONLY);
        if (opened != handle) {
            // Without /dev/null the program cannot be kept safe.
            std::_Exit(2);
        }
    }
}
