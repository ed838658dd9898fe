#pragma once

#include <QElapsedTimer>
#include <QTcpServer>

// Serves GET /debug/vars with inbound counters of "tun-in" that grow at a
// fixed rate from the moment the core started.
class MetricsEndpoint : public QObject {
public:
    MetricsEndpoint(qint64 uplinkPerSecond, qint64 downlinkPerSecond, QObject* parent = nullptr);

    // Throws std::runtime_error when the address cannot be bound.
    void listen(const QString& address);

private:
    void serve(QTcpSocket* socket);
    QByteArray body() const;

    QTcpServer m_server;
    QElapsedTimer m_clock;
    qint64 m_uplinkPerSecond;
    qint64 m_downlinkPerSecond;
};
