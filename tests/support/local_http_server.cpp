/*
 * Runs a loopback server on a free port that answers each complete request head with the fixed
 * status and an empty body. It keeps the connection open, counts requests and remembers the last
 * request line.
 */
#include "local_http_server.h"

#include <memory>

#include <QTcpSocket>

namespace testsupport {

LocalHttpServer::LocalHttpServer(int status, QObject* parent) : QObject(parent), m_status(status)
{
    m_server.listen(QHostAddress::LocalHost, 0);
    connect(&m_server, &QTcpServer::newConnection, this, [this] {
        while (QTcpSocket* socket = m_server.nextPendingConnection()) {
            connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
            auto buffer = std::make_shared<QByteArray>();
            connect(socket, &QTcpSocket::readyRead, socket, [this, socket, buffer] {
                buffer->append(socket->readAll());
                // Serve every complete head; the connection stays open for more.
                for (qsizetype end = buffer->indexOf("\r\n\r\n"); end >= 0; end = buffer->indexOf("\r\n\r\n")) {
                    m_lastRequestLine = buffer->left(buffer->indexOf("\r\n"));
                    // Dropping the head and its four-byte terminator lets the loop move on to any
                    // further head already in the buffer.
                    buffer->remove(0, end + 4);
                    ++m_requests;
                    socket->write("HTTP/1.1 " + QByteArray::number(m_status) + " Answer\r\nContent-Length: 0\r\n\r\n");
                }
            });
        }
    });
}

} // namespace testsupport
