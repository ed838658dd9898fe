#pragma once

#include <memory>

#include <QString>

#include "resolved_link.h"
#include "tun_device.h"
#include "tunnel_routing.h"

namespace norv::tunnel {

// The machine's side of the tunnel while it should be up: our TUN device with
// its addresses, the policy routing that sends every unmarked packet (DNS
// and IPv6 included) into it, and the tunnel's DNS in systemd-resolved. It
// outlives core restarts and reloads, so nothing leaves outside meanwhile.
class TunnelNetwork {
public:
    TunnelNetwork() = default;
    ~TunnelNetwork();
    TunnelNetwork(const TunnelNetwork&) = delete;
    TunnelNetwork& operator=(const TunnelNetwork&) = delete;

    // What a killed extension of ours left: its rules and routes (its device
    // and resolver settings went with its descriptor).
    static void removeLeftovers();

    // Throws std::runtime_error with the reason; what was made is undone.
    void bringUp(int mtu);
    void tearDown();

    bool isUp() const { return m_device.isOpen(); }
    const QString& deviceName() const { return m_device.name(); }
    int deviceIndex() const { return m_device.index(); }
    // The device's descriptor, for the core (XRAY_TUN_FD).
    int descriptor() const { return m_device.descriptor(); }

private:
    TunDevice m_device;
    ResolvedLink m_resolved;
};

} // namespace norv::tunnel
