#pragma once

#include <optional>

#include <QLocalServer>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QUrl>

namespace toolkit {

// The source of links that open the application. The first instance owns a
// local socket; a later launch hands its link (or just a wake-up) to it and
// exits.
class AppLinks : public QObject {
    Q_OBJECT
public:
    // `socketPath` defaults to a per-user path in the runtime directory.
    explicit AppLinks(const QStringList& arguments, QString socketPath = {}, QObject* parent = nullptr);

    // The link the process was started with: the first argument that parses
    // as a URL with a scheme.
    std::optional<QUrl> initialLink() const { return m_initial; }

    // True when another instance took the forwarded launch; this process
    // should then exit. Otherwise this instance starts serving later launches.
    bool forwardToRunningInstance();

    static QString defaultSocketPath();

Q_SIGNALS:
    // Links that arrive before anyone listens are kept (a few) and delivered
    // to the first listener.
    void linkReceived(const QUrl& link);
    // Any later launch, before its link if it has one: bring the window
    // forward.
    void activationRequested();

protected:
    void connectNotify(const QMetaMethod& signal) override;

private:
    void serve();
    void readLaunch(class QLocalSocket* socket);
    void deliverPending();

    QString m_socketPath;
    std::optional<QUrl> m_initial;
    QLocalServer m_server;
    QList<QUrl> m_pending;
};

} // namespace toolkit
