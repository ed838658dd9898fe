/*
 * Owns a QTcpServer and answers each accepted socket once, via readHttpHead. GET /debug/vars gets
 * JSON counters and anything else gets a 404; the socket is then closed. Counters are computed per
 * request from the milliseconds elapsed since construction. For example, an uplink of 10000/s
 * after 2500 ms reads 25000. Nothing is served until listen succeeds.
 */
#include "metrics_endpoint.h"

#include <stdexcept>

#include <QTcpSocket>
#include <QUrl>
#include <nlohmann/json.hpp>

#include "http_head.h"

MetricsEndpoint::MetricsEndpoint(qint64 uplinkPerSecond, qint64 downlinkPerSecond, QObject* parent)
    : QObject(parent), m_uplinkPerSecond(uplinkPerSecond), m_downlinkPerSecond(downlinkPerSecond)
{
    m_clock.start();
    connect(&m_server, &QTcpServer::newConnection, this, [this] {
        // One signal may cover several pending connections, so all of them are drained.
        while (QTcpSocket* socket = m_server.nextPendingConnection())
            serve(socket);
    });
}

void MetricsEndpoint::listen(const QString& address)
{
    const QUrl url(QStringLiteral("tcp://") + address);
    if (!url.isValid() || url.port() <= 0 || !m_server.listen(QHostAddress(url.host()), url.port()))
        throw std::runtime_error(QStringLiteral("app/metrics: failed to listen on %1: %2")
                                     .arg(address, m_server.errorString())
                                     .toStdString());
}

void MetricsEndpoint::serve(QTcpSocket* socket)
{
    // Each socket deletes itself once the peer or disconnectFromHost closes it.
    connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
    readHttpHead(socket, [this, socket](const HttpHead& head) {
        // The target must match exactly, so a query string or trailing slash gets a 404.
        const bool found = head.method == "GET" && head.target == "/debug/vars";
        const QByteArray content = found ? body() : QByteArray("404 page not found\n");
        socket->write((found ? "HTTP/1.1 200 OK\r\nContent-Type: application/json; charset=utf-8\r\n"
                             : "HTTP/1.1 404 Not Found\r\nContent-Type: text/plain\r\n")
                      + QByteArray("Content-Length: ") + QByteArray::number(content.size())
                      + "\r\nConnection: close\r\n\r\n" + content);
        socket->disconnectFromHost();
    });
}

QByteArray MetricsEndpoint::body() const
{
    // Integer division truncates, so 333 ms at 10000/s gives 3330.
    const qint64 elapsed = m_clock.elapsed();
    const nlohmann::ordered_json vars = {
        {"cmdline", {"xray"}},
        {"stats",
         {{"inbound",
           {{"tun-in",
             {{"uplink", m_uplinkPerSecond * elapsed / 1000}, {"downlink", m_downlinkPerSecond * elapsed / 1000}}}}}}},
    };
    return QByteArray::fromStdString(vars.dump());
}
