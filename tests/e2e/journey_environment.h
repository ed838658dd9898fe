#pragma once

#include <memory>
#include <vector>

#include <QByteArray>
#include <QDateTime>
#include <QHash>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>
#include <QTcpServer>

#include "app_driver.h"
#include "local_http_server.h"
#include "scripted_http_server.h"
#include "tunnel_test_environment.h"

namespace testsupport {

// One server of a test subscription: a name and a loopback address with a
// listener on it, so that direct latency probes get an answer.
struct TestServer {
    QString name;
    QString address; // 127.0.0.N: the fake core tells servers apart by address
    quint16 port = 0;
    // Servers that share an address and port differ by their user.
    QString userId = QStringLiteral("0f6e54b2-6c1b-4b52-9a3d-1f2e3d4c5b6a");
    QString link() const;
};

// Everything a journey runs in: private XDG directories, norv-tunnel pointed
// at the fake core, a loopback subscription server, a check URL answering 204
// and the account and update hosts on a loopback server that knows nothing.
// The app is started as a user would; whatever tunnel is left running is
// stopped when the environment goes, and its directories are removed.
class JourneyEnvironment {
public:
    JourneyEnvironment();
    ~JourneyEnvironment();

    TunnelTestEnvironment tunnel;
    ScriptedHttpServer subscriptions;

    // Starts (or starts again) the app over the same directories, with
    // `extra` variables on top of the environment below.
    std::unique_ptr<AppDriver> startApp(const QProcessEnvironment& extra = {});
    // What the app runs in: the private directories and loopback hosts.
    QProcessEnvironment appEnvironment() const;
    // Launches the app once more with these arguments, as a desktop entry
    // would, and answers its exit code once it has handed them over.
    int launchAgain(const QStringList& arguments);

    // An X display (":N") for the app; empty: offscreen.
    QString display;

    // A server listening on 127.0.0.<host> at a free port.
    TestServer addServer(const QString& name, int host);
    // The subscription body the server gives for these servers: the links, Base64-encoded.
    static QByteArray body(const std::vector<TestServer>& servers);
    // Serves `servers` at /sub/<token> with a title and quota headers.
    void serveSubscription(const QString& title, const std::vector<TestServer>& servers);
    QString subscriptionUrl() const;
    // Beside the subscription: `reply` at `path` on the same server, and its URL.
    QString serveAt(const QString& path, const ScriptedHttpServer::Reply& reply);

    // Servers at these addresses stop answering through the core.
    void setDeadAddresses(const QStringList& addresses);
    // The store file of the app.
    QString storeFile() const;
    // Marks every stored subscription as last refreshed at `at` (the app must not be running).
    void setSubscriptionsRefreshedAt(const QDateTime& at);

    // Added to the app's environment on its next start.
    QProcessEnvironment extraEnvironment;

private:
    LocalHttpServer m_check{204};
    LocalHttpServer m_elsewhere{404};
    std::vector<std::unique_ptr<QTcpServer>> m_listeners;
    std::shared_ptr<QHash<QByteArray, ScriptedHttpServer::Reply>> m_otherReplies
        = std::make_shared<QHash<QByteArray, ScriptedHttpServer::Reply>>();
};

} // namespace testsupport
