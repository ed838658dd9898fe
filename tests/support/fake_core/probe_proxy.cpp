/*
 * Serves one HTTP proxy inbound. Each client's head is read once, and the route for the inbound's
 * tag is looked up afresh. The first alive outbound lets the request through, but the proxy then
 * connects to the target directly and pipes bytes both ways. No live outbound, an unusable target,
 * or a failed connection gives a 502 and a close. m_config and m_log are references, so both must
 * outlive the proxy.
 */
#include "probe_proxy.h"

#include <stdexcept>

#include <QTcpSocket>
#include <QUrl>

#include "http_head.h"

namespace {

const QByteArray kBadGateway = "HTTP/1.1 502 Bad Gateway\r\nContent-Length: 0\r\nConnection: close\r\n\r\n";

// Copies bytes both ways until either side closes.
void pipe(QTcpSocket* a, QTcpSocket* b)
{
    // Each direction is wired with `to` as context, so its forwarding ends when `to` is destroyed.
    // A disconnect on one side closes the other.
    for (auto [from, to] : {std::pair{a, b}, std::pair{b, a}}) {
        QObject::connect(from, &QTcpSocket::readyRead, to, [from, to] { to->write(from->readAll()); });
        QObject::connect(from, &QTcpSocket::disconnected, to, [to] { to->disconnectFromHost(); });
    }
}

} // namespace

ProbeProxy::ProbeProxy(FakeCoreConfig::Inbound inbound, const FakeCoreConfig& config, FakeCoreLog& log, QObject* parent)
    : QObject(parent), m_inbound(std::move(inbound)), m_config(config), m_log(log)
{
    connect(&m_server, &QTcpServer::newConnection, this, [this] {
        while (QTcpSocket* client = m_server.nextPendingConnection())
            serve(client);
    });
}

void ProbeProxy::listen()
{
    // An empty listen address binds every IPv4 interface. A port of 0 from parse lets the system
    // choose one.
    const QHostAddress address(m_inbound.listen.isEmpty() ? QStringLiteral("0.0.0.0") : m_inbound.listen);
    if (!m_server.listen(address, static_cast<quint16>(m_inbound.port)))
        throw std::runtime_error(QStringLiteral("app/proxyman/inbound: failed to listen TCP on %1 > %2")
                                     .arg(m_inbound.port)
                                     .arg(m_server.errorString())
                                     .toStdString());
}

std::optional<FakeCoreConfig::Outbound> ProbeProxy::liveOutbound() const
{
    // Re-read per request so tests can mark servers dead while the core runs.
    const QSet<QString> dead = deadAddresses();
    // Route order is priority. For example, with balancer members [a, b] and a's server dead, b is
    // used.
    for (const auto& outbound : m_config.routeFor(m_inbound.tag))
        if (isAlive(outbound, dead))
            return outbound;
    return std::nullopt;
}

void ProbeProxy::serve(QTcpSocket* client)
{
    connect(client, &QTcpSocket::disconnected, client, &QObject::deleteLater);
    readHttpHead(client, [this, client](const HttpHead& head) {
        const bool tunnel = head.method == "CONNECT";
        // CONNECT targets are "host:port", which needs a scheme to parse, while plain requests
        // carry an absolute URL. Default ports are 443 and 80 respectively.
        const QUrl target(QString::fromUtf8(tunnel ? QByteArray("tcp://" + head.target) : head.target));
        const auto outbound = liveOutbound();
        // An empty host is also refused here and logged under the same "no live outbound" text.
        if (!outbound || target.host().isEmpty() || target.port(tunnel ? 443 : 80) <= 0) {
            m_log.write(FakeCoreLog::Level::error,
                        QStringLiteral("[%1] proxy/http: failed to reach %2: no live outbound")
                            .arg(m_inbound.tag, QString::fromUtf8(head.target)));
            client->write(kBadGateway);
            client->disconnectFromHost();
            return;
        }
        m_log.write(FakeCoreLog::Level::info,
                    QStringLiteral("[%1 -> %2] accepted tcp:%3").arg(m_inbound.tag, outbound->tag, target.authority()));

        // Parented to the client so the upstream socket is deleted along with it.
        auto* upstream = new QTcpSocket(client);
        QByteArray forward;
        if (tunnel) {
            forward = head.rest;
        } else {
            QByteArray path = target.path(QUrl::FullyEncoded).toUtf8();
            if (path.isEmpty())
                path = "/";
            if (target.hasQuery())
                path += "?" + target.query(QUrl::FullyEncoded).toUtf8();
            forward = head.method + ' ' + path + ' ' + head.version + "\r\n";
            for (const QByteArray& line : std::as_const(head.headerLines))
                if (!line.toLower().startsWith("proxy-"))
                    forward += line + "\r\n";
            forward += "\r\n" + head.rest;
        }
        // Shared by both handlers so an error after the connection succeeded does not send a 502
        // into a live stream.
        auto reached = std::make_shared<bool>(false);
        connect(upstream, &QTcpSocket::connected, client, [client, upstream, tunnel, forward, reached] {
            *reached = true;
            // For CONNECT, success is reported only once the target is actually reached.
            if (tunnel)
                client->write("HTTP/1.1 200 Connection established\r\n\r\n");
            upstream->write(forward);
            pipe(client, upstream);
            // Bytes that came in while the upstream connection was opening.
            if (client->bytesAvailable() > 0)
                upstream->write(client->readAll());
        });
        connect(upstream, &QTcpSocket::errorOccurred, client, [client, reached](QAbstractSocket::SocketError) {
            if (!*reached) {
                client->write(kBadGateway);
                client->disconnectFromHost();
            }
        });
        // The connection starts only after both handlers are wired, so neither signal can be
        // missed.
        upstream->connectToHost(target.host(), static_cast<quint16>(target.port(tunnel ? 443 : 80)));
    });
}
