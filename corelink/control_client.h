#pragma once

#include <chrono>
#include <functional>
#include <map>
#include <optional>
#include <string>

#include <QCoro/QCoroTask>
#include <QDateTime>
#include <QLocalSocket>
#include <QObject>
#include <QPointer>
#include <nlohmann/json.hpp>

#include "control_frame.h"
#include "vpn_status.h"

namespace corelink {

// What the extension last said about its tunnel.
struct StatusSnapshot {
    VpnStatus status = VpnStatus::disconnected;
    std::optional<QDateTime> connectedDate;
    std::optional<QString> lastError;
    // The kill switch drops what does not go through the tunnel.
    bool blocking = false;

    static StatusSnapshot fromJson(const nlohmann::ordered_json& json);
};

// The app's end of one control connection to a running extension.
class ControlClient : public QObject {
    Q_OBJECT
public:
    explicit ControlClient(QObject* parent = nullptr);
    ~ControlClient() override;

    // Connects to the extension listening at `socketPath` and greets it.
    // False when nothing listens there, the peer runs as another user, or it
    // is not the extension for `identifier`.
    QCoro::Task<bool> open(QString socketPath, QString identifier, std::chrono::milliseconds limit);

    bool isOpen() const { return m_open; }
    const StatusSnapshot& snapshot() const { return m_snapshot; }
    qint64 extensionPid() const { return m_pid; }

    // Sends a request and answers the reply's "result". Throws TunnelError
    // with the extension's error text, or when the connection closes or
    // `limit` passes first.
    QCoro::Task<nlohmann::ordered_json> request(std::string method, nlohmann::ordered_json arguments,
                                                std::chrono::milliseconds limit);

    void close();

Q_SIGNALS:
    // The snapshot changed.
    void statusEvent();
    // The connection ended (only after a successful open()).
    void closed();

private:
    struct Reply {
        bool ok = false;
        nlohmann::ordered_json result;
        QString error;
    };
    using Completion = std::function<void(Reply)>;

    void readFrames();
    void handleMessage(const nlohmann::ordered_json& message);
    void connectionLost();
    void failPending(const QString& message);

    QLocalSocket* m_socket;
    norv::tunnel::FrameReader m_reader;
    std::map<qint64, Completion> m_pending;
    qint64 m_nextId = 1;
    bool m_open = false;
    StatusSnapshot m_snapshot;
    qint64 m_pid = 0;
};

} // namespace corelink
