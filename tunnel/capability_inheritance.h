#pragma once

namespace norv::tunnel {

// In the forked child that is about to run the core: when this executable
// got cap_net_admin as a file capability, makes it ambient so that the core
// keeps it across exec (it needs it for the TUN device and to mark its
// sockets). Only the core's child calls this; every other child of the
// extension runs without the capability. Async-signal-safe; best effort.
void passNetAdminAcrossExec();

} // namespace norv::tunnel
