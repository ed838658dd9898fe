#pragma once

#include <memory>
#include <optional>

#include <QList>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include "binary_messenger.h"
#include "corelink_plugin.h"
#include "local_http_server.h"
#include "plugin_registry.h"
#include "services/vpn_service.h"
#include "tunnel_test_environment.h"

namespace testsupport {

// The whole connection stack of the app in one test process: a real
// VpnService over XrayVpnEngine and Corelink, the tunnel plug-in on the other
// end of a private messenger pair, norv-tunnel and the fake core behind it.
// The delay check URL points at a loopback server that answers 204.
//
// The core's loopback ports are fixed: tests using this run one at a time.
// Whatever tunnel is left running is stopped when the stack goes.
class VpnStack {
public:
    VpnStack();
    ~VpnStack();
    VpnStack(const VpnStack&) = delete;
    VpnStack& operator=(const VpnStack&) = delete;

    TunnelTestEnvironment environment;

    norv::VpnService& service() { return *m_service; }
    CorelinkPlugin& plugin() { return *m_plugin; }
    QString supportDirectory() const { return m_support.path(); }

    // What the service told its listeners, in order, since the last app start.
    QList<norv::VpnConnectionStatus> statuses;
    QList<norv::VpnTraffic> traffic;
    norv::VpnDelays delays; // merged: tag -> latest delay
    QStringList errors;

    // The app quits, the tunnel stays: service and plug-in are destroyed and
    // new ones created over the same support directory and preferences.
    void restartApp();

    // A session of `count` Shadowsocks servers "server-1".. at 127.0.0.1.., pinned or not.
    static norv::VpnSession session(int count, std::optional<QString> selectedId = std::nullopt);
    // The address of server `index` (1-based), as the fake core sees it.
    static QString serverAddress(int index);
    // Servers at these addresses ("address" or "address:port") stop
    // answering (read by the core per request).
    void setDeadAddresses(const QStringList& addresses);

    // Waits for `status` as the last status heard.
    bool waitForStatus(norv::VpnConnectionStatus status, std::chrono::milliseconds limit = std::chrono::seconds(20));

    // The configuration the running core was last given, or an empty text.
    QString coreConfiguration() const;
    // The extension's process id, or 0 when none runs.
    qint64 extensionPid() const;

private:
    void createApp();

    QTemporaryDir m_support;
    LocalHttpServer m_check{204};
    toolkit::BinaryMessenger m_appEnd;
    toolkit::BinaryMessenger m_pluginEnd;
    toolkit::PluginRegistry m_registry{&m_pluginEnd};
    std::unique_ptr<CorelinkPlugin> m_plugin;
    std::unique_ptr<norv::VpnService> m_service;
};

// Stops every tunnel in the preferences of the current environment and waits
// for its extension to end.
void stopTunnelsLeftRunning(TunnelTestEnvironment& environment);
// The id of the extension a tunnel in those preferences runs, or 0.
qint64 runningExtensionPid();
// The configuration the running core was last given, or an empty text.
QString runningCoreConfiguration();

} // namespace testsupport
