// The VPN-manager layer driving the real norv-tunnel and the fake core on the
// core's fixed loopback ports (so these tests run one at a time).
#include <csignal>

#include <sys/stat.h>
#include <unistd.h>

#include <QFile>
#include <QNetworkAccessManager>
#include <QNetworkProxy>
#include <QNetworkReply>
#include <QProcess>
#include <QThread>
#include <gtest/gtest.h>

#include <QCoro/QCoroNetworkReply>

#include "leftovers.h"
#include "qt_printers.h"
#include "runtime_paths.h"
#include "test_support.h"
#include "tunnel_error.h"
#include "tunnel_failure.h"
#include "tunnel_manager.h"
#include "tunnel_session.h"
#include "tunnel_test_environment.h"

using namespace corelink;
using namespace std::chrono_literals;
using testsupport::TunnelTestEnvironment;
using Json = nlohmann::ordered_json;

namespace {

// The provider identifier under which the tunnel's socket, core configuration and log paths are
// derived, and the value passed to the extension's --identifier.
const QString kIdentifier = QStringLiteral("com.norvvpn.app.preview.tunnel");

// The tun-in counters from the metrics listener, or none.
QCoro::Task<std::optional<std::pair<qint64, qint64>>> readCounters()
{
    // The proxy is turned off so loopback requests go straight to the listener. The one-second
    // transfer timeout keeps a dead listener from stalling the test.
    QNetworkAccessManager network;
    network.setProxy(QNetworkProxy::NoProxy);
    QNetworkRequest request(QUrl(QStringLiteral("http://127.0.0.1:10813/debug/vars")));
    request.setTransferTimeout(1000);
    std::unique_ptr<QNetworkReply> reply(network.get(request));
    co_await reply.get();
    // Parsing without exceptions lets an empty or broken body become a non-object, which then
    // gives nullopt together with any network error.
    const auto vars = Json::parse(reply->readAll().toStdString(), nullptr, false);
    if (reply->error() != QNetworkReply::NoError || !vars.is_object())
        co_return std::nullopt;
    // The reply nests the counters under stats.inbound.tun-in; the pair is (uplink, downlink).
    const auto& tun = vars["stats"]["inbound"]["tun-in"];
    co_return std::pair{tun["uplink"].get<qint64>(), tun["downlink"].get<qint64>()};
}

// True only if a TCP connection to the loopback port completes within one second.
bool portAnswers(int port)
{
    QTcpSocket socket;
    socket.setProxy(QNetworkProxy::NoProxy);
    socket.connectToHost(QStringLiteral("127.0.0.1"), static_cast<quint16>(port));
    return socket.waitForConnected(1000);
}

// session points at the watched manager's connection and is not owned here. seen collects the
// status of each change signal from that session only. receiver is the context object for those
// connections.
class TunnelSessionTest : public ::testing::Test {
protected:
    TunnelTestEnvironment environment;
    std::shared_ptr<TunnelManager> manager;
    TunnelSession* session = nullptr;
    std::vector<VpnStatus> seen;
    QObject receiver;

    // Every test starts with an enabled configuration already saved, and its session is watched.
    void SetUp() override { manager = savedManager(); }

    std::shared_ptr<TunnelManager> savedManager()
    {
        auto created = TunnelManager::create(TunnelPreferences::standard(), locator());
        // No provider configuration is saved; each test passes the core configuration when it
        // starts the tunnel.
        created->setProtocolConfiguration(TunnelProtocol{kIdentifier, QStringLiteral("Norv VPN"), std::nullopt});
        created->setLocalizedDescription(QStringLiteral("Norv VPN"));
        created->setEnabled(true);
        testsupport::runTask(created->saveToPreferences());
        watch(created->connection());
        return created;
    }

    static ExtensionLocator locator() { return ExtensionLocator({TunnelTestEnvironment::binaryDirectory()}); }

    // Clears seen and records statuses from the new session. The lambda checks watched == session,
    // so signals from a session dropped by reopen are ignored. Destroying receiver with the
    // fixture disconnects the lambda before its captured this dangles.
    void watch(TunnelSession* watched)
    {
        session = watched;
        seen.clear();
        // Sessions can outlive this fixture: the receiver ends the connection with it.
        QObject::connect(watched, &TunnelSession::statusChanged, &receiver, [this, watched] {
            if (watched == session)
                seen.push_back(watched->status());
        });
    }

