/*
 * Converts wire numbers to tunnel statuses and gives statuses their diagnostic names. Both
 * functions fall back to invalid for anything outside the enumeration.
 */
#include "vpn_status.h"

namespace corelink {

VpnStatus vpnStatusFromNumber(int number)
{
    // Numbers outside the span from invalid to disconnecting come back as invalid. For example, 6
    // is rejected because disconnecting is 5.
    if (number < static_cast<int>(VpnStatus::invalid) || number > static_cast<int>(VpnStatus::disconnecting))
        return VpnStatus::invalid;
    return static_cast<VpnStatus>(number);
}

bool isActive(VpnStatus status)
{
    return status == VpnStatus::connecting || status == VpnStatus::connected || status == VpnStatus::reasserting;
}

QString vpnStatusName(VpnStatus status)
{
    switch (status) {
    case VpnStatus::invalid: return QStringLiteral("invalid");
    case VpnStatus::disconnected: return QStringLiteral("disconnected");
    case VpnStatus::connecting: return QStringLiteral("connecting");
    case VpnStatus::connected: return QStringLiteral("connected");
    case VpnStatus::reasserting: return QStringLiteral("reasserting");
    case VpnStatus::disconnecting: return QStringLiteral("disconnecting");
    }
    // Reached only for a value that matches no enumerator, such as one cast from an unchecked
    // number.
    return QStringLiteral("invalid");
}

} // namespace corelink
