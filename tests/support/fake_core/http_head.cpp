/*
 * Parses an HTTP request head once the blank line has arrived. readHttpHead gathers bytes across
 * readyRead signals into a shared buffer and retries the parse each time. Once a head comes back
 * it disconnects itself, so the handler can take over the socket's further bytes.
 */
#include "http_head.h"

#include <memory>
#include <stdexcept>

#include <QTcpSocket>

std::optional<HttpHead> HttpHead::parse(const QByteArray& buffer)
{
    const qsizetype end = buffer.indexOf("\r\n\r\n");
    if (end < 0) {
        // The 64 KiB cap applies only while no terminator has been seen.
        if (buffer.size() > 64 * 1024)
            throw std::runtime_error("request head too large");
        return std::nullopt;
    }
    // Splitting on '\n' and trimming strips each '\r' along with surrounding spaces.
    QList<QByteArray> lines = buffer.left(end).split('\n');
    for (QByteArray& line : lines)
        line = line.trimmed();
    const QList<QByteArray> requestLine = lines.takeFirst().split(' ');
    // The request line splits on single spaces, so "GET  / HTTP/1.1" with a double space gives
    // four parts and throws.
    if (requestLine.size() != 3)
        throw std::runtime_error("malformed request line");
    return HttpHead{requestLine[0], requestLine[1], requestLine[2], lines, buffer.mid(end + 4)};
}

void readHttpHead(QTcpSocket* socket, std::function<void(const HttpHead&)> handler)
{
    // Shared so every copy of the lambda sees the same buffer and can disconnect its own
    // connection.
    auto buffer = std::make_shared<QByteArray>();
    auto connection = std::make_shared<QMetaObject::Connection>();
    *connection = QObject::connect(socket, &QTcpSocket::readyRead, socket, [socket, buffer, connection, handler] {
        buffer->append(socket->readAll());
        std::optional<HttpHead> head;
        try {
            head = HttpHead::parse(*buffer);
        } catch (const std::exception&) {
            socket->abort();
            return;
        }
        if (!head)
            return;
        // The disconnect happens before the handler runs, so the handler's own reads or readyRead
        // connections see the remaining bytes.
        QObject::disconnect(*connection);
        handler(*head);
    });
}