    // Drops this manager and loads the saved one afresh, as a restarted app
    // does; false unless exactly one was saved.
    bool reopen()
    {
        // session is cleared first so late signals from the old connection are not recorded. After
        // the reset, DeferredDelete events are flushed so the old objects are really gone. The
        // loader returns a held manager as the same object, so without this the "restarted app"
        // would reuse it.
        session = nullptr;
        manager.reset();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        auto managers = testsupport::runTask(
            TunnelManager::loadAllFromPreferences(TunnelPreferences::standard(), locator()));
        if (managers.size() != 1)
            return false;
        manager = managers[0];
        watch(manager->connection());
        return true;
    }

    // The core configuration travels as a serialized JSON string under configJson, not as a nested
    // object.
    static Json options(const Json& configuration) { return {{"configJson", configuration.dump()}}; }

    static Json configuration(int servers = 1)
    {
        QStringList addresses;
        for (int i = 0; i < servers; ++i)
            addresses << QStringLiteral("10.0.0.%1").arg(i + 1);
        return testsupport::coreConfiguration(addresses);
    }

    // Polls the session's status rather than seen, so it succeeds even before the matching signal
    // has been delivered.
    bool waitForStatus(VpnStatus status, std::chrono::milliseconds limit = 10s)
    {
        return testsupport::waitUntil([&] { return session->status() == status; }, limit);
    }

    // Starts and waits for connected; answers the extension's process id.
    qint64 connect(const Json& core = configuration())
    {
        // The start task gets 20 seconds. The pid is handed to the environment before the wait.
        // EXPECT rather than ASSERT lets the pid be returned even when connecting fails.
        testsupport::runTask(session->startTunnel(options(core)), 20s);
        const qint64 pid = session->extensionPid();
        environment.track(pid);
        EXPECT_TRUE(waitForStatus(VpnStatus::connected)) << vpnStatusName(session->status()).toStdString();
        return pid;
    }

    QString send(const QByteArray& message)
    {
        const auto reply = testsupport::runTask(session->sendProviderMessage(message), 60s);
        return reply ? QString::fromUtf8(*reply) : QStringLiteral("<none>");
    }

    void TearDown() override
    {
        // Stops only a tunnel with a live extension and waits for it to exit, so the next test can
        // bind the core's fixed loopback ports.
        if (session && session->extensionPid() > 0) {
            const qint64 pid = session->extensionPid();
            session->stopTunnel();
            TunnelTestEnvironment::waitForExit(pid);
        }
    }
};

} // namespace

TEST_F(TunnelSessionTest, StartsDetachedConnectsAndStops)
{
    // One millisecond earlier, so a connected date truncated to the millisecond still compares as
    // not before the start.
    const QDateTime before = QDateTime::currentDateTimeUtc().addMSecs(-1);
    testsupport::runTask(session->startTunnel(options(configuration())), 20s);
    const qint64 pid = session->extensionPid();
    environment.track(pid);
    ASSERT_GT(pid, 0);
    ASSERT_TRUE(waitForStatus(VpnStatus::connected));
    // seen is filled by queued signals and can lag the status just checked, so this waits for the
    // last recorded value to catch up.
    ASSERT_TRUE(testsupport::waitUntil([&] { return !seen.empty() && seen.back() == VpnStatus::connected; }));
    EXPECT_EQ(seen.front(), VpnStatus::connecting);
    ASSERT_TRUE(session->connectedDate().has_value());
    EXPECT_GE(*session->connectedDate(), before);
    EXPECT_LE(*session->connectedDate(), QDateTime::currentDateTimeUtc());

    // Detached: its own session, not our child.
    EXPECT_EQ(::getsid(static_cast<pid_t>(pid)), pid);
    EXPECT_NE(::getsid(static_cast<pid_t>(pid)), ::getsid(0));

    // Private files while it runs.
    EXPECT_EQ(testsupport::fileMode(environment.runtimeDirectory()), 0700);
    EXPECT_EQ(testsupport::fileMode(norv::tunnel::socketPath(kIdentifier)), 0600);
    EXPECT_EQ(testsupport::fileMode(norv::tunnel::coreConfigPath(kIdentifier)), 0600);
    QFile diagnostics(norv::tunnel::extensionLogPath(kIdentifier));
    ASSERT_TRUE(diagnostics.open(QIODevice::ReadOnly));
    EXPECT_TRUE(diagnostics.readAll().contains("listening on"));

    // The traffic counters are read from the core's metrics listener.
    const auto first = testsupport::runTask(readCounters());
    ASSERT_TRUE(first.has_value());
    QThread::msleep(200);
    const auto second = testsupport::runTask(readCounters());
    ASSERT_TRUE(second.has_value());
    EXPECT_GT(second->first, first->first);
    EXPECT_GT(second->second, first->second);

    seen.clear();
    session->stopTunnel();
    ASSERT_TRUE(waitForStatus(VpnStatus::disconnected));
    EXPECT_TRUE(TunnelTestEnvironment::waitForExit(pid));
    testsupport::waitUntil([&] { return !seen.empty() && seen.back() == VpnStatus::disconnected; });
    EXPECT_EQ(seen, (std::vector{VpnStatus::disconnecting, VpnStatus::disconnected}));
    EXPECT_FALSE(session->connectedDate().has_value());
    EXPECT_EQ(testsupport::runTask(session->fetchLastDisconnectError()), std::nullopt);
    EXPECT_FALSE(QFile::exists(norv::tunnel::socketPath(kIdentifier)));
    EXPECT_FALSE(QFile::exists(norv::tunnel::coreConfigPath(kIdentifier)));
    EXPECT_FALSE(testsupport::runTask(readCounters()).has_value());
}

