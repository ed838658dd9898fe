/*
 * Runs single-instance handover and a line-based request channel over a per-user local socket.
 * forwardToRunningInstance either writes this launch's link and token to an instance already
 * listening, or takes the lock file and calls serve. serve accepts same-user peers and hands their
 * data to readLaunch. readLaunch tells a request from a launch by a leading '{': launches become
 * activationRequested and linkReceived, while requests go to takeRequest, which answers through
 * the handler or queues them until setRequestHandler supplies one. Links that arrive with no
 * listener wait in m_pending until connectNotify schedules their delivery.
 */
#include "app_links.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QLocalSocket>
#include <QMetaMethod>
#include <QPointer>
#include <QStandardPaths>
#include <QThread>

#include <QCoro/QCoroLocalSocket>

#include <stdexcept>
#include <utility>

#include <unistd.h>

#include "dispatcher.h"
#include "instance_lock.h"
#include "log_categories.h"
#include "peer_credentials.h"

namespace toolkit {
namespace {
// Bounds each connect attempt and each flush of a launch line, both here and in request.
constexpr int kConnectWaitMs = 500;
// Pause between a refused connection and the next try while another process holds the lock.
constexpr auto kLockRetry = std::chrono::milliseconds(100);
constexpr qsizetype kMaxLinkBytes = 64 * 1024;
// Links kept while the application is still starting; more are dropped.
constexpr qsizetype kMaxPendingLinks = 16;
// Requests carry key text, answers list thousands of servers; anything near
// these is a broken peer.
constexpr qsizetype kMaxRequestBytes = 16 * 1024 * 1024;
constexpr qsizetype kMaxAnswerBytes = 64 * 1024 * 1024;

// Decided on the first byte alone, so readLaunch can choose its size limit from a one-byte peek
// before a whole line has arrived.
bool isRequest(const QByteArray& line)
{
    return line.startsWith('{');
}

// A launch is one line: the link (encoded, so without blanks) or nothing,
// then the activation token as a field of its own.
constexpr QByteArrayView kTokenField = "activation-token=";

// Tokens are opaque but printable; anything else would break the line.
bool isPrintableToken(const QByteArray& token)
{
    // Accepts only bytes 0x21 to 0x7e, so a token can never contain the space that separates
    // fields or the newline that ends the line. An empty token passes.
    return std::all_of(token.begin(), token.end(), [](char c) { return c > ' ' && c < 0x7f; });
}

} // namespace

AppLinks::AppLinks(const QStringList& arguments, QString socketPath, QObject* parent)
    : QObject(parent), m_socketPath(socketPath.isEmpty() ? defaultSocketPath() : std::move(socketPath))
{
    // mid(1) skips the program name. The dash test drops options even when they happen to parse as
    // a URL with a scheme, and only the first match is kept.
    for (const QString& argument : arguments.mid(1)) {
        const QUrl url(argument, QUrl::StrictMode);
        if (url.isValid() && !url.scheme().isEmpty() && !argument.startsWith(QLatin1Char('-'))) {
            m_initial = url;
            break;
        }
    }
}

AppLinks::~AppLinks() = default;

QByteArray AppLinks::launchActivationToken()
{
    // XDG_ACTIVATION_TOKEN wins; DESKTOP_STARTUP_ID is read only when it is unset or empty.
    QByteArray token = qgetenv("XDG_ACTIVATION_TOKEN");
    if (token.isEmpty())
        token = qgetenv("DESKTOP_STARTUP_ID");
    // A token with blanks or control bytes is dropped rather than sent.
    return isPrintableToken(token) ? token : QByteArray();
}

QString AppLinks::defaultSocketPath()
{
    // Falls back to a temp directory named with the user id, so users sharing the temp directory
    // get separate sockets.
    QString base = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    if (base.isEmpty())
        base = QDir::tempPath() + QStringLiteral("/norv-vpn-") + QString::number(getuid());
    return base + QStringLiteral("/norv-vpn/app-links.sock");
}

QString AppLinks::lockPath(const QString& socketPath)
{
    return socketPath + QStringLiteral(".lock");
}

void AppLinks::prepareDirectory(const QString& socketPath)
{
    const QString dir = QFileInfo(socketPath).absolutePath();
    QDir().mkpath(dir);
    // Only the last directory gets owner-only permissions; parents created by mkpath keep their
    // default mode.
    QFile::setPermissions(dir, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
}

bool AppLinks::forwardToRunningInstance(std::chrono::milliseconds lockWait)
{
    prepareDirectory(m_socketPath);
    // Created before the loop but locked only inside it; it moves to m_lock only when this process
    // goes on to serve.
    auto lock = std::make_unique<norv::tunnel::InstanceLock>(lockPath(m_socketPath));
    const QDeadlineTimer deadline(lockWait);
    for (;;) {
        // A connection is tried first on each pass, so a running instance takes the launch even
        // while another process holds the lock.
        QLocalSocket socket;
        socket.connectToServer(m_socketPath);
        if (socket.waitForConnected(kConnectWaitMs)) {
            QByteArray launch = m_initial ? m_initial->toEncoded() : QByteArray();
            if (!m_activationToken.isEmpty() && isPrintableToken(m_activationToken))
                launch += ' ' + kTokenField.toByteArray() + m_activationToken;
            socket.write(launch.trimmed() + '\n');
            // Waits so the line leaves before the socket is destroyed on return.
            socket.waitForBytesWritten(kConnectWaitMs);
            socket.disconnectFromServer();
            return true;
        }
        // Taking the lock means no other process holds it, so this one becomes the server.
        if (lock->tryLock())
            break;
        // Held by an instance that is still starting, or by a tool working on
        // the settings: wait for it to answer or to finish.
        if (deadline.hasExpired()) {
            qCritical("app links: another process holds %s and does not answer", qPrintable(lockPath(m_socketPath)));
            // Returns true so the caller exits rather than serving next to a process that may
            // still start serving.
            return true;
        }
        // Each pass costs up to 500 ms of connect wait plus 100 ms, so the deadline is only
        // checked between whole passes.
        QThread::msleep(static_cast<unsigned long>(kLockRetry.count()));
    }
    // Kept for the object's lifetime, so the lock stays held while the socket is served.
    m_lock = std::move(lock);
    serve();
    return false;
}

void AppLinks::serve()
{
    // Nobody answered and we hold the lock, so a socket file left there is stale.
    QLocalServer::removeServer(m_socketPath);
    m_server.setSocketOptions(QLocalServer::UserAccessOption);
    if (!m_server.listen(m_socketPath)) {
        qWarning("app links: cannot listen: %s", qPrintable(m_server.errorString()));
        return;
    }
    connect(&m_server, &QLocalServer::newConnection, this, [this]() {
        // Drains every queued connection, since one signal may stand for several.
        while (QLocalSocket* socket = m_server.nextPendingConnection()) {
            // Each accepted socket deletes itself on disconnect. Its destroyed signal also removes
            // it from m_pendingRequests.
            connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
            if (!norv::tunnel::isSameUserPeer(socket->socketDescriptor())) {
                qWarning("app links: refused a peer of another user");
                socket->abort();
                continue;
            }
            // Fires for every chunk; readLaunch returns early until a whole line is buffered.
            connect(socket, &QLocalSocket::readyRead, this, [this, socket]() { readLaunch(socket); });
        }
    });
}

void AppLinks::readLaunch(QLocalSocket* socket)
{
    // A peer starting with '{' may buffer up to 16 MiB, a launch only 64 KiB.
    const qsizetype limit = isRequest(socket->peek(1)) ? kMaxRequestBytes : kMaxLinkBytes;
    if (!socket->canReadLine()) {
        // An unfinished line over its limit aborts the peer instead of buffering without end.
        if (socket->bytesAvailable() > limit)
            socket->abort();
        return;
    }
    const QByteArray line = socket->readLine(limit).trimmed();
    if (isRequest(line)) {
        // Further data on this socket is no longer read as launches; the socket stays with the
        // request until its answer is written.
        disconnect(socket, &QLocalSocket::readyRead, this, nullptr);
        takeRequest(socket, line);
        return;
    }
    // A launch gets no answer, so the peer is dropped once its line is read.
    socket->disconnectFromServer();
    QByteArray linkText;
    QByteArray token;
    // The token field may stand anywhere. Of the other fields only the first is the link, and the
    // rest are ignored.
    for (const QByteArray& field : line.split(' ')) {
        if (field.startsWith(kTokenField))
            token = field.mid(kTokenField.size());
        else if (linkText.isEmpty())
            linkText = field;
    }
    const QUrl link = QUrl::fromEncoded(linkText, QUrl::StrictMode);
    // Emitted for every launch, even with an empty token, and before linkReceived.
    Q_EMIT activationRequested(token);
    if (linkText.isEmpty() || !link.isValid() || link.scheme().isEmpty()) {
        qCDebug(lcLinks, "a later launch asked for the window");
        return;
    }
    // Only the scheme: the rest of a link may carry a key.
    qCDebug(lcLinks, "a later launch handed over a %s link", qPrintable(link.scheme()));
    // With no listener the link is queued; beyond 16 queued links, new ones are dropped.
    if (isSignalConnected(QMetaMethod::fromSignal(&AppLinks::linkReceived)))
        Q_EMIT linkReceived(link);
    else if (m_pending.size() < kMaxPendingLinks)
        m_pending.append(link); // the desktop may open a link while this instance is still starting
}

void AppLinks::takeRequest(QLocalSocket* socket, QByteArray request)
{
    // With a handler, each request is answered on its own detached task, so a slow answer does not
    // hold up others.
    if (m_requestHandler) {
        toolkit::detach(answer(socket, std::move(request)));
        return;
    }
    // At most 16 requests wait for a handler; any further one is aborted.
    if (m_pendingRequests.size() >= kMaxPendingLinks) {
        socket->abort();
        return;
    }
    // The application root is not up yet: the tool waits for it.
    m_pendingRequests.append({socket, std::move(request)});
    // Removes the entry when the socket is deleted after the tool hangs up, so a dead socket is
    // never answered later.
    connect(socket, &QObject::destroyed, this, [this, socket]() {
        m_pendingRequests.removeIf([socket](const auto& pending) { return pending.first == socket; });
    });
}

QCoro::Task<void> AppLinks::answer(QLocalSocket* socket, QByteArray request)
{
    // The socket may be deleted while the handler runs; the guard notices.
    QPointer<QLocalSocket> peer(socket);
    // A copy, so a later setRequestHandler cannot replace the function this await is running.
    const RequestHandler handler = m_requestHandler;
    const QByteArray reply = co_await handler(std::move(request));
    if (!peer)
        co_return; // the tool gave up
    // The answer plus a newline make up the single line that request reads.
    peer->write(reply);
    peer->write("\n");
    peer->disconnectFromServer();
}

void AppLinks::setRequestHandler(RequestHandler handler)
{
    m_requestHandler = std::move(handler);
    // Clearing the handler leaves queued requests waiting and makes later ones queue again.
    if (!m_requestHandler)
        return;
    // Takes the queue in one step, so requests that arrive while these start are answered directly
    // by the new handler.
    const auto pending = std::exchange(m_pendingRequests, {});
    for (const auto& [socket, request] : pending) {
        // The destroyed hook is no longer needed, because answer watches the socket through its
        // own guard.
        disconnect(socket, &QObject::destroyed, this, nullptr);
        toolkit::detach(answer(socket, request));
    }
}

QCoro::Task<std::optional<QByteArray>> AppLinks::request(QString socketPath, QByteArray request,
                                                         std::chrono::milliseconds limit)
{
    // The receiving side would cut off a line this long, so it is refused before connecting.
    if (request.size() >= kMaxRequestBytes)
        throw std::runtime_error("the request is too long");
    QLocalSocket socket;
    // A missing or stale socket fails at once.
    socket.connectToServer(socketPath);
    // connectToServer may fail or succeed at once; otherwise the connection is awaited for up to
    // 500 ms.
    if (socket.state() == QLocalSocket::UnconnectedState)
        co_return std::nullopt;
    if (socket.state() != QLocalSocket::ConnectedState) {
        const bool connected = co_await qCoro(socket).waitForConnected(std::chrono::milliseconds(kConnectWaitMs));
        if (!connected)
            co_return std::nullopt;
    }
    socket.write(request);
    socket.write("\n");
    const QDeadlineTimer deadline(limit);
    QByteArray answer;
    for (;;) {
        // Reading before the state check below keeps an answer that arrives together with the
        // close.
        answer += socket.readAll();
        // Only the first line is returned, without its newline.
        if (const qsizetype end = answer.indexOf('\n'); end >= 0)
            co_return answer.left(end);
        if (answer.size() > kMaxAnswerBytes)
            throw std::runtime_error("the running instance sent an answer too long to read");
        // A closed connection with no whole line means the instance quit without answering.
        if (socket.state() != QLocalSocket::ConnectedState)
            co_return std::nullopt;
        if (deadline.hasExpired())
            throw std::runtime_error("the running instance did not answer in time");
        // Waits at most the time left; an expired deadline is caught on the next pass.
        co_await qCoro(socket).waitForReadyRead(std::chrono::milliseconds(deadline.remainingTime()));
    }
}

void AppLinks::connectNotify(const QMetaMethod& signal)
{
    // Queued: the connection is not in place until connect() returns.
    if (signal == QMetaMethod::fromSignal(&AppLinks::linkReceived) && !m_pending.isEmpty())
        QMetaObject::invokeMethod(this, &AppLinks::deliverPending, Qt::QueuedConnection);
}

void AppLinks::deliverPending()
{
    // Emptied before emitting, so a second queued call, made by another connection, finds nothing
    // and each link goes out once.
    const QList<QUrl> links = std::exchange(m_pending, {});
    for (const QUrl& link : links)
        Q_EMIT linkReceived(link);
}

} // namespace toolkit
