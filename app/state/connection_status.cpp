/*
 * Maps the connection status enum to its display name, and folds the VPN service's four statuses
 * into the three statuses the screens show.
 */
#include "connection_status.h"

using namespace Qt::StringLiterals;

namespace norv {

QString connectionStatusName(ConnectionStatus status)
{
    switch (status) {
    case ConnectionStatus::disconnected: return u"disconnected"_s;
    case ConnectionStatus::connecting: return u"connecting"_s;
    case ConnectionStatus::connected: return u"connected"_s;
    }
    // Reached only for a value outside the three enumerators, which gives an empty name.
    return {};
}

ConnectionStatus connectionStatusFor(VpnConnectionStatus status)
{
    switch (status) {
    case VpnConnectionStatus::starting: return ConnectionStatus::connecting;
    case VpnConnectionStatus::started: return ConnectionStatus::connected;
    // A stopping connection already shows as disconnected, and so does a stopped one.
    case VpnConnectionStatus::stopped:
    case VpnConnectionStatus::stopping: break;
    }
    return ConnectionStatus::disconnected;
}

} // namespace norv
