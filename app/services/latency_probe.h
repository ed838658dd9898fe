#pragma once

#include <chrono>
#include <functional>
#include <optional>

#include <QCoro/QCoroTask>
#include <QHash>
#include <QList>
#include <QString>

namespace norv {

// Direct TCP connect times to servers, outside the tunnel.
class LatencyProbe {
public:
    struct Target {
        QString key;
        QString host;
        int port = 0;
    };

    using Connector = std::function<QCoro::Task<std::optional<int>>(QString host, int port)>;
    using ResultCallback = std::function<void(const QString& key, int delayMs)>;

    static constexpr int kMaxInFlight = 6;
    static constexpr std::chrono::milliseconds kConnectTimeout{3000};

    // Milliseconds until the connection opened, or none on any failure
    // (refused, timed out, name not resolved).
    static QCoro::Task<std::optional<int>> tcp(QString host, int port);

    // Measures every target with at most six attempts in flight. `onResult`
    // runs once per target as soon as its delay is known (-1: no answer);
    // the answer maps every key to its delay. `targets` must not be empty.
    // `connect` replaces `tcp` (tests count the attempts in flight).
    static QCoro::Task<QHash<QString, int>> tcpMany(QList<Target> targets, ResultCallback onResult,
                                                    Connector connect = {});
};

} // namespace norv
