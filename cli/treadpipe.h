#pragma once

#include <cstddef>

// A pipe that entries are spliced through, one per thread: an entry's bytes
// go from the data file's pages to the kernel without a copy in this
// process. Made when first needed, as large as a read may ask (where the
// system lets a user have that).
class TReadPipe
{
public:
    TReadPipe() = default;
    ~TReadPipe() { Close(); }
    TReadPipe(const TReadPipe &) = delete;
    TReadPipe &operator=(const TReadPipe &) = delete;

    // Whether the pipe is there, with room for Size bytes.
    bool Holds(size_t Size);
    int In() const { return FIn; }
    int Out() const { return FOut; }
    // Drops what a failed read left in the pipe: a new pipe is made when needed.
    void Close();
    // Where the data file cannot be spliced, reads copy from now on.
    void Refuse()
    {
        Close();
        FFailed = true;
    }

private:
    int FIn = -1;
    int FOut = -1;
    size_t FRoom = 0;
    bool FFailed = false;
};
