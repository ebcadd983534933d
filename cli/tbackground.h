#pragma once

#include "twzsystemerror.h"

// Going to the background before the slow work of a command that ends up
// serving (a mount): the parent process, still small, waits until the child
// says it is ready, or ends, and exits with that status, so the shell sees
// the errors and gets its prompt back only once the mount is in place.
class TBackground
{
public:
    // Forks. In the parent, waits for the child and never returns; in the
    // child, returns none. The error when the process cannot fork.
    static TwzSystemError Fork();
    // In the child: leaves the terminal's signals (a process group of its
    // own in the same session, "/" as the working folder, the standard
    // streams on /dev/null) and lets the parent exit with 0.
    static void Ready();

private:
    static int FReady; // the pipe's end that tells the parent
};
