#pragma once

#include <QString>

#include "services/vpn_engine.h"

namespace norv {

// What every screen shows about the connection.
enum class ConnectionStatus { disconnected, connecting, connected };

// "disconnected", "connecting", "connected".
QString connectionStatusName(ConnectionStatus status);

// The service's status as the screens see it.
ConnectionStatus connectionStatusFor(VpnConnectionStatus status);

} // namespace norv
