/*
 * Builds the sandbox each journey runs in. The constructor makes private directories under the
 * tunnel root. appEnvironment points the app's data, cache and home there and sends its service
 * hosts to loopback servers; startApp and launchAgain run the app with that environment. addServer
 * opens loopback listeners that live as long as the environment. serveSubscription and serveAt
 * share one reply table, so paths added after the handler is installed are still served.
 * setDeadAddresses and setSubscriptionsRefreshedAt edit files the app side reads; the store edit
 * needs the app stopped.
 */
#include "journey_environment.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include "features/subscriptions/subscription_repository.h"
#include "storage/kv_store.h"
#include "test_support.h"
#include "vpn_stack.h"

using namespace Qt::StringLiterals;

namespace testsupport {
namespace {

// The only path that gets the subscription body; any other path not added through serveAt answers
// 404.
const QString kSubscriptionPath = u"/sub/Zq8pT2vN"_s;

} // namespace

QString TestServer::link() const
{
    // The name is percent-encoded into the fragment, so "Alpha Prime" goes out as "Alpha%20Prime".
    return u"vless://%1@%2:%3?type=tcp&security=none#%4"_s.arg(userId, address, QString::number(port),
                                                               QString::fromUtf8(QUrl::toPercentEncoding(name)));
}

JourneyEnvironment::JourneyEnvironment()
{
    for (const char* directory : {"data", "cache", "home", "automation"})
        QDir(tunnel.root()).mkpath(QString::fromLatin1(directory));
    // The automation and run directories are made owner-only (0700).
    QFile::setPermissions(tunnel.root() + u"/automation"_s, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    QDir(tunnel.root()).mkpath(u"run"_s);
    QFile::setPermissions(tunnel.root() + u"/run"_s, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
}

JourneyEnvironment::~JourneyEnvironment()
{
    // Stops whatever tunnel the app left running, so a test that ends connected does not leave it
    // for the next one.
    stopTunnelsLeftRunning(tunnel);
}

QProcessEnvironment JourneyEnvironment::appEnvironment() const
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    const QString root = tunnel.root();
    const QString loopback = u"http://127.0.0.1:%1"_s;
    env.insert(u"XDG_DATA_HOME"_s, root + u"/data"_s);
    env.insert(u"XDG_CACHE_HOME"_s, root + u"/cache"_s);
    env.insert(u"HOME"_s, root + u"/home"_s);
    env.insert(u"LANG"_s, u"en_US.UTF-8"_s);
    env.insert(u"LC_ALL"_s, u"en_US.UTF-8"_s);
    env.insert(u"LANGUAGE"_s, u"en"_s);
    // No desktop session: nothing of the user's may be reached.
    env.remove(u"DBUS_SESSION_BUS_ADDRESS"_s);
    env.remove(u"DISPLAY"_s);
    env.remove(u"WAYLAND_DISPLAY"_s);
    // Only with a display set does the app see DISPLAY, and then it is told to use xcb.
    if (!display.isEmpty()) {
        env.insert(u"DISPLAY"_s, display);
        env.insert(u"QT_QPA_PLATFORM"_s, u"xcb"_s);
    }
    env.insert(u"NORV_FAKE_CORE_DEAD_FILE"_s, root + u"/dead-servers"_s);
    env.insert(u"NORV_CONNECTIVITY_CHECK_URL"_s, loopback.arg(m_check.port()) + u"/generate_204"_s);
    const QString elsewhere = loopback.arg(m_elsewhere.port());
    // The account, console, update and site hosts all point at the server that answers 404.
    for (const QString& name :
         {u"NORV_ACCOUNT_API_BASE"_s, u"NORV_WEB_CONSOLE_BASE"_s, u"NORV_UPDATE_BASE"_s, u"NORV_WEB_SITE_BASE"_s})
        env.insert(name, elsewhere);
    env.insert(u"NORV_WEB_CONNECT_HOST"_s, u"connect.invalid"_s);
    env.insert(u"NORV_REMOTE_DNS"_s, u"127.0.0.1"_s);
    env.insert(u"NORV_DOMESTIC_DNS"_s, u"127.0.0.1"_s);
    // Inserted last, so these variables override everything above.
    env.insert(extraEnvironment);
    return env;
}

std::unique_ptr<AppDriver> JourneyEnvironment::startApp(const QProcessEnvironment& extra)
{
    QProcessEnvironment env = appEnvironment();
    env.insert(extra);
    // Each call starts a fresh app over the same root, so saved data carries over from one start
    // to the next.
    return std::make_unique<AppDriver>(env, tunnel.root() + u"/automation"_s);
}

int JourneyEnvironment::launchAgain(const QStringList& arguments)
{
    QProcess second;
    second.setProcessEnvironment(appEnvironment());
    second.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    second.start(AppDriver::executable(), arguments);
    // The event loop keeps running: the servers of this test answer meanwhile.
    if (!waitUntil([&] { return second.state() == QProcess::NotRunning; }, std::chrono::seconds(10))) {
        // On timeout the process is killed and reaped before throwing, so no app outlives the
        // test.
        second.kill();
        second.waitForFinished();
        throw std::runtime_error("a second launch of the app did not end");
    }
    // A crash yields -1 instead of an exit code that means nothing.
    return second.exitStatus() == QProcess::NormalExit ? second.exitCode() : -1;
}

TestServer JourneyEnvironment::addServer(const QString& name, int host)
{
    auto listener = std::make_unique<QTcpServer>();
    // Port 0 lets the system pick a free port; host 11 gives 127.0.0.11.
    const QString address = u"127.0.0.%1"_s.arg(host);
    if (!listener->listen(QHostAddress(address), 0))
        throw std::runtime_error("cannot listen on " + address.toStdString());
    // Accepted and dropped: a latency probe only needs the connection to open.
    QTcpServer* raw = listener.get();
    // With the listener as context, the connection ends when the listener is destroyed.
    QObject::connect(raw, &QTcpServer::newConnection, raw, [raw] {
        while (QTcpSocket* socket = raw->nextPendingConnection())
            socket->deleteLater();
    });
    TestServer server{name, address, raw->serverPort()};
    // The environment keeps the listener alive; the returned TestServer only holds its name,
    // address and port.
    m_listeners.push_back(std::move(listener));
    return server;
}

QByteArray JourneyEnvironment::body(const std::vector<TestServer>& servers)
{
    QStringList links;
    for (const TestServer& server : servers)
        links << server.link();
    // The links are joined by newlines and the whole text is then Base64-encoded.
    return links.join(u'\n').toUtf8().toBase64();
}

void JourneyEnvironment::serveSubscription(const QString& title, const std::vector<TestServer>& servers)
{
    const QByteArray content = body(servers);
    // The "base64:" prefix lets titles with non-ASCII characters travel in a header.
    const QByteArray encodedTitle = "base64:" + title.toUtf8().toBase64();
    subscriptions.setHandler(
        [content, encodedTitle, others = m_otherReplies](const ScriptedHttpServer::Request& request) {
            ScriptedHttpServer::Reply reply;
            if (const auto other = others->constFind(request.path()); other != others->cend())
                return *other;
            if (request.path() != kSubscriptionPath.toUtf8()) {
                reply.status = 404;
                return reply;
            }
            reply.body = content;
            // The quota is 1 GiB up, 2 GiB down and 100 GiB in total; expire is in Unix seconds.
            reply.headers = {{"Content-Type", "text/plain; charset=utf-8"},
                             {"profile-title", encodedTitle},
                             {"profile-update-interval", "24"},
                             {"subscription-userinfo", "upload=1073741824; download=2147483648; total=107374182400; "
                                                       "expire=4102444800"}};
            return reply;
        });
}

QString JourneyEnvironment::subscriptionUrl() const
{
    return subscriptions.base() + kSubscriptionPath;
}

QString JourneyEnvironment::serveAt(const QString& path, const ScriptedHttpServer::Reply& reply)
{
    // Registering the same path again replaces its earlier reply.
    m_otherReplies->insert(path.toUtf8(), reply);
    return subscriptions.base() + path;
}

void JourneyEnvironment::setDeadAddresses(const QStringList& addresses)
{
    QFile file(tunnel.root() + u"/dead-servers"_s);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        throw std::runtime_error("cannot write the dead-server list");
    // One address per line; truncating first means an empty list revives every server.
    file.write(addresses.join(u'\n').toUtf8());
}

QString JourneyEnvironment::storeFile() const
{
    return tunnel.root() + u"/data/norv-vpn/"_s + QString::fromLatin1(norv::KvStore::kFileName);
}

void JourneyEnvironment::setSubscriptionsRefreshedAt(const QDateTime& at)
{
    QFile file(storeFile());
    if (!file.open(QIODevice::ReadOnly))
        throw std::runtime_error("cannot read the store");
    QJsonObject store = QJsonDocument::fromJson(file.readAll()).object();
    file.close();
    const QString key = QString::fromLatin1(norv::SubscriptionRepository::kSubscriptionsKey);
    // The subscriptions key holds a JSON array stored as a string, so it is parsed a second time.
    QJsonArray subscriptions = QJsonDocument::fromJson(store.value(key).toString().toUtf8()).array();
    // On a non-const array, entry is a reference into it, so assigning to it writes back.
    for (auto entry : subscriptions) {
        QJsonObject subscription = entry.toObject();
        subscription[u"lastUpdatedAt"_s] = at.toUTC().toString(Qt::ISODateWithMs);
        entry = subscription;
    }
    // If the key is missing, the array is empty and the store is rewritten with an empty list.
    store[key] = QString::fromUtf8(QJsonDocument(subscriptions).toJson(QJsonDocument::Compact));
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        throw std::runtime_error("cannot write the store");
    file.write(QJsonDocument(store).toJson(QJsonDocument::Compact));
}

} // namespace testsupport
