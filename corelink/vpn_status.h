#pragma once

#include <QString>

#include "control_protocol.h"

namespace corelink {

// The connection status of a tunnel, numbered like the system VPN status the
// plug-in was designed against.
enum class VpnStatus {
    invalid = norv::tunnel::wire::invalid,
    disconnected = norv::tunnel::wire::disconnected,
    connecting = norv::tunnel::wire::connecting,
    connected = norv::tunnel::wire::connected,
    reasserting = norv::tunnel::wire::reasserting,
    disconnecting = norv::tunnel::wire::disconnecting,
};

static_assert(static_cast<int>(VpnStatus::disconnecting) == 5);

// A number from the wire; unknown numbers count as invalid.
VpnStatus vpnStatusFromNumber(int number);

// The tunnel is up or coming up: connecting, connected or reasserting.
bool isActive(VpnStatus status);

// For diagnostics only.
QString vpnStatusName(VpnStatus status);

} // namespace corelink
