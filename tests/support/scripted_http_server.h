/*
 * A loopback HTTP/1.1 server for tests, listening on a port the system picks. Bytes from each
 * connection collect in a buffer owned by that connection, and takeRequest cuts complete requests
 * out of it. Each request is recorded, then answered with the handler's reply, or a 404 when no
 * handler is set. answer writes the head and either the whole body or, when the reply has parts,
 * starts a chain of single-shot timers in sendParts. Each timer writes one part and schedules the
 * next. Everything runs on the event loop, so replies only go out while the loop is being spun.
 */
#pragma once

#include <chrono>
#include <functional>
#include <memory>
#include <vector>

#include <QByteArray>
#include <optional>

#include <QHostAddress>
#include <QMap>
#include <QPointer>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>
#include <QUrl>

namespace testsupport {

// A loopback HTTP/1.1 server that answers each request from a handler and
// records what it received. Replies can hang, stall between body parts or
// leave out the content length, so tests reach time-outs and streaming paths.
class ScriptedHttpServer {
public:
    struct Request {
        QByteArray method;
        QByteArray target;                    // path and query as sent
        QMap<QByteArray, QByteArray> headers; // names in lower case
        QByteArray body;

        // Cuts the target at the first '?', so "/a?b=1" gives "/a"; a target without '?' is
        // returned whole.
        QByteArray path() const { return target.left(target.indexOf('?') < 0 ? target.size() : target.indexOf('?')); }
    };

    struct Part {
        // Counted from when the previous part, or the head for the first part, was written,
        // because the next timer starts only after that write.
        std::chrono::milliseconds delay{0};
        QByteArray bytes;
    };

    struct Reply {
        int status = 200;
        QByteArray body{};
        QList<QPair<QByteArray, QByteArray>> headers{};
        // Never answer at all.
        bool hang = false;
        // Sent after the headers instead of `body`, each after its delay.
        std::vector<Part> parts{};
        // Without a length the body ends when the connection closes.
        bool sendLength = true;
        // After the parts, keep the connection open without finishing.
        bool stallAfterParts = false;

        // Only Content-Type is added here; answer adds Content-Length or Connection: close later.
        static Reply json(int status, const QByteArray& body)
        {
            Reply reply;
            reply.status = status;
            reply.body = body;
            reply.headers.append(qMakePair(QByteArray("Content-Type"), QByteArray("application/json")));
            return reply;
        }
    };

    using Handler = std::function<Reply(const Request&)>;

    explicit ScriptedHttpServer(Handler handler = {}) : m_handler(std::move(handler))
    {
        // Port 0 lets the system choose a free port, which port() and base() then report.
        m_server.listen(QHostAddress::LocalHost, 0);
        QObject::connect(&m_server, &QTcpServer::newConnection, &m_server, [this] {
            while (QTcpSocket* socket = m_server.nextPendingConnection())
                accept(socket);
        });
    }

    void setHandler(Handler handler) { m_handler = std::move(handler); }

    quint16 port() const { return m_server.serverPort(); }
    QString base() const { return QStringLiteral("http://127.0.0.1:%1").arg(port()); }
    QUrl url(const QString& pathAndQuery) const { return QUrl(base() + pathAndQuery); }

    const std::vector<Request>& requests() const { return m_requests; }

private:
    void accept(QTcpSocket* socket)
    {
        // Shared by every readyRead call on this socket, so a request split across reads is
        // completed by later data.
        auto buffer = std::make_shared<QByteArray>();
        QObject::connect(socket, &QTcpSocket::readyRead, socket, [this, socket, buffer] {
            buffer->append(socket->readAll());
            // Loops so that several pipelined requests arriving in one read are each recorded and
            // answered in order; an incomplete tail stays in the buffer.
            while (auto request = takeRequest(*buffer)) {
                m_requests.push_back(*request);
                answer(socket, m_handler ? m_handler(*request) : Reply{404, {}, {}, false, {}, true, false});
            }
        });
        // The socket is deleted once the peer disconnects, and its readyRead connection goes with
        // it.
        QObject::connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
    }

