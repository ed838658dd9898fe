// Journeys where the tunnel and the screen could part ways: after every step
// the home screen, `norvctl status --json` and the configuration the
// extension runs must tell the same story.
#include <gtest/gtest.h>

#include <cstdio>
#include <thread>

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRegularExpression>

#include "journey_environment.h"
#include "norvctl_process.h"
#include "test_support.h"
#include "vpn_stack.h"

using namespace Qt::StringLiterals;
using namespace testsupport;

namespace {

const QString kTitle = u"Frankfurt Pool"_s;

// The address of the server the running core sends traffic to (its first
// outbound when one server is pinned); empty when nothing runs.
QString runningAddress()
{
    const QJsonArray outbounds
        = QJsonDocument::fromJson(runningCoreConfiguration().toUtf8()).object().value(u"outbounds"_s).toArray();
    if (outbounds.isEmpty())
        return {};
    const QJsonObject settings = outbounds.first().toObject().value(u"settings"_s).toObject();
    const QJsonArray vnext = settings.value(u"vnext"_s).toArray();
    return vnext.isEmpty() ? QString() : vnext.first().toObject().value(u"address"_s).toString();
}

// An ISO 8601 time that names its offset from UTC.
bool hasOffset(const QString& time)
{
    static const QRegularExpression zoned(u"T.*(Z|[+-]\\d\\d:\\d\\d)$"_s);
    return zoned.match(time).hasMatch();
}

class ConnectionTruth : public ::testing::Test {
protected:
    void SetUp() override
    {
        servers = {world.addServer(u"Alpha"_s, 11), world.addServer(u"Bravo"_s, 12)};
        echo = world.addServer(u"Echo"_s, 15);
        world.serveSubscription(kTitle, servers);
    }

    void TearDown() override
    {
        if (HasFailure() && app)
            std::fprintf(stderr, "app output:\n%s\n", qPrintable(app->output()));
    }

    Outcome run(const QStringList& arguments) { return Norvctl(arguments, world.appEnvironment()).finish(); }

    // The app with the subscription and the standalone key Echo, Alpha selected.
    void startWithServers()
    {
        app = world.startApp();
        ASSERT_EQ(run({u"import"_s, world.subscriptionUrl()}).code, 0);
        ASSERT_EQ(run({u"import"_s, echo.link()}).code, 0);
        pick(u"Alpha"_s);
    }

    void openTab(int index)
    {
        static const QString screens[] = {u"homeTab"_s, u"serversTab"_s};
        app->click(u"tab%1"_s.arg(index));
        app->waitForShown(screens[index]);
    }

    // Taps the server's row, as a user picks a server.
    void tap(const QString& name)
    {
        openTab(1);
        app->click(u"row_*"_s, name);
    }
    void pick(const QString& name)
    {
        tap(name);
        app->waitForShown(u"summaryTitle"_s, name);
    }

    void connect()
    {
        openTab(0);
        app->click(u"powerButton"_s);
        app->waitForShown(u"heroTitle"_s, u"Protected"_s, 30s);
        app->waitFor(u"the tunnel extension"_s, [] { return runningExtensionPid() != 0; });
    }

    // The home screen, norvctl and the extension agree: connected through
    // `server`, or (empty name) nothing connected and no tunnel.
    void expectEverywhere(const TestServer* server)
    {
        openTab(0);
        if (server) {
            app->waitForShown(u"heroTitle"_s, u"Protected"_s, 20s);
            EXPECT_TRUE(app->isShown(u"summaryTitle"_s, server->name));
            app->waitFor(u"the core to run %1"_s.arg(server->name),
                         [&] { return runningAddress() == server->address; });
        } else {
            app->waitForShown(u"heroTitle"_s, u"Not connected"_s, 20s);
            app->waitFor(
                u"the tunnel to stop"_s, [] { return runningExtensionPid() == 0; }, 20s);
        }
        const QJsonObject status = run({u"status"_s, u"--json"_s}).json();
        EXPECT_EQ(status.value(u"status"_s).toString(), server ? u"connected"_s : u"disconnected"_s);
        if (server) {
            EXPECT_EQ(status.value(u"server"_s).toObject().value(u"name"_s).toString(), server->name);
            EXPECT_TRUE(hasOffset(status.value(u"connectedAt"_s).toString()))
                << status.value(u"connectedAt"_s).toString().toStdString();
        }
    }