TEST_F(TunnelSessionTest, LogReturnsTheRecentCoreLines)
{
    environment.set("NORV_FAKE_CORE_LOG_LINES", "1200");
    Json core = configuration();
    // As the app configures it: the core writes its log to a file.
    core["log"]["error"] = (environment.root() + QStringLiteral("/xray-error.log")).toStdString();
    connect(core);
    QStringList lines;
    ASSERT_TRUE(testsupport::waitUntil([&] {
        lines = send("log").split(QLatin1Char('\n'));
        return lines.last().endsWith(QStringLiteral("fake core: line 1200"));
    })) << lines.last().toStdString();
    EXPECT_EQ(lines.size(), 1000);
    EXPECT_TRUE(lines.first().endsWith(QStringLiteral("fake core: line 201")));
}

TEST_F(TunnelSessionTest, ReloadAppliesANewConfigurationWithoutDisconnecting)
{
    const qint64 pid = connect(configuration(1));
    const auto connectedAt = session->connectedDate();
    // With one server the probe port is closed; after the reload to two servers it must answer.
    EXPECT_FALSE(portAnswers(10901));
    seen.clear();

    // A reload is "reload", a newline, then the whole core configuration as JSON.
    EXPECT_EQ(send("reload\n" + QByteArray::fromStdString(configuration(2).dump())), QString());
    EXPECT_TRUE(portAnswers(10901)) << "the second server's probe inbound";
    EXPECT_EQ(session->status(), VpnStatus::connected);
    EXPECT_EQ(session->connectedDate(), connectedAt);
    EXPECT_EQ(session->extensionPid(), pid);
    EXPECT_TRUE(send("log").contains(QStringLiteral("[Warning] core: Xray 0.0.0-fake started")));
    QCoreApplication::processEvents();
    // processEvents delivers any queued status signal before checking that none was emitted.
    EXPECT_TRUE(seen.empty()) << "status changed during the reload";
}

TEST_F(TunnelSessionTest, AFailedReloadRepliesTheErrorAndKeepsThePreviousConfiguration)
{
    // Starts with two servers so the probe port is open. The broken configuration has one server
    // with an unsupported protocol, so an open port afterwards means the old configuration is
    // still running.
    const qint64 pid = connect(configuration(2));
    const QList<qint64> cores = TunnelTestEnvironment::childrenOf(pid);
    Json broken = configuration(1);
    broken["outbounds"][0]["protocol"] = "tuic";
    const QString reply = send("reload\n" + QByteArray::fromStdString(broken.dump()));
    EXPECT_TRUE(reply.contains(QStringLiteral("unknown protocol: tuic"))) << reply.toStdString();
    EXPECT_FALSE(reply.contains(QStringLiteral("Xray 26"))) << "the core's banner: " << reply.toStdString();
    EXPECT_EQ(TunnelTestEnvironment::childrenOf(pid), cores) << "the core that runs is left running";
    EXPECT_EQ(session->status(), VpnStatus::connected);
    EXPECT_TRUE(portAnswers(10901)) << "the previous configuration runs again";
    EXPECT_TRUE(testsupport::runTask(readCounters()).has_value());

    // Malformed JSON yields an error reply, while an unknown command yields no reply at all.
    EXPECT_FALSE(send("reload\n{not json").isEmpty());
    EXPECT_EQ(send("something else"), QStringLiteral("<none>"));
    EXPECT_EQ(session->status(), VpnStatus::connected);
}