    static std::optional<Request> takeRequest(QByteArray& buffer)
    {
        // Until the blank line after the head arrives, nothing is parsed and the buffer is left as
        // it is.
        const qsizetype headEnd = buffer.indexOf("\r\n\r\n");
        if (headEnd < 0)
            return std::nullopt;
        // Splitting on '\n' leaves a '\r' on each line; the trimmed() calls remove it from the
        // request line, header names and header values.
        const QList<QByteArray> lines = buffer.left(headEnd).split('\n');
        Request request;
        const QList<QByteArray> first = lines.value(0).trimmed().split(' ');
        request.method = first.value(0);
        request.target = first.value(1);
        for (qsizetype i = 1; i < lines.size(); ++i) {
            const qsizetype colon = lines[i].indexOf(':');
            // Lines with no colon, or a colon in first place, are skipped; a repeated header keeps
            // its last value.
            if (colon > 0)
                request.headers.insert(lines[i].left(colon).trimmed().toLower(), lines[i].mid(colon + 1).trimmed());
        }
        // A missing or unparsable Content-Length counts as 0, so such a request has an empty body.
        const qsizetype length = request.headers.value("content-length", "0").toLongLong();
        // Example: with the head ending at 40 and a length of 10, at least 54 bytes must be
        // buffered.
        if (buffer.size() < headEnd + 4 + length)
            return std::nullopt;
        request.body = buffer.mid(headEnd + 4, length);
        // Drops the consumed bytes so that the next request starts at offset 0.
        buffer.remove(0, headEnd + 4 + length);
        return request;
    }

    static void answer(QTcpSocket* socket, Reply reply)
    {
        // Nothing is written and the connection stays open, but the request has already been
        // recorded.
        if (reply.hang)
            return;
        const bool streamed = !reply.parts.empty();
        QByteArray head = "HTTP/1.1 " + QByteArray::number(reply.status) + " Scripted\r\n";
        for (const auto& [name, value] : reply.headers)
            head += name + ": " + value + "\r\n";
        if (reply.sendLength) {
            qsizetype length = reply.body.size();
            // With parts, the length is the sum of their sizes and `body` is ignored: parts "ab"
            // and "cde" give 5.
            if (streamed) {
                length = 0;
                for (const Part& part : reply.parts)
                    length += part.bytes.size();
            }
            head += "Content-Length: " + QByteArray::number(length) + "\r\n";
        } else {
            head += "Connection: close\r\n";
        }
        head += "\r\n";
        socket->write(head + (streamed ? QByteArray() : reply.body));
        if (!streamed) {
            // Without a length, closing the connection is what ends the body for the client.
            if (!reply.sendLength)
                socket->disconnectFromHost();
            return;
        }
        // The reply moves into a shared pointer so that every pending timer can reach the parts.
        sendParts(QPointer<QTcpSocket>(socket), std::make_shared<Reply>(std::move(reply)), 0);
    }

    static void sendParts(QPointer<QTcpSocket> socket, std::shared_ptr<Reply> reply, size_t index)
    {
        // The QPointer becomes null once the socket has been deleted, which ends the chain.
        if (!socket)
            return;
        if (index == reply->parts.size()) {
            // With a length set, the connection is left open after the last part.
            if (!reply->sendLength && !reply->stallAfterParts)
                socket->disconnectFromHost();
            return;
        }
        // The socket is the timer's context, so a timer is dropped if the socket goes away first.
        QTimer::singleShot(reply->parts[index].delay, socket, [socket, reply, index] {
            if (!socket)
                return;
            socket->write(reply->parts[index].bytes);
            sendParts(socket, reply, index + 1);
        });
    }

    QTcpServer m_server;
    Handler m_handler;
    std::vector<Request> m_requests;
};

} // namespace testsupport
