#include "services/vpn_engine.h"

using namespace Qt::StringLiterals;

namespace norv {

QString vpnConnectionStatusName(VpnConnectionStatus status)
{
    switch (status) {
    case VpnConnectionStatus::starting: return u"starting"_s;
    case VpnConnectionStatus::started: return u"started"_s;
    case VpnConnectionStatus::stopping: return u"stopping"_s;
    case VpnConnectionStatus::stopped: break;
    }
    return u"stopped"_s;
}

} // namespace norv