TEST_F(TunnelSessionTest, ACoreThatFailsGivesDisconnectedWithItsError)
{
    // The core is told to fail 1.5 seconds after starting. The failure's values must carry the
    // core's error line, the extension must exit, and messages to it then throw.
    environment.set("NORV_FAKE_CORE_FAIL_AFTER_MS", "1500");
    const qint64 pid = connect();
    ASSERT_TRUE(waitForStatus(VpnStatus::disconnected));
    const auto failure = norv::tunnel::parseFailure(
        testsupport::runTask(session->fetchLastDisconnectError()).value_or(QString()));
    ASSERT_TRUE(failure);
    EXPECT_EQ(failure->values, QStringList{QStringLiteral("[Error] fake core: simulated failure")});
    EXPECT_TRUE(TunnelTestEnvironment::waitForExit(pid));
    EXPECT_THROW(testsupport::runTask(session->sendProviderMessage("log")), TunnelError);
}

TEST_F(TunnelSessionTest, WithoutACoreTheStartFailsNamingWhatToInstall)
{
    // Names a core executable that cannot be found. The start must throw a parsable CORE_MISSING
    // failure whose first value is that name. The same guidance must come back from
    // fetchLastDisconnectError, and the socket must disappear.
    environment.set("NORV_TUNNEL_CORE", "xray-not-installed-here");
    try {
        testsupport::runTask(session->startTunnel(options(configuration())), 20s);
        ADD_FAILURE() << "started";
    } catch (const TunnelError& error) {
        const auto failure = norv::tunnel::parseFailure(error.message());
        ASSERT_TRUE(failure) << error.what();
        EXPECT_EQ(failure->kind, QStringLiteral("CORE_MISSING"));
        EXPECT_EQ(failure->values.value(0), QStringLiteral("xray-not-installed-here"));
        EXPECT_TRUE(failure->english.contains(QStringLiteral("Install Xray-core"))) << error.what();
    }
    EXPECT_TRUE(waitForStatus(VpnStatus::disconnected));
    const auto lastError = testsupport::runTask(session->fetchLastDisconnectError());
    EXPECT_TRUE(lastError && lastError->contains(QStringLiteral("Install Xray-core")));
    EXPECT_TRUE(testsupport::waitUntil([] { return !QFile::exists(norv::tunnel::socketPath(kIdentifier)); }));
}

TEST_F(TunnelSessionTest, ARestartedAppAttachesToTheRunningTunnel)
{
    connect();
    const auto connectedAt = session->connectedDate();

    // Another process sees it at once.
    QProcess tool;
    tool.start(TunnelTestEnvironment::toolExecutable(), {QStringLiteral("list")});
    ASSERT_TRUE(tool.waitForFinished(15000));
    const Json listed = Json::parse(tool.readAllStandardOutput().toStdString(), nullptr, false);
    ASSERT_TRUE(listed.is_array() && listed.size() == 1) << listed.dump();
    EXPECT_EQ(listed[0]["status"], static_cast<int>(VpnStatus::connected));
    // The tool reports connectedDate as milliseconds since the epoch, which must match this
    // session's date.
    EXPECT_EQ(listed[0]["connectedDate"], connectedAt->toMSecsSinceEpoch());

    // So does a fresh manager here, once the old objects are gone.
    const QString id = manager->configurationId();
    ASSERT_TRUE(reopen());
    EXPECT_EQ(manager->configurationId(), id);
    EXPECT_EQ(session->status(), VpnStatus::connected);
    EXPECT_EQ(session->connectedDate(), connectedAt);

    // And controls it.
    session->stopTunnel();
    EXPECT_TRUE(waitForStatus(VpnStatus::disconnected));
}

