#pragma once

#include <functional>
#include <memory>
#include <optional>

#include <QCoro/QCoroTask>
#include <QDateTime>
#include <QList>
#include <QObject>
#include <QSet>
#include <QString>

#include "features/profiles/profile.h"
#include "features/routing/routing_profile.h"
#include "features/routing/routing_settings.h"
#include "services/operation_queue.h"
#include "services/vpn_engine.h"

namespace norv {

// One connection: its servers, the pinned one, and how to route.
struct VpnSession {
    // Sub-session of a separate mobile configuration; carried, unused here.
    // Dormant in this edition: the engine is never given a mobile configuration.
    std::shared_ptr<const VpnSession> mobile;
    QList<Profile> servers;            // never empty
    std::optional<QString> selectedId; // none: the core balances
    std::optional<RoutingProfile> routingProfile;
    RoutingSettings routing;
    // Nothing leaves outside the tunnel while it should be up, even after a failure.
    bool killSwitch = false;

    QSet<QString> tags() const;
    // An omitted argument keeps the pinned server; an explicit none clears it.
    VpnSession copyWith(std::optional<std::optional<QString>> selectedId = std::nullopt) const;
};

// The one way the application starts, reconfigures and stops the tunnel.
// instance() is the process-wide service; its signals outlive engine restarts
// and can be joined before any engine exists, and they are delivered on a
// later turn of the event loop. The operations are virtual so the application
// state can be tested against a fake.
class VpnService : public QObject {
    Q_OBJECT
public:
    using EngineFactory = std::function<std::unique_ptr<VpnEngine>()>;

    // Empty factory: the Xray engine.
    explicit VpnService(EngineFactory engineFactory = {}, QObject* parent = nullptr);
    ~VpnService() override;

    static VpnService& instance();

    virtual QCoro::Task<void> startSession(VpnSession session);
    virtual QCoro::Task<void> reloadSession(VpnSession session);
    virtual QCoro::Task<void> stopVpn();
    // Pins `id` in the current session, or returns to balancing for "auto".
    virtual QCoro::Task<void> selectServer(QString id);
    // Takes `session` as the description of a tunnel that already runs.
    virtual bool adoptSession(const VpnSession& session);
    // Makes sure the engine exists and its streams are bound.
    virtual void attach();
    virtual QCoro::Task<void> urlTestAll();
    virtual std::optional<QDateTime> connectedAt() const;
    // Why the tunnel last went down (the tunnel layer's text), or none.
    virtual QCoro::Task<std::optional<QString>> lastError();
    // Asks whether the kill switch blocks now (also with no tunnel running)
    // and keeps the answer.
    virtual QCoro::Task<bool> checkBlocking();

    // Built, addresses pinned, encoded.
    static QCoro::Task<QString> buildSessionConfigJson(VpnSession session);
    // The same before encoding.
    static QCoro::Task<nlohmann::ordered_json> buildSessionConfig(VpnSession session);

    const std::optional<VpnSession>& current() const { return m_current; }
    const QSet<QString>& runningTags() const { return m_runningTags; }
    bool isStarting() const { return m_starting; }
    // The engine's last status; stopped before any.
    VpnConnectionStatus lastStatus() const { return m_lastStatus; }
    // The kill switch drops what does not go through the tunnel, as last heard.
    bool isBlocking() const { return m_blocking; }
    VpnEngine* engine() const { return m_engine.get(); }

Q_SIGNALS:
    void status(norv::VpnConnectionStatus status);
    void statusError(const QString& message);
    void traffic(norv::VpnTraffic traffic);
    void delay(const norv::VpnDelays& delays);
    // Tunnel error texts from the plug-in.
    void error(const QString& message);
    void blockingChanged(bool blocking);

protected:
    // For a fake: the state a real service would have after a start.
    void setRunning(std::optional<VpnSession> current, QSet<QString> tags);
    void setBlocking(bool blocking);

private:
    // startSession once its turn has come.
    QCoro::Task<void> startInTurn(VpnSession session);
    void ensureEngine();
    // What the session asks of the engine beside the configuration.
    void configureEngine(const VpnSession& session);
    void bindEngineStreams();
    void onEngineStatus(VpnConnectionStatus status);

    EngineFactory m_engineFactory;
    std::unique_ptr<VpnEngine> m_engine;
    std::optional<VpnSession> m_current;
    QSet<QString> m_runningTags;
    bool m_starting = false;
    VpnConnectionStatus m_lastStatus = VpnConnectionStatus::stopped;
    bool m_blocking = false;
    // Start, reload and stop take turns: a stop asked for during a start
    // runs once the start is through, so the last request wins.
    OperationQueue m_operations;
    QList<QMetaObject::Connection> m_engineSubscriptions;
};

} // namespace norv
