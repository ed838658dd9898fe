#pragma once

namespace norv::tunnel {

// When this executable got cap_net_admin as a file capability, makes it
// ambient so that the core started as a child can create the TUN device too.
// Best effort: without the capability nothing changes.
void passNetAdminToChildren();

} // namespace norv::tunnel
