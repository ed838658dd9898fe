#pragma once

#include <chrono>
#include <functional>
#include <memory>
#include <optional>

#include <QCoro/QCoroTask>
#include <QLocalServer>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QUrl>

class QLocalSocket;

namespace norv::tunnel {
class InstanceLock;
}

namespace toolkit {

// The source of links that open the application. The first instance holds a
// lock file and owns a local socket; a later launch hands its link (or just a
// wake-up) to it and exits. The socket is the owner's only, and peers of
// another user are turned away.
//
// Tools send requests on the same socket: a line that starts with '{' where a
// launch sends its link. The first instance answers each with one line.
class AppLinks : public QObject {
    Q_OBJECT
public:
    // Answers one request; requests are handled side by side.
    using RequestHandler = std::function<QCoro::Task<QByteArray>(QByteArray request)>;

    // How long a launch waits for another process that holds the lock but does
    // not answer yet (an instance still starting, a tool at work).
    static constexpr std::chrono::seconds kLockWait{120};

    // `socketPath` defaults to a per-user path in the runtime directory.
    explicit AppLinks(const QStringList& arguments, QString socketPath = {}, QObject* parent = nullptr);
    ~AppLinks() override;

    // The link the process was started with: the first argument that parses
    // as a URL with a scheme.
    std::optional<QUrl> initialLink() const { return m_initial; }

    // What the desktop gave this launch to let its window take the focus
    // (XDG_ACTIVATION_TOKEN on Wayland, DESKTOP_STARTUP_ID on X11). Read it
    // before the QGuiApplication exists: Qt takes the X11 one away.
    static QByteArray launchActivationToken();
    // Handed to the running instance with the link, so that it may raise
    // its window in this launch's name.
    void setActivationToken(QByteArray token) { m_activationToken = std::move(token); }

    // True when another instance took the forwarded launch; this process
    // should then exit. Otherwise this instance takes the lock and starts
    // serving later launches. While another process holds the lock without
    // answering, it waits (up to `lockWait`); when that runs out it gives up
    // and returns true as well.
    bool forwardToRunningInstance(std::chrono::milliseconds lockWait = kLockWait);

    // Requests before this call wait for it; an empty handler stops taking them.
    void setRequestHandler(RequestHandler handler);

    static QString defaultSocketPath();
    // The lock file that goes with a socket, and the making of their private
    // directory.
    static QString lockPath(const QString& socketPath);
    static void prepareDirectory(const QString& socketPath);

    // Sends one request to the instance serving `socketPath` and returns its
    // answer. None when no instance listens, or when it closed the connection
    // without answering (it is quitting). Throws std::runtime_error when no
    // answer came within `limit`.
    static QCoro::Task<std::optional<QByteArray>> request(QString socketPath, QByteArray request,
                                                          std::chrono::milliseconds limit);

Q_SIGNALS:
    // Links that arrive before anyone listens are kept (a few) and delivered
    // to the first listener.
    void linkReceived(const QUrl& link);
    // Any later launch, before its link if it has one: bring the window
    // forward, with the launch's activation token when it had one.
    void activationRequested(const QByteArray& activationToken);

protected:
    void connectNotify(const QMetaMethod& signal) override;

private:
    void serve();
    void readLaunch(QLocalSocket* socket);
    void takeRequest(QLocalSocket* socket, QByteArray request);
    QCoro::Task<void> answer(QLocalSocket* socket, QByteArray request);
    void deliverPending();

    QString m_socketPath;
    std::optional<QUrl> m_initial;
    QByteArray m_activationToken;
    std::unique_ptr<norv::tunnel::InstanceLock> m_lock;
    QLocalServer m_server;
    QList<QUrl> m_pending;
    RequestHandler m_requestHandler;
    QList<std::pair<QLocalSocket*, QByteArray>> m_pendingRequests;
};

} // namespace toolkit
