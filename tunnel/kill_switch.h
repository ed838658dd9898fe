#pragma once

#include "nftables_table.h"

namespace norv::tunnel {

// While the tunnel should be up, nothing leaves the machine outside it: an
// nftables table of ours drops every outgoing packet except loopback, our
// devices, our marked sockets, DHCP and IPv6 neighbour discovery, and the
// local network when the user lets it bypass the tunnel. It is kernel state:
// it outlives the extension until release() (a disconnect, the switch turned
// off, or a start that replaces it).
class KillSwitch {
public:
    // Throws std::runtime_error with nftables' message.
    void block(bool allowLocalNetwork);
    // Removes the table, whoever put it there.
    void release();
    bool isBlocking() const { return m_blocking; }
    // Whether the table is in place, whoever put it there.
    bool isInPlace() const { return m_table.exists(); }

private:
    NftablesTable m_table{QStringLiteral("norv_vpn_block")};
    bool m_blocking = false;
};

} // namespace norv::tunnel