    JourneyEnvironment world;
    std::vector<TestServer> servers;
    TestServer echo;
    std::unique_ptr<AppDriver> app;
};

TEST_F(ConnectionTruth, SwitchingToAServerTheCoreDoesNotCarryEndsConnected)
{
    startWithServers();
    connect();
    const qint64 extension = runningExtensionPid();
    expectEverywhere(&servers[0]);

    pick(u"Echo"_s);
    expectEverywhere(&echo);
    EXPECT_EQ(runningExtensionPid(), extension) << "the running tunnel takes the new configuration";

    // The power button works again: it disconnects.
    app->click(u"powerButton"_s);
    expectEverywhere(nullptr);
}

TEST_F(ConnectionTruth, ASwitchTheCoreRefusesKeepsShowingTheServerThatRuns)
{
    world.extraEnvironment.insert(u"NORV_FAKE_CORE_REFUSE"_s, echo.address);
    startWithServers();
    connect();

    tap(u"Echo"_s);
    app->waitForShown(u"noticeText"_s, u"Couldn’t switch servers: The proxy core refused the configuration: "_s, 20s);
    expectEverywhere(&servers[0]);

    // The button disconnects rather than trying the refused server again.
    app->click(u"powerButton"_s);
    expectEverywhere(nullptr);
}

TEST_F(ConnectionTruth, ADisconnectDuringAConnectWins)
{
    startWithServers();
    for (const auto delay : {50ms, 150ms}) {
        SCOPED_TRACE(delay.count());
        Norvctl connecting({u"connect"_s}, world.appEnvironment());
        std::this_thread::sleep_for(delay);
        const Outcome disconnected = run({u"disconnect"_s});
        EXPECT_EQ(disconnected.code, 0) << disconnected.err.toStdString();
        connecting.finish();
        expectEverywhere(nullptr);
    }

    // The same from the power button.
    openTab(0);
    app->click(u"powerButton"_s);
    app->waitForShown(u"heroTitle"_s, u"Connecting"_s);
    app->click(u"powerButton"_s);
    expectEverywhere(nullptr);
}

TEST_F(ConnectionTruth, AKeyAddedWhileConnectedIsTheOneConnectedTo)
{
    app = world.startApp();
    ASSERT_EQ(run({u"import"_s, world.subscriptionUrl()}).code, 0);
    connect();
    expectEverywhere(&servers[0]);

    openTab(1);
    app->click(u"addServerButton"_s);
    app->click(u"manualKeyInput"_s);
    app->type(echo.link());
    app->click(u"manualKeyAdd"_s);
    app->waitForGone(u"sheetScrim"_s);
    expectEverywhere(&echo);
}

// Russian interface: what the tunnel layer says comes in Russian, once, and a
// message that asks for something stays until closed.
TEST_F(ConnectionTruth, TunnelTextsFollowTheInterfaceLanguageAndAreSaidOnce)
{
    world.extraEnvironment.insert(u"LANGUAGE"_s, u"ru"_s);
    world.extraEnvironment.insert(u"NORV_TUNNEL_CORE"_s, world.tunnel.root() + u"/no-such-core"_s);
    app = world.startApp();
    ASSERT_EQ(run({u"import"_s, world.subscriptionUrl()}).code, 0);
    app->click(u"tab0"_s);
    app->click(u"powerButton"_s);
    const QString expected = u"Ошибка подключения: Прокси-ядро не найдено: %1/no-such-core"_s.arg(world.tunnel.root());
    app->waitForShown(u"noticeText"_s, expected, 20s);
    app->waitForShown(u"noticeCopy"_s);
    std::this_thread::sleep_for(5s);
    const QStringList shown = app->texts();
    EXPECT_TRUE(shown.join(u'\n').contains(expected)) << "a notice that asks for something stays";
    for (const QString& text : shown) {
        EXPECT_FALSE(text.contains(u"The proxy core"_s)) << text.toStdString();
        EXPECT_FALSE(text.contains(u"Туннель остановлен"_s)) << "said twice: " << text.toStdString();
    }
    app->click(u"noticeClose"_s);
    app->waitForGone(u"noticeText"_s);
    EXPECT_EQ(runningExtensionPid(), 0);
    EXPECT_EQ(run({u"status"_s, u"--json"_s}).json().value(u"status"_s).toString(), u"disconnected"_s);

    // norvctl says it in the same language.
    QProcessEnvironment russian = world.appEnvironment();
    russian.insert(u"LANGUAGE"_s, u"ru"_s);
    app->closeWindow();
    const Outcome connected = Norvctl({u"connect"_s}, russian).finish();
    EXPECT_EQ(connected.code, 1);
    EXPECT_TRUE(connected.err.startsWith(u"Ошибка подключения: Прокси-ядро не найдено"_s))
        << connected.err.toStdString();
}

// A drop while neither the app nor norvctl watched: status says why and when.
TEST_F(ConnectionTruth, StatusAfterADropNobodyWatchedGivesItsReasonAndTime)
{
    world.extraEnvironment.insert(u"NORV_FAKE_CORE_FAIL_AFTER_MS"_s, u"3000"_s);
    ASSERT_EQ(run({u"import"_s, world.subscriptionUrl()}).code, 0);
    const QDateTime before = QDateTime::currentDateTime();
    ASSERT_EQ(run({u"connect"_s}).code, 0);
    ASSERT_TRUE(waitUntil([] { return runningExtensionPid() == 0; }, 20s)) << "the core fails by itself";

    const Outcome status = run({u"status"_s, u"--json"_s});
    const QJsonObject json = status.json();
    EXPECT_EQ(json.value(u"status"_s).toString(), u"disconnected"_s);
    EXPECT_TRUE(json.value(u"lastError"_s).toString().contains(u"fake core: simulated failure"_s))
        << status.out.toStdString();
    const QString at = json.value(u"lastErrorAt"_s).toString();
    const QDateTime moment = QDateTime::fromString(at, Qt::ISODateWithMs);
    EXPECT_TRUE(hasOffset(at)) << at.toStdString();
    EXPECT_GE(moment, before.addSecs(-1)) << at.toStdString();
    EXPECT_LE(moment, QDateTime::currentDateTime());
    EXPECT_TRUE(run({u"status"_s}).out.contains(u"Last disconnect ("_s));
}

} // namespace
