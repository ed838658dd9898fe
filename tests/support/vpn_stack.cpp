/*
 * Assembles a VpnStack. The constructor points the connectivity check at the local 204 server and
 * the fake core's dead list at a file in the test root, then joins the two messenger ends before
 * createApp builds the plug-in and the service. createApp also subscribes the recorders to the
 * service's signals. Teardown destroys the service, then the plug-in, unhooks Corelink's
 * messenger, and finally stops leftover tunnels through the tunnel-manager layer. The free
 * functions use that same layer to find the running extension and read the core configuration.
 */
#include "vpn_stack.h"

#include <QFile>

#include "runtime_paths.h"
#include "services/corelink.h"
#include "services/xray/xray_vpn_engine.h"
#include "test_support.h"
#include "tunnel_manager.h"
#include "tunnel_session.h"

using namespace Qt::StringLiterals;

namespace testsupport {

namespace {

// Used both for the plug-in setup and for locating the core configuration file.
const QString kIdentifier = u"com.norvvpn.app.preview.tunnel"_s;

corelink::ExtensionLocator locator()
{
    // The only directory searched is the build's binary directory.
    return corelink::ExtensionLocator({TunnelTestEnvironment::binaryDirectory()});
}

CorelinkPlugin::Setup pluginSetup()
{
    // norv-tunnel is taken as holding its capability, as after the user's setcap.
    corelink::ExtensionPrivilege privilege;
    // Stubs report uid 1000 and grant the capability for any path.
    privilege.effectiveUid = [] { return static_cast<uid_t>(1000); };
    privilege.hasNetAdminCapability = [](const QString&) { return true; };
    return {kIdentifier, u"Norv VPN"_s, corelink::TunnelPreferences::standard(), locator(), privilege};
}

} // namespace

VpnStack::VpnStack()
{
    // Set through the environment, so the value is undone when the stack goes.
    environment.set("NORV_CONNECTIVITY_CHECK_URL",
                    "http://127.0.0.1:" + QByteArray::number(m_check.port()) + "/generate_204");
    environment.set("NORV_FAKE_CORE_DEAD_FILE", environment.root().toUtf8() + "/dead-servers");
    // The messenger pair must be joined before createApp hands one end to Corelink and the
    // registry uses the other.
    toolkit::BinaryMessenger::connectPair(m_appEnd, m_pluginEnd);
    createApp();
}

VpnStack::~VpnStack()
{
    // The service goes before the plug-in, and both before Corelink's messenger is cleared.
    m_service.reset();
    m_plugin.reset();
    norv::Corelink::useMessenger(nullptr);
    stopTunnelsLeftRunning(environment);
}

void stopTunnelsLeftRunning(TunnelTestEnvironment& environment)
{
    // Through the layer, so that this works whatever state the app was left in.
    try {
        const auto managers = runTask(
            corelink::TunnelManager::loadAllFromPreferences(corelink::TunnelPreferences::standard(), locator()));
        for (const auto& manager : managers) {
            // A pid of 0 means that this configuration has no extension.
            if (const qint64 pid = manager->connection()->extensionPid()) {
                // Tracked so that the environment kills it on destruction if stopTunnel did not
                // end it within the wait.
                environment.track(pid);
                manager->connection()->stopTunnel();
                TunnelTestEnvironment::waitForExit(pid);
            }
        }
    } catch (const std::exception&) {
        // unreadable preferences: nothing was started from them
    }
}

void VpnStack::createApp()
{
    m_plugin = std::make_unique<CorelinkPlugin>(m_registry.registrarFor(u"CorelinkPlugin"_s)->messenger(),
                                                pluginSetup());
    norv::Corelink::useMessenger(&m_appEnd);
    const QString support = m_support.path();
    m_service = std::make_unique<norv::VpnService>([support] {
        // Samples twice a second so that a test sees several soon.
        return std::make_unique<norv::XrayVpnEngine>(
            norv::XrayVpnEngine::Options{support, {}, std::chrono::milliseconds(500)});
    });
    // Cleared on every app start, so the recorders hold only what was heard since then.
    statuses.clear();
    traffic.clear();
    delays.clear();
    errors.clear();
    auto* s = m_service.get();
    QObject::connect(s, &norv::VpnService::status, s, [this](norv::VpnConnectionStatus status) { statuses << status; });
    QObject::connect(s, &norv::VpnService::traffic, s, [this](norv::VpnTraffic sample) { traffic << sample; });
    // Later values replace earlier ones for the same tag.
    QObject::connect(s, &norv::VpnService::delay, s, [this](const norv::VpnDelays& measured) {
        for (auto it = measured.begin(); it != measured.end(); ++it)
            delays.insert(it.key(), it.value());
    });
    QObject::connect(s, &norv::VpnService::error, s, [this](const QString& message) { errors << message; });
}

void VpnStack::restartApp()
{
    // The environment, support directory and preferences survive, so the new app finds the tunnel
    // still running.
    m_service.reset();
    m_plugin.reset();
    createApp();
}

QString VpnStack::serverAddress(int index)
{
    return u"127.0.0.%1"_s.arg(index);
}

norv::VpnSession VpnStack::session(int count, std::optional<QString> selectedId)
{
    norv::VpnSession s;
    for (int i = 1; i <= count; ++i) {
        norv::Profile server;
        server.id = u"server-%1"_s.arg(i);
        server.name = server.id;
        server.protocol = norv::ProfileProtocol::shadowsocks;
        server.host = serverAddress(i);
        server.port = 8388;
        server.rawKey = u"ss://aes-128-gcm:secret@%1:8388#%2"_s.arg(server.host, server.id);
        s.servers << server;
    }
    s.selectedId = std::move(selectedId);
    return s;
}

void VpnStack::setDeadAddresses(const QStringList& addresses)
{
    QFile file(environment.root() + u"/dead-servers"_s);
    // Truncation makes each call replace the previous list; an empty list leaves the file empty.
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        throw std::runtime_error("cannot write the dead-server list");
    file.write(addresses.join(u'\n').toUtf8());
}

bool VpnStack::waitForStatus(norv::VpnConnectionStatus status, std::chrono::milliseconds limit)
{
    // Only the last status counts: a match followed by another status fails until the match comes
    // again.
    return waitUntil([&] { return !statuses.isEmpty() && statuses.last() == status; }, limit);
}

QString VpnStack::coreConfiguration() const
{
    return runningCoreConfiguration();
}

QString runningCoreConfiguration()
{
    QFile file(norv::tunnel::coreConfigPath(kIdentifier));
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

qint64 VpnStack::extensionPid() const
{
    return runningExtensionPid();
}

qint64 runningExtensionPid()
{
    // A load failure or time-out in runTask is caught, and 0 is returned; otherwise the first
    // nonzero pid wins.
    try {
        const auto managers = runTask(
            corelink::TunnelManager::loadAllFromPreferences(corelink::TunnelPreferences::standard(), locator()));
        for (const auto& manager : managers)
            if (const qint64 pid = manager->connection()->extensionPid())
                return pid;
    } catch (const std::exception&) {
    }
    return 0;
}

} // namespace testsupport
