#pragma once

#include <chrono>
#include <optional>

#include <QByteArray>
#include <QCoro/QCoroTask>
#include <QDateTime>
#include <QObject>
#include <QString>
#include <nlohmann/json.hpp>

#include "extension_locator.h"
#include "vpn_status.h"

namespace corelink {

class ControlClient;
class TunnelManager;

// The connection of one tunnel configuration: its status and the control of
// the extension that runs the tunnel. The extension is a separate process
// that outlives the app; a session attaches to a running one through its
// control socket, and starts one (detached) when there is none.
//
// Every completion and signal arrives on the thread's event loop; nothing
// here blocks it. Failures throw TunnelError.
class TunnelSession : public QObject {
    Q_OBJECT
public:
    explicit TunnelSession(ExtensionLocator locator = {}, QObject* parent = nullptr);
    ~TunnelSession() override;

    // invalid while the configuration is unsaved or has no provider.
    VpnStatus status() const;
    // Set while connected.
    std::optional<QDateTime> connectedDate() const;

    // Starts the extension when none runs and hands it `options` (a JSON
    // object); answers once the extension runs the core, or throws with the
    // extension's reason (for example that no core is installed). The status
    // moves to connecting at once and to connected when the core answers.
    QCoro::Task<void> startTunnel(nlohmann::ordered_json options);
    // Asks the extension to stop; the status is disconnecting from here on
    // and follows to disconnected. Does nothing when no tunnel runs.
    void stopTunnel();
    // Sends a message to the running extension and answers its reply (none
    // when it replied with none). Throws when the tunnel is not running.
    QCoro::Task<std::optional<QByteArray>> sendProviderMessage(QByteArray message);
    // The text of the error that ended the last connection, if any.
    QCoro::Task<std::optional<QString>> fetchLastDisconnectError();

    // Whether the kill switch blocks: as the running extension says, else
    // as the last check found the block a stopped one left.
    bool isBlocking() const;
    // Asks again: the running extension, else the firewall (through the
    // extension executable, which may read it).
    QCoro::Task<bool> checkBlocking();
    // Ends the block a stopped extension left; a running one ends its own
    // when it stops.
    QCoro::Task<void> endLeftBlock();

    // The extension's process id while attached to one, else 0.
    qint64 extensionPid() const;

Q_SIGNALS:
    // The status, the connected date or the blocking changed. Queued: several changes in a
    // row arrive as one notification; read status() for the current value.
    void statusChanged();

private:
    friend class TunnelManager;

    // Set by the configuration that owns this session.
    void configure(const QString& identifier, bool saved, bool enabled);
    // Attaches to a running extension, when there is one.
    QCoro::Task<void> refresh();

    bool isAttached() const;
    QCoro::Task<bool> attach(std::chrono::milliseconds limit);
    QCoro::Task<void> launchExtension(QString identifier);
    bool isWindingDown() const;
    QCoro::Task<void> waitWhileWindingDown();
    QCoro::Task<void> requestStop();
    void onSnapshot();
    void onClosed(ControlClient* client);
    void schedulePublish();

    ExtensionLocator m_locator;
    QString m_identifier;
    bool m_saved = false;
    bool m_enabled = false;
    ControlClient* m_client = nullptr;
    bool m_launching = false;
    bool m_stopRequested = false;
    // A stop was sent and the extension has not yet reported going down.
    bool m_stopPending = false;
    std::optional<QString> m_lastError;
    bool m_publishScheduled = false;
    VpnStatus m_publishedStatus = VpnStatus::invalid;
    std::optional<QDateTime> m_publishedDate;
    bool m_publishedBlocking = false;
    // What the last check found while no extension ran.
    bool m_leftBlock = false;
};

} // namespace corelink
