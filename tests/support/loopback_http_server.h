#pragma once

#include <chrono>
#include <functional>
#include <memory>
#include <utility>

#include <QByteArray>
#include <QHostAddress>
#include <QList>
#include <QPointer>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>
#include <QUrl>

namespace testsupport {

using HeaderList = QList<std::pair<QByteArray, QByteArray>>;

struct HttpRequest {
    QByteArray method;
    QByteArray target;  // path and query as sent
    HeaderList headers; // in the order sent, names as written
};

struct HttpResponse {
    enum class Kind {
        complete, // status line, headers, Content-Length and body, then close
        held,     // the same, and the connection stays open as a keep-alive server's would
        silent,   // accept the request and never answer
        stream,   // headers without a length, then `streamBytes` filler bytes, then close
        trickle,  // headers announcing a long body, then one byte per `trickleEvery`, forever
    };
    Kind kind = Kind::complete;
    int status = 200;
    HeaderList headers;
    QByteArray body;
    qint64 streamBytes = 0;
    std::chrono::milliseconds trickleEvery{50};
};

// A complete answer.
inline HttpResponse httpAnswer(int status, QByteArray body, HeaderList headers = {})
{
    HttpResponse response;
    response.status = status;
    response.body = std::move(body);
    response.headers = std::move(headers);
    return response;
}

// A small HTTP/1.1 server on 127.0.0.1 with a free port, for tests that need
// a real peer. One request per connection; every request is recorded.
class LoopbackHttpServer {
public:
    using Handler = std::function<HttpResponse(const HttpRequest&)>;

    explicit LoopbackHttpServer(Handler handler) : m_handler(std::move(handler))
    {
        QObject::connect(&m_server, &QTcpServer::newConnection, &m_server, [this] { acceptAll(); });
        if (!m_server.listen(QHostAddress::LocalHost, 0))
            throw std::runtime_error("loopback server could not listen");
    }

    // "http://127.0.0.1:<port>" followed by `pathAndQuery`.
    QUrl url(const QString& pathAndQuery = QStringLiteral("/")) const
    {
        return QUrl(QStringLiteral("http://127.0.0.1:%1%2").arg(m_server.serverPort()).arg(pathAndQuery));
    }

    const QList<HttpRequest>& requests() const { return m_requests; }

private:
    struct Connection {
        QPointer<QTcpSocket> socket;
        QByteArray buffer;
        bool answered = false;
        qint64 toStream = 0;
        std::unique_ptr<QTimer> trickle;
    };

    void acceptAll()
    {
        while (QTcpSocket* socket = m_server.nextPendingConnection()) {
            auto connection = std::make_shared<Connection>();
            connection->socket = socket;
            QObject::connect(socket, &QTcpSocket::readyRead, socket, [this, connection] { onData(connection); });
            // Also emitted from the socket's destructor, when it is no longer a
            // QTcpSocket: only its QObject side may be touched here.
            QObject* object = socket;
            QObject::connect(socket, &QTcpSocket::disconnected, socket, [connection, object] {
                connection->trickle.reset();
                object->deleteLater();
            });
        }
    }

    void onData(const std::shared_ptr<Connection>& connection)
    {
        connection->buffer += connection->socket->readAll();
        const qsizetype end = connection->buffer.indexOf("\r\n\r\n");
        if (end < 0 || connection->answered)
            return;
        connection->answered = true;
        const QList<QByteArray> lines = connection->buffer.left(end).split('\n');
        HttpRequest request;
        const QList<QByteArray> requestLine = lines.first().trimmed().split(' ');
        request.method = requestLine.value(0);
        request.target = requestLine.value(1);
        for (qsizetype i = 1; i < lines.size(); ++i) {
            const qsizetype colon = lines[i].indexOf(':');
            if (colon > 0)
                request.headers.append({lines[i].left(colon), lines[i].mid(colon + 1).trimmed()});
        }
        m_requests.append(request);
        respond(connection, m_handler(request));
    }

    static QByteArray head(const HttpResponse& response, const QByteArray& extra)
    {
        QByteArray text = "HTTP/1.1 " + QByteArray::number(response.status) + " Status\r\n";
        for (const auto& [name, value] : response.headers)
            text += name + ": " + value + "\r\n";
        return text + extra + (response.kind == HttpResponse::Kind::held ? "" : "Connection: close\r\n") + "\r\n";
    }

    static void respond(const std::shared_ptr<Connection>& connection, const HttpResponse& response)
    {
        QTcpSocket* socket = connection->socket;
        switch (response.kind) {
        case HttpResponse::Kind::complete:
        case HttpResponse::Kind::held:
            socket->write(head(response, "Content-Length: " + QByteArray::number(response.body.size()) + "\r\n"));
            socket->write(response.body);
            if (response.kind == HttpResponse::Kind::complete)
                socket->disconnectFromHost();
            break;
        case HttpResponse::Kind::silent: break;
        case HttpResponse::Kind::stream:
            socket->write(head(response, {}));
            connection->toStream = response.streamBytes;
            QObject::connect(socket, &QTcpSocket::bytesWritten, socket, [connection] { streamMore(connection); });
            streamMore(connection);
            break;
        case HttpResponse::Kind::trickle:
            socket->write(head(response, "Content-Length: 1000000\r\n"));
            connection->trickle = std::make_unique<QTimer>();
            QObject::connect(connection->trickle.get(), &QTimer::timeout, socket, [socket] { socket->write("x"); });
            connection->trickle->start(response.trickleEvery);
            break;
        }
    }

    // Feeds the stream in pieces so that the sender never holds it all.
    static void streamMore(const std::shared_ptr<Connection>& connection)
    {
        QTcpSocket* socket = connection->socket;
        if (!socket || socket->state() != QAbstractSocket::ConnectedState || socket->bytesToWrite() > 0)
            return;
        if (connection->toStream <= 0) {
            socket->disconnectFromHost();
            return;
        }
        const qint64 piece = std::min<qint64>(connection->toStream, 256 * 1024);
        connection->toStream -= piece;
        socket->write(QByteArray(piece, 'A'));
    }

    Handler m_handler;
    QTcpServer m_server;
    QList<HttpRequest> m_requests;
};

} // namespace testsupport
