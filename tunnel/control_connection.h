#pragma once

#include <chrono>
#include <functional>

#include <QCoro/QCoroTask>
#include <QLocalSocket>
#include <QObject>
#include <nlohmann/json.hpp>

#include "control_frame.h"

namespace norv::tunnel {

// The extension's end of one app connection.
class ControlConnection : public QObject {
    Q_OBJECT
public:
    using RequestHandler = std::function<void(ControlConnection* connection, const nlohmann::ordered_json& request)>;

    ControlConnection(QLocalSocket* socket, RequestHandler handler, QObject* parent = nullptr);

    void reply(qint64 id, const nlohmann::ordered_json& result);
    void replyError(qint64 id, const QString& message);
    void send(const nlohmann::ordered_json& message);

    // Said hello, so it receives status events.
    bool isSubscribed() const { return m_subscribed; }
    void subscribe() { m_subscribed = true; }

    // Waits until everything written has left, at most `limit`.
    QCoro::Task<void> flush(std::chrono::milliseconds limit);

Q_SIGNALS:
    void closed();

private:
    void readFrames();

    QLocalSocket* m_socket;
    RequestHandler m_handler;
    FrameReader m_reader;
    bool m_subscribed = false;
};

} // namespace norv::tunnel
