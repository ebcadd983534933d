#pragma once

// Standard input, output and error as the program relies on them. Secure(),
// called before anything else is opened, opens a closed one on /dev/null so
// that no file the program opens later becomes descriptor 0, 1 or 2, where
// output or a message would land in it. As coreutils do, it is opened the
// wrong way round (standard output read-only), so that writing to a closed
// standard output still fails and is reported.
class TStandardStreams
{
public:
    static void Secure();
};