TEST_F(TunnelSessionTest, ARemovedControlSocketIsPutBackForTheNextApp)
{
    const qint64 pid = connect();
    const QString socket = norv::tunnel::socketPath(kIdentifier);
    // After the socket is deleted while connected, the extension must create it again within 10
    // seconds.
    ASSERT_TRUE(QFile::remove(socket));
    ASSERT_TRUE(testsupport::waitUntil([&] { return QFile::exists(socket); }, 10s)) << "nobody could reach the tunnel";
    // The mode is set right after the socket appears.
    EXPECT_TRUE(testsupport::waitUntil([&] { return testsupport::fileMode(socket) == 0600; }, 2s))
        << testsupport::fileMode(socket);
    EXPECT_EQ(session->status(), VpnStatus::connected) << "the app already attached stays attached";

    // A restarted app finds the tunnel and controls it.
    ASSERT_TRUE(reopen());
    EXPECT_EQ(session->status(), VpnStatus::connected);
    EXPECT_EQ(session->extensionPid(), pid);
    session->stopTunnel();
    EXPECT_TRUE(waitForStatus(VpnStatus::disconnected));
    EXPECT_TRUE(TunnelTestEnvironment::waitForExit(pid));
}

TEST_F(TunnelSessionTest, AnAppKilledWhileConnectedLeavesTheTunnelToBeAdopted)
{
    // The tool starts the tunnel from a core configuration file and prints the extension's pid as
    // its first output. The tool is then killed, leaving the tunnel without the process that
    // started it.
    const QString coreFile = environment.root() + QStringLiteral("/core.json");
    QFile file(coreFile);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(QByteArray::fromStdString(configuration().dump()));
    file.close();
    QProcess app;
    app.start(TunnelTestEnvironment::toolExecutable(), {QStringLiteral("start"), coreFile});
    ASSERT_TRUE(app.waitForReadyRead(30000)) << app.readAllStandardError().toStdString();
    const qint64 pid = app.readAllStandardOutput().trimmed().toLongLong();
    ASSERT_GT(pid, 0);
    environment.track(pid);
    app.kill();
    ASSERT_TRUE(app.waitForFinished(5000));

    // Reloading the manager created in SetUp is enough to attach to the tunnel started by the
    // killed tool.
    testsupport::runTask(manager->loadFromPreferences());
    EXPECT_EQ(session->status(), VpnStatus::connected);
    EXPECT_EQ(session->extensionPid(), pid);
    EXPECT_FALSE(send("log").isEmpty());
    EXPECT_TRUE(testsupport::runTask(readCounters()).has_value()) << "the core went with the app";
    session->stopTunnel();
    EXPECT_TRUE(waitForStatus(VpnStatus::disconnected));
    EXPECT_TRUE(TunnelTestEnvironment::waitForExit(pid));
}

TEST_F(TunnelSessionTest, StartWhileRunningIsRefusedAndASecondExtensionExits)
{
    const qint64 pid = connect();
    // A second start through the same session throws. An extension launched directly with the same
    // identifier must exit with code 3 and leave the running one untouched.
    EXPECT_THROW(testsupport::runTask(session->startTunnel(options(configuration()))), TunnelError);

    const int code = QProcess::execute(TunnelTestEnvironment::extensionExecutable(),
                                       {QStringLiteral("--identifier"), kIdentifier});
    EXPECT_EQ(code, 3) << "already running";
    EXPECT_EQ(session->status(), VpnStatus::connected);
    EXPECT_EQ(session->extensionPid(), pid);
}

