#pragma once

// Root reads and searches every file whatever its mode. A test of a file that
// cannot be read takes away the two capabilities that allow it
// (CAP_DAC_OVERRIDE, CAP_DAC_READ_SEARCH), so that mode 000 means for root
// what it means for everyone else.

#include <QtGlobal>

#include <linux/capability.h>
#include <sys/prctl.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace CmbNoAccess {

constexpr quint32 OverrideBits = (1u << CAP_DAC_OVERRIDE) | (1u << CAP_DAC_READ_SEARCH);

// For the calling thread (and threads it starts), while it lives.
class TWithoutAccessOverride
{
public:
    TWithoutAccessOverride()
    {
        if (::geteuid() != 0) {
            FActive = true;
            return;
        }
        FHeader.version = _LINUX_CAPABILITY_VERSION_3;
        FHeader.pid = 0;
        if (::syscall(SYS_capget, &FHeader, FSaved) != 0)
            return;
        __user_cap_data_struct lowered[2] = {FSaved[0], FSaved[1]};
        lowered[0].effective &= ~OverrideBits;
        FLowered = ::syscall(SYS_capset, &FHeader, lowered) == 0;
        FActive = FLowered;
    }
    ~TWithoutAccessOverride()
    {
        if (FLowered)
            ::syscall(SYS_capset, &FHeader, FSaved);
    }
    TWithoutAccessOverride(const TWithoutAccessOverride &) = delete;
    TWithoutAccessOverride &operator=(const TWithoutAccessOverride &) = delete;

    // False when the capabilities could not be given up: skip the test.
    bool Active() const { return FActive; }

private:
    __user_cap_header_struct FHeader{};
    __user_cap_data_struct FSaved[2]{};
    bool FLowered = false;
    bool FActive = false;
};

// For a child process, before it runs the program (QProcess's child
// modifier): the program then starts without them, even as root.
inline void DropAccessOverrideForChild()
{
    ::prctl(PR_CAPBSET_DROP, CAP_DAC_OVERRIDE, 0, 0, 0);
    ::prctl(PR_CAPBSET_DROP, CAP_DAC_READ_SEARCH, 0, 0, 0);
}

} // namespace CmbNoAccess
