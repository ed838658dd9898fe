#pragma once

#include <memory>
#include <optional>

#include <QByteArray>
#include <QCoro/QCoroTask>
#include <QMetaObject>
#include <QObject>
#include <QString>
#include <QUrl>

#include "event_channel.h"
#include "extension_activation.h"
#include "extension_locator.h"
#include "extension_privilege.h"
#include "method_channel.h"
#include "plugin_registry.h"
#include "tunnel_preferences.h"
#include "vpn_status.h"

namespace corelink {
class TunnelManager;
}

// The tunnel plug-in: answers the "corelink" method channel and feeds the
// "corelink/status" event channel. It owns this app's tunnel configuration,
// activates the tunnel extension, starts, reloads and stops the tunnel, and
// reads the core's traffic counters and log.
//
// Everything runs on the thread's event loop. Operations that wait hold the
// plug-in weakly: once it is gone, their completions do nothing.
class CorelinkPlugin : public QObject {
    Q_OBJECT
public:
    // What the plug-in drives; standard() is the running host's.
    struct Setup {
        QString tunnelBundleId;
        QString displayName;
        corelink::TunnelPreferences preferences;
        corelink::ExtensionLocator locator;
        corelink::ExtensionPrivilege privilege;

        static Setup standard();
    };

    // One plug-in per process, on the registrar's messenger, living as long
    // as the application object.
    static void registerWith(toolkit::PluginRegistrar* registrar);

    CorelinkPlugin(toolkit::BinaryMessenger* messenger, Setup setup, QObject* parent = nullptr);
    ~CorelinkPlugin() override;

    const QString& tunnelBundleId() const { return m_setup.tunnelBundleId; }
    const QString& displayName() const { return m_setup.displayName; }
    // The core's metrics listener.
    static QUrl metricsURL();

private:
    struct Loaded {
        std::shared_ptr<corelink::TunnelManager> manager;
        std::optional<QString> error;
    };

    void handle(const toolkit::MethodCall& call, toolkit::MethodResult result);
    QCoro::Task<void> prepare(toolkit::MethodResult result);
    QCoro::Task<Loaded> loadManager(bool allowCreate);
    void attach(const std::shared_ptr<corelink::TunnelManager>& manager);
    void statusChanged();
    QCoro::Task<void> takeDisconnectError(std::shared_ptr<corelink::TunnelManager> manager);
    void emit();
    // What the user chose for the kill switch, sent with each start.
    struct KillSwitch {
        bool on = false;
        bool bypassLocalNetwork = false;
    };
    QCoro::Task<void> start(QString configuration, KillSwitch killSwitch, toolkit::MethodResult result);
    QCoro::Task<void> stop(toolkit::MethodResult result);
    QCoro::Task<void> blocking(toolkit::MethodResult result);
    QCoro::Task<void> loadAndCheckBlocking();
    static QCoro::Task<std::optional<QByteArray>> send(std::shared_ptr<corelink::TunnelManager> manager,
                                                       QByteArray message);
    // The reason a tunnel that went down before we listened left behind.
    QCoro::Task<void> lastErrorOfADropNobodyHeard(toolkit::MethodResult result);
    QCoro::Task<void> coreLog(toolkit::MethodResult result);
    QCoro::Task<void> stats(toolkit::MethodResult result);

    Setup m_setup;
    toolkit::MethodChannel m_methods;
    toolkit::EventChannel m_status;

    std::shared_ptr<corelink::TunnelManager> m_manager;
    std::optional<toolkit::EventSink> m_statusSink;
    QMetaObject::Connection m_statusObserver;
    corelink::VpnStatus m_lastStatus = corelink::VpnStatus::invalid;
    std::optional<QString> m_lastError;
    std::shared_ptr<corelink::ExtensionActivation> m_extensionActivation;
};
