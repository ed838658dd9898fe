#include "metrics_request.h"

#include <memory>

#include <QNetworkProxy>
#include <QPointer>
#include <QTcpSocket>

#include "signal_wait.h"

namespace corelink {

namespace {

// The body of a complete answer with status 200.
std::optional<QByteArray> okBody(const QByteArray& answer)
{
    const qsizetype headEnd = answer.indexOf("\r\n\r\n");
    if (headEnd < 0)
        return std::nullopt;
    const QList<QByteArray> status = answer.left(answer.indexOf("\r\n")).split(' ');
    if (status.size() < 2 || !status[0].startsWith("HTTP/1.") || status[1] != "200")
        return std::nullopt;
    return answer.mid(headEnd + 4);
}

// Whether an answer that states its length has all of its body.
bool complete(const QByteArray& answer)
{
    const qsizetype headEnd = answer.indexOf("\r\n\r\n");
    if (headEnd < 0)
        return false;
    for (const QByteArray& line : answer.left(headEnd).split('\n')) {
        const qsizetype colon = line.indexOf(':');
        if (colon > 0 && line.left(colon).trimmed().compare("content-length", Qt::CaseInsensitive) == 0) {
            bool ok = false;
            const qsizetype length = line.mid(colon + 1).trimmed().toLongLong(&ok);
            return ok && answer.size() - (headEnd + 4) >= length;
        }
    }
    return false;
}

} // namespace

QCoro::Task<std::optional<QByteArray>> getLoopback(QObject* owner, QUrl url, std::chrono::milliseconds limit)
{
    const QPointer<QObject> alive(owner);
    QPointer<QTcpSocket> socket(new QTcpSocket(owner));
    // Loopback: a proxy from the environment must not see it.
    socket->setProxy(QNetworkProxy::NoProxy);
    auto answer = std::make_shared<QByteArray>();
    QObject::connect(socket, &QTcpSocket::readyRead, socket, [reader = socket.data(), answer] {
        answer->append(reader->readAll());
        // Closing here ends the wait now: the server's own close would be
        // one more wake for nothing.
        if (complete(*answer))
            reader->abort();
    });
    socket->connectToHost(url.host(), static_cast<quint16>(url.port(80)));
    // HTTP/1.0: never a chunked body, and the server closes the connection
    // after it, so a stated length is only a shortcut.
    socket->write("GET " + url.path(QUrl::FullyEncoded).toLatin1()
                  + " HTTP/1.0\r\nHost: " + url.authority(QUrl::FullyEncoded).toLatin1() + "\r\n\r\n");
    // A closing server reports an error (remote host closed) as well as the end.
    const int fired = co_await firstSignal(socket.data(), limit, &QTcpSocket::disconnected, &QTcpSocket::errorOccurred);
    // An owner going away takes the socket with it, closing it on the way.
    if (!alive || !socket)
        co_return std::nullopt;
    const bool ended = fired == 0 || (fired == 1 && socket->error() == QAbstractSocket::RemoteHostClosedError);
    if (fired < 0)
        socket->abort();
    else if (socket->isOpen())
        answer->append(socket->readAll());
    socket->deleteLater();
    if (!ended)
        co_return std::nullopt;
    co_return okBody(*answer);
}

} // namespace corelink
