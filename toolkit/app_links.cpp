#include "app_links.h"

#include <QDir>
#include <QLocalSocket>
#include <QLoggingCategory>
#include <QMetaMethod>
#include <QStandardPaths>

#include <utility>

#include <unistd.h>

namespace toolkit {
namespace {
Q_LOGGING_CATEGORY(lcLinks, "norv.toolkit.links")
constexpr int kConnectWaitMs = 500;
constexpr qsizetype kMaxLinkBytes = 64 * 1024;
// Links kept while the application is still starting; more are dropped.
constexpr qsizetype kMaxPendingLinks = 16;
} // namespace

AppLinks::AppLinks(const QStringList& arguments, QString socketPath, QObject* parent)
    : QObject(parent), m_socketPath(socketPath.isEmpty() ? defaultSocketPath() : std::move(socketPath))
{
    for (const QString& argument : arguments.mid(1)) {
        const QUrl url(argument, QUrl::StrictMode);
        if (url.isValid() && !url.scheme().isEmpty() && !argument.startsWith(QLatin1Char('-'))) {
            m_initial = url;
            break;
        }
    }
}

QString AppLinks::defaultSocketPath()
{
    QString base = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    if (base.isEmpty())
        base = QDir::tempPath() + QStringLiteral("/norv-vpn-") + QString::number(getuid());
    return base + QStringLiteral("/norv-vpn/app-links.sock");
}

bool AppLinks::forwardToRunningInstance()
{
    QLocalSocket socket;
    socket.connectToServer(m_socketPath);
    if (socket.waitForConnected(kConnectWaitMs)) {
        socket.write(m_initial ? m_initial->toEncoded() : QByteArray());
        socket.write("\n");
        socket.waitForBytesWritten(kConnectWaitMs);
        socket.disconnectFromServer();
        return true;
    }
    serve();
    return false;
}

void AppLinks::serve()
{
    const QString dir = QFileInfo(m_socketPath).absolutePath();
    QDir().mkpath(dir);
    QFile::setPermissions(dir, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    // Nobody answered, so a socket file left there is stale.
    QLocalServer::removeServer(m_socketPath);
    m_server.setSocketOptions(QLocalServer::UserAccessOption);
    if (!m_server.listen(m_socketPath)) {
        qWarning("app links: cannot listen: %s", qPrintable(m_server.errorString()));
        return;
    }
    connect(&m_server, &QLocalServer::newConnection, this, [this]() {
        while (QLocalSocket* socket = m_server.nextPendingConnection()) {
            connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
            connect(socket, &QLocalSocket::readyRead, this, [this, socket]() { readLaunch(socket); });
        }
    });
}

void AppLinks::readLaunch(QLocalSocket* socket)
{
    if (!socket->canReadLine()) {
        if (socket->bytesAvailable() > kMaxLinkBytes)
            socket->abort();
        return;
    }
    const QByteArray line = socket->readLine(kMaxLinkBytes).trimmed();
    socket->disconnectFromServer();
    const QUrl link = QUrl::fromEncoded(line, QUrl::StrictMode);
    Q_EMIT activationRequested();
    if (line.isEmpty() || !link.isValid() || link.scheme().isEmpty()) {
        qCDebug(lcLinks, "a later launch asked for the window");
        return;
    }
    // Only the scheme: the rest of a link may carry a key.
    qCDebug(lcLinks, "a later launch handed over a %s link", qPrintable(link.scheme()));
    if (isSignalConnected(QMetaMethod::fromSignal(&AppLinks::linkReceived)))
        Q_EMIT linkReceived(link);
    else if (m_pending.size() < kMaxPendingLinks)
        m_pending.append(link); // the desktop may open a link while this instance is still starting
}

void AppLinks::connectNotify(const QMetaMethod& signal)
{
    // Queued: the connection is not in place until connect() returns.
    if (signal == QMetaMethod::fromSignal(&AppLinks::linkReceived) && !m_pending.isEmpty())
        QMetaObject::invokeMethod(this, &AppLinks::deliverPending, Qt::QueuedConnection);
}

void AppLinks::deliverPending()
{
    const QList<QUrl> links = std::exchange(m_pending, {});
    for (const QUrl& link : links)
        Q_EMIT linkReceived(link);
}

} // namespace toolkit
