#pragma once

#include <chrono>
#include <deque>
#include <functional>
#include <optional>

#include <QCoro/QCoroTask>
#include <QDateTime>
#include <QList>
#include <QLocalServer>
#include <QObject>
#include <QPointer>
#include <QTimer>
#include <nlohmann/json.hpp>

#include "control_connection.h"
#include "control_protocol.h"
#include "core_command.h"
#include "core_log.h"
#include "core_process.h"
#include "kill_switch.h"
#include "loopback_guard.h"
#include "metrics_probe.h"
#include "tunnel_network.h"

namespace norv::tunnel {

struct ExtensionSettings {
    QString identifier = QString::fromLatin1(kDefaultIdentifier);
    CoreCommand core;
    // Launched but never told to start: give up after this.
    std::chrono::milliseconds idleLimit = std::chrono::seconds(30);
    // How long a started core has to open its metrics listener.
    std::chrono::milliseconds answerLimit = std::chrono::seconds(20);
    std::chrono::milliseconds stopGrace = std::chrono::seconds(5);
    // How often to check that the control socket is still in place.
    std::chrono::milliseconds socketCheck = std::chrono::seconds(1);
    // Whether the extension sets up the device, routes and DNS for a
    // configuration with a "tun" inbound. main() turns it on; tests in this
    // process leave the machine's network alone.
    bool manageNetwork = false;
};

// The tunnel extension: serves the control socket, runs the core, reports
// the connection status, and ends itself once the tunnel is down.
//
// Start, stop and reload run one after another; a stop also cancels the
// waits of whatever runs before it (the generation count).
class TunnelExtension : public QObject {
    Q_OBJECT
public:
    explicit TunnelExtension(ExtensionSettings settings, QObject* parent = nullptr);
    ~TunnelExtension() override;

    // Listens on the control socket, replacing a stale one. The caller holds
    // the instance lock. Throws std::runtime_error.
    void listen();
    // Stops a running tunnel, then finishes.
    void shutdown();

Q_SIGNALS:
    // Done: the socket is gone and the core is stopped; time to exit.
    void finished();

private:
    using Json = nlohmann::ordered_json;
    using Operation = std::function<QCoro::Task<void>()>;

    void listenOn(const QString& path);
    // Listens again when the socket file was removed or replaced, so that an
    // app started later still finds the running tunnel.
    void keepSocket();
    void acceptConnections();
    void handleRequest(ControlConnection* connection, const Json& request);
    void handleProviderMessage(QPointer<ControlConnection> connection, qint64 id, const QByteArray& message);
    Json statusJson() const;
    void setStatus(int status);
    void rememberLastError();
    void broadcastStatus();

    void enqueue(Operation operation);
    QCoro::Task<void> runQueue();

    QCoro::Task<void> start(QPointer<ControlConnection> connection, qint64 id, Json options);
    void failStart(const QPointer<ControlConnection>& connection, qint64 id, const QString& message);
    // A stop without a failure is the user's, which also ends the kill
    // switch's block, unless `keepBlocking` (the extension itself is asked to end).
    QCoro::Task<void> stop(std::optional<QString> failure, bool keepBlocking = false);
    // The tunnel is down. After a failure, while the kill switch blocks, the
    // extension stays and keeps blocking until the user stops it; otherwise
    // it finishes, ending the block when `releaseBlock`.
    void tunnelDown(std::optional<QString> failure, bool releaseBlock);
    QCoro::Task<QString> reload(QByteArray configuration);
    // The user turned the kill switch on or off while the tunnel runs: the
    // error text, or empty.
    QString changeKillSwitch(const Json& options);
    // Blocks or ends the block as the options say: the error text, or empty.
    QString applyKillSwitch(const Json& options);
    // Stops the core and starts it again with a checked configuration, already
    // in its file; whether it answers.
    QCoro::Task<bool> restartCore(FoundCore core, QByteArray configuration, quint64 generation);
    // Writes the configuration where the core reads it and has the core check
    // it; the refusal's text, or none.
    QCoro::Task<std::optional<QString>> writeCheckedConfiguration(FoundCore core, QByteArray configuration);
    // Checks the configuration, then starts the core with it.
    QCoro::Task<void> runCore(const FoundCore& core, const QByteArray& configuration);
    // Starts the core with the checked configuration already in its file.
    QCoro::Task<void> launchCore(const FoundCore& core, const QByteArray& configuration);
    // The configuration as the core gets it: on our device, with our mark.
    QByteArray forCore(const QByteArray& configuration) const;
    // Why the configuration's metrics port cannot be ours, when it cannot.
    std::optional<QString> metricsPortTaken(const Json& configuration) const;
    QCoro::Task<bool> coreAnswers(quint64 generation);
    QCoro::Task<void> watchUntilConnected(quint64 generation);
    QString notAnsweringText() const;
    void onCoreExited();
    void markConnected();
    void finish();
    QCoro::Task<void> closeConnections();

    ExtensionSettings m_settings;
    QLocalServer m_server;
    QList<QPointer<ControlConnection>> m_connections;
    CoreLog m_log;
    CoreProcess m_core;
    MetricsProbe m_metrics;
    TunnelNetwork m_network;
    LoopbackGuard m_loopbackGuard;
    KillSwitch m_killSwitch;

    int m_status = wire::disconnected;
    std::optional<QDateTime> m_connectedDate;
    std::optional<QString> m_lastError;
    QByteArray m_configuration;
    Json m_parsedConfiguration;
    QString m_reloadFailure;

    quint64 m_generation = 0;
    bool m_reloading = false;
    bool m_finishing = false;
    std::deque<Operation> m_queue;
    bool m_queueRunning = false;
    QTimer m_idleTimer;
    QTimer m_socketTimer;
    quint64 m_socketInode = 0;
};

} // namespace norv::tunnel
