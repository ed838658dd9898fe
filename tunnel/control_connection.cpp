/*
 * Exchanges framed JSON messages over one local socket. readFrames feeds incoming bytes to a
 * FrameReader and hands each complete message to the handler, while reply, replyError and send
 * encode outgoing messages. A malformed frame aborts the socket, and a disconnect re-emits as
 * closed.
 */
#include "control_connection.h"

#include <QCoro/QCoroLocalSocket>
#include <QPointer>

#include "json_text.h"
#include "log_categories.h"

namespace norv::tunnel {

ControlConnection::ControlConnection(QLocalSocket* socket, RequestHandler handler, QObject* parent)
    : QObject(parent), m_socket(socket), m_handler(std::move(handler))
{
    // The connection takes ownership of the socket, which is deleted along with it.
    m_socket->setParent(this);
    connect(m_socket, &QLocalSocket::readyRead, this, &ControlConnection::readFrames);
    connect(m_socket, &QLocalSocket::disconnected, this, &ControlConnection::closed);
}

void ControlConnection::reply(qint64 id, const nlohmann::ordered_json& result)
{
    send({{"id", id}, {"result", result}});
}

void ControlConnection::replyError(qint64 id, const QString& message)
{
    send({{"id", id}, {"error", toStd(message)}});
}

void ControlConnection::send(const nlohmann::ordered_json& message)
{
    // Anything sent while the socket is not connected is silently dropped.
    if (m_socket->state() == QLocalSocket::ConnectedState)
        m_socket->write(encodeFrame(message));
}

QCoro::Task<void> ControlConnection::flush(std::chrono::milliseconds limit)
{
    // The QPointer notices if the socket is deleted while the coroutine is suspended. The loop
    // also stops on disconnect, when nothing is left to write, or when the deadline passes.
    QPointer<QLocalSocket> socket = m_socket;
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (socket && socket->state() == QLocalSocket::ConnectedState && socket->bytesToWrite() > 0
           && std::chrono::steady_clock::now() < deadline)
        co_await qCoro(socket.data()).waitForBytesWritten(limit);
}

void ControlConnection::readFrames()
{
    // The handler may delete this connection, so self is checked before each further frame. The
    // loop ends when the reader holds no complete message.
    QPointer<ControlConnection> self(this);
    m_reader.append(m_socket->readAll());
    while (self) {
        std::optional<nlohmann::ordered_json> message;
        try {
            message = m_reader.next();
        } catch (const FrameError& error) {
            qCWarning(lcConnection) << "dropping a connection:" << error.what();
            m_socket->abort();
            return;
        }
        if (!message)
            return;
        m_handler(this, *message);
    }
}

} // namespace norv::tunnel