TEST_F(TunnelSessionTest, AnExtensionKilledOutrightTakesItsCoreAlongAndLeavesNoObstacle)
{
    const qint64 pid = connect();
    // SIGKILL gives the extension no chance to clean up. The status must still become disconnected
    // with an EXTENSION_STOPPED failure, and the core must stop too, which the metrics listener
    // going silent shows.
    ASSERT_EQ(::kill(static_cast<pid_t>(pid), SIGKILL), 0);
    ASSERT_TRUE(waitForStatus(VpnStatus::disconnected));
    const auto failure = norv::tunnel::parseFailure(
        testsupport::runTask(session->fetchLastDisconnectError()).value_or(QString()));
    ASSERT_TRUE(failure);
    EXPECT_EQ(failure->kind, QStringLiteral("EXTENSION_STOPPED"));
    EXPECT_TRUE(testsupport::waitUntil([] { return !testsupport::runTask(readCounters()).has_value(); }))
        << "the core outlived its extension";

    // Its socket and the configuration with the credentials are still there;
    // the next start of the app or norvctl removes them.
    EXPECT_TRUE(QFile::exists(norv::tunnel::socketPath(kIdentifier)));
    EXPECT_TRUE(QFile::exists(norv::tunnel::coreConfigPath(kIdentifier)));
    norv::tunnel::removeLeftovers(kIdentifier);
    EXPECT_FALSE(QFile::exists(norv::tunnel::socketPath(kIdentifier)));
    EXPECT_FALSE(QFile::exists(norv::tunnel::coreConfigPath(kIdentifier)));
    // After the leftovers are removed, a reload still reports disconnected, and a fresh connect
    // must produce a different extension pid.
    testsupport::runTask(manager->loadFromPreferences());
    EXPECT_EQ(session->status(), VpnStatus::disconnected);
    EXPECT_NE(connect(), pid);
    EXPECT_EQ(session->status(), VpnStatus::connected);
}

TEST_F(TunnelSessionTest, StartRightAfterAStopTakesAFreshExtension)
{
    const qint64 first = connect();
    session->stopTunnel();
    ASSERT_TRUE(waitForStatus(VpnStatus::disconnected));
    // The first one may still be winding down; it must not take the start.
    const qint64 second = connect();
    EXPECT_NE(second, first);
    EXPECT_EQ(session->status(), VpnStatus::connected);
    EXPECT_TRUE(TunnelTestEnvironment::waitForExit(first));
}

TEST_F(TunnelSessionTest, StopRightAfterStartLeavesNothingRunning)
{
    // The start task is created but not awaited before the stop, so stop races the start. Only the
    // final state is checked: disconnected and no socket.
    auto start = session->startTunnel(options(configuration()));
    session->stopTunnel();
    try {
        testsupport::runTask(std::move(start), 20s);
    } catch (const TunnelError&) {
        // Either outcome is fine; what matters is what is left.
    }
    ASSERT_TRUE(waitForStatus(VpnStatus::disconnected));
    EXPECT_TRUE(testsupport::waitUntil([] { return !QFile::exists(norv::tunnel::socketPath(kIdentifier)); }));
}

TEST_F(TunnelSessionTest, PeersOfAnotherUserAreRefused)
{
    // Changing to another user needs root, so the test is skipped otherwise.
    if (::geteuid() != 0)
        GTEST_SKIP() << "needs root to act as another user";
    connect();
    // Open the way to the socket so that only the peer check stands.
    for (const QString& directory :
         {environment.root(), environment.root() + QStringLiteral("/run"), environment.runtimeDirectory()})
        ::chmod(QFile::encodeName(directory).constData(), 0755);
    ::chmod(QFile::encodeName(norv::tunnel::socketPath(kIdentifier)).constData(), 0666);
    // The other user may not reach the build tree (a checkout under /root).
    const QString toolDirectory = environment.root() + QStringLiteral("/tool");
    // The tool is copied next to its libraries under the test root, and LD_LIBRARY_PATH points
    // there, so the other user can run it.
    const QString tool = testsupport::copyToolForAnotherUser(toolDirectory);

    const auto hello = [&](bool asNobody) {
        QProcess process;
        if (asNobody)
            process.setChildProcessModifier([] {
                // setgid must come before setuid: once the uid is dropped, the process can no
                // longer change its group. If either call fails the child exits with 99 and prints
                // nothing, so the comparison below fails.
                if (::setgid(65534) != 0 || ::setuid(65534) != 0)
                    ::_exit(99);
            });
        auto variables = QProcessEnvironment::systemEnvironment();
        variables.insert(QStringLiteral("LD_LIBRARY_PATH"), toolDirectory);
        process.setProcessEnvironment(variables);
        process.start(tool,
                      {QStringLiteral("request"), norv::tunnel::socketPath(kIdentifier), QStringLiteral("hello")});
        process.waitForFinished(15000);
        return QString::fromUtf8(process.readAllStandardOutput()).trimmed();
    };
    // The other user's hello is answered with "refused", while the same user's reply names the
    // identifier and the tunnel stays connected.
    EXPECT_EQ(hello(true), QStringLiteral("\"refused\""));
    EXPECT_TRUE(hello(false).contains(kIdentifier));
    EXPECT_EQ(session->status(), VpnStatus::connected);
}
