/*
 * Default behaviour for VpnEngine's optional hooks. The document variants encode the document and
 * forward it to init or reload. The kill switch is ignored, and the last-error and blocking
 * queries answer none and false.
 */
#include "services/vpn_engine.h"

#include <nlohmann/json.hpp>

using namespace Qt::StringLiterals;

namespace norv {

QString vpnConnectionStatusName(VpnConnectionStatus status)
{
    switch (status) {
    case VpnConnectionStatus::starting: return u"starting"_s;
    case VpnConnectionStatus::started: return u"started"_s;
    case VpnConnectionStatus::stopping: return u"stopping"_s;
    // `stopped` breaks out to the shared return, which also names any value outside the enum.
    case VpnConnectionStatus::stopped: break;
    }
    return u"stopped"_s;
}

QCoro::Task<QString> VpnEngine::initDocument(nlohmann::ordered_json config)
{
    // The compact encoding passed to init is also the text returned, so callers see exactly what
    // was written.
    QString json = QString::fromStdString(config.dump());
    co_await init(json);
    co_return json;
}

QCoro::Task<std::optional<QString>> VpnEngine::lastError()
{
    co_return std::nullopt;
}

void VpnEngine::configureKillSwitch(bool, bool) {}

QCoro::Task<bool> VpnEngine::checkBlocking()
{
    co_return false;
}

QCoro::Task<void> VpnEngine::reloadDocument(nlohmann::ordered_json config)
{
    co_await reload(QString::fromStdString(config.dump()));
}

} // namespace norv
