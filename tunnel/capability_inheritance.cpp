/*
 * Adds CAP_NET_ADMIN to the inheritable set and raises it as ambient, but only when the capability
 * is already permitted, so that a program started by exec keeps it. For root, or when a call
 * fails, nothing further is changed.
 */
#include "capability_inheritance.h"

#include <linux/capability.h>
#include <sys/prctl.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace norv::tunnel {

void passNetAdminAcrossExec()
{
    if (::geteuid() == 0)
        return;
    __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
    __user_cap_data_struct data[_LINUX_CAPABILITY_U32S_3]{};
    if (::syscall(SYS_capget, &header, data) != 0)
        return;
    // CAP_NET_ADMIN lies in the first 32 capabilities, so data[0] holds its bit.
    const unsigned bit = 1U << CAP_NET_ADMIN;
    if (!(data[0].permitted & bit))
        return;
    // The ambient raise below is accepted only for a capability that is both permitted and
    // inheritable, so it has to come after this capset.
    data[0].inheritable |= bit;
    if (::syscall(SYS_capset, &header, data) != 0)
        return;
    ::prctl(PR_CAP_AMBIENT, PR_CAP_AMBIENT_RAISE, CAP_NET_ADMIN, 0, 0);
}

} // namespace norv::tunnel
