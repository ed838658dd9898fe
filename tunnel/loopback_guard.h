#pragma once

#include <QList>

#include <nlohmann/json.hpp>

#include "nftables_table.h"

namespace norv::tunnel {

// The core's loopback services (the metrics listener, the probe proxies)
// answer only their owner: connections to their ports from a socket of
// another user are refused in the kernel.
class LoopbackGuard {
public:
    // The loopback ports a configuration listens on.
    static QList<quint16> loopbackPorts(const nlohmann::ordered_json& configuration);

    // Throws std::runtime_error with the reason.
    void guard(const QList<quint16>& ports, uint owner);
    void release();

private:
    NftablesTable m_table{QStringLiteral("norv_vpn_loopback")};
    bool m_active = false;
};

} // namespace norv::tunnel
