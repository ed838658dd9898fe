#pragma once

#include <QHostAddress>
#include <QList>

struct nl_sock;

namespace norv::tunnel {

// The addresses the device gets: a private IPv4 /30 and a unique-local IPv6
// /126, each the first of its range; the second is where the tunnel's DNS
// answers (the core takes port 53 arriving on the device).
struct TunnelAddresses {
    QHostAddress local4;
    QHostAddress dns4;
    QHostAddress local6;
    QHostAddress dns6;
};

// The kernel's side of the tunnel over rtnetlink: the device's addresses and
// link, our routing table and our rules (routing_constants.h). Every call
// throws std::runtime_error with the reason.
class TunnelRouting {
public:
    TunnelRouting();
    ~TunnelRouting();
    TunnelRouting(const TunnelRouting&) = delete;
    TunnelRouting& operator=(const TunnelRouting&) = delete;

    // Ranges no address of the machine uses yet; sets the MTU and the
    // addresses and brings the link up. IPv6 only where the machine has it.
    TunnelAddresses configureDevice(int deviceIndex, int mtu);
    // Default routes of both families through the device in our table, and
    // the rules that send every unmarked packet there, the resolvers first.
    void route(int deviceIndex, const QList<QHostAddress>& resolvers);
    // Every rule of ours and every route of our table, a killed extension's too.
    void removeAll();

private:
    nl_sock* m_socket = nullptr;
};

// Whether the machine has IPv6 at all.
bool machineHasIpv6();

} // namespace norv::tunnel
