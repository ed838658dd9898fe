// The extension in this process, driven through the app's control client:
// the protocol, and the paths that need short limits or a deaf core.
#include <QFile>
#include <QLocalSocket>
#include <QTcpServer>
#include <gtest/gtest.h>

#include "control_client.h"
#include "control_frame.h"
#include "qt_printers.h"
#include "runtime_paths.h"
#include "test_support.h"
#include "tunnel_error.h"
#include "tunnel_extension.h"
#include "tunnel_failure.h"
#include "tunnel_test_environment.h"

using namespace corelink;
using namespace std::chrono_literals;
using testsupport::TunnelTestEnvironment;
using Json = nlohmann::ordered_json;

namespace {

// Each test changes `settings` before calling launch(), then usually calls connectClient(). The
// `finished` flag follows the extension's finished signal. TearDown shuts down any extension still
// running and waits up to 10 s for it.
class TunnelExtensionTest : public ::testing::Test {
protected:
    TunnelTestEnvironment environment;
    norv::tunnel::ExtensionSettings settings;
    std::unique_ptr<norv::tunnel::TunnelExtension> extension;
    bool finished = false;

    // Every test starts from the fake core. Tests that need a core with other behavior replace
    // this command before launch().
    void SetUp() override { settings.core.command = TunnelTestEnvironment::fakeCoreExecutable(); }

    void launch()
    {
        extension = std::make_unique<norv::tunnel::TunnelExtension>(settings);
        // The slot is connected before listen(), so a finish that comes soon, such as the idle
        // give-up, is not missed.
        QObject::connect(extension.get(), &norv::tunnel::TunnelExtension::finished, [this] { finished = true; });
        extension->listen();
    }

    // Opens the control socket at the path derived from the identifier and names that identifier,
    // with a 1 s limit. It returns null on failure, so callers can ASSERT on it.
    std::unique_ptr<ControlClient> connectClient()
    {
        auto client = std::make_unique<ControlClient>();
        const bool opened = testsupport::runTask(
            client->open(norv::tunnel::socketPath(settings.identifier), settings.identifier, 1s));
        return opened ? std::move(client) : nullptr;
    }

    // "start" expects the core configuration as a JSON string under options.configJson, not as a
    // nested object.
    Json startArguments(const Json& configuration) { return {{"options", {{"configJson", configuration.dump()}}}}; }

    void TearDown() override
    {
        // Nothing is shut down if launch() never ran or the extension has already finished by
        // itself.
        if (extension && !finished) {
            extension->shutdown();
            testsupport::waitUntil([this] { return finished; }, 10s);
        }
    }
};

} // namespace

TEST_F(TunnelExtensionTest, GivesUpWhenNeverToldToStart)
{
    // With a 200 ms idle limit and no "start", the extension must give up, fire finished and
    // remove its socket file.
    settings.idleLimit = 200ms;
    launch();
    EXPECT_TRUE(QFile::exists(norv::tunnel::socketPath(settings.identifier)));
    ASSERT_TRUE(testsupport::waitUntil([this] { return finished; }, 3s));
    EXPECT_FALSE(QFile::exists(norv::tunnel::socketPath(settings.identifier)));
}

TEST_F(TunnelExtensionTest, AnswersTheControlProtocol)
{
    launch();
    auto client = connectClient();
    ASSERT_TRUE(client);
    EXPECT_EQ(client->snapshot().status, VpnStatus::disconnected);
    // The extension runs inside the test process, so the reported pid is this process's own.
    EXPECT_EQ(client->extensionPid(), QCoreApplication::applicationPid());

    try {
        testsupport::runTask(client->request("fly", Json::object(), 1s));
        ADD_FAILURE() << "unknown request answered";
    } catch (const TunnelError& error) {
        EXPECT_EQ(error.message(), QStringLiteral("Unknown request \"fly\""));
    }
    // The data of "message" must be base64. Text that is not base64 is refused with a TunnelError.
    EXPECT_THROW(testsupport::runTask(client->request("message", {{"data", "not base64!"}}, 1s)), TunnelError);
    // Messages the extension does not know are answered with no data.
    const Json unknown = testsupport::runTask(client->request("message", {{"data", "aGVsbG8="}}, 1s));
    EXPECT_TRUE(unknown.at("data").is_null());
}

TEST_F(TunnelExtensionTest, ABrokenPeerIsDroppedAndOthersCarryOn)
{
    launch();
    QLocalSocket rogue;
    rogue.connectToServer(norv::tunnel::socketPath(settings.identifier));
    ASSERT_TRUE(rogue.waitForConnected(1000));
    // The rogue sends a header claiming a 2147483647-byte frame. The extension must drop that
    // connection and still accept a new client.
    rogue.write(QByteArray::fromHex("7fffffff"));
    ASSERT_TRUE(testsupport::waitUntil([&] { return rogue.state() == QLocalSocket::UnconnectedState; }));
    EXPECT_TRUE(connectClient());
}

TEST_F(TunnelExtensionTest, AClientOfAnotherIdentifierIsNotAttached)
{
    launch();
    ControlClient client;
    // The socket path is right, but the identifier differs, so the open must fail and leave the
    // client closed.
    EXPECT_FALSE(testsupport::runTask(
        client.open(norv::tunnel::socketPath(settings.identifier), QStringLiteral("com.example.other"), 1s)));
    EXPECT_FALSE(client.isOpen());
}

TEST_F(TunnelExtensionTest, ACoreThatNeverAnswersEndsTheTunnelWithAnError)
{
    const QString deaf = environment.root() + QStringLiteral("/deaf_core");
    QFile script(deaf);
    ASSERT_TRUE(script.open(QIODevice::WriteOnly));
    // It passes the configuration check, then runs without a listener.
    script.write("#!/bin/sh\n[ \"$2\" = -test ] && exit 0\nexec sleep 60\n");
    script.close();
    script.setPermissions(QFile::ReadOwner | QFile::ExeOwner);
    settings.core.command = deaf;
    // With a 500 ms answer limit, the silent core is given up on quickly.
    settings.answerLimit = 500ms;
    launch();
    auto client = connectClient();
    ASSERT_TRUE(client);
    testsupport::runTask(client->request("start", startArguments(testsupport::coreConfiguration({}, 1)), 5s));
    // "start" returns while the core is still being waited on, so the status is still connecting.
    EXPECT_EQ(client->snapshot().status, VpnStatus::connecting);
    ASSERT_TRUE(testsupport::waitUntil([&] { return client->snapshot().status == VpnStatus::disconnected; }, 5s));
    // The lastError text is parsed into a kind, its values and an English sentence. An empty
    // string stands for no error.
    const auto failure = norv::tunnel::parseFailure(client->snapshot().lastError.value_or(QString()));
    ASSERT_TRUE(failure);
    EXPECT_EQ(failure->kind, QStringLiteral("CORE_NOT_ANSWERING"));
    EXPECT_EQ(failure->values, QStringList{QStringLiteral("127.0.0.1:1")});
    EXPECT_EQ(failure->english, QStringLiteral("The proxy core does not answer on its metrics listener 127.0.0.1:1"));
    ASSERT_TRUE(testsupport::waitUntil([this] { return finished; }, 5s));
}

TEST_F(TunnelExtensionTest, WithoutAMetricsListenerACoreThatKeepsRunningIsConnected)
{
    launch();
    auto client = connectClient();
    ASSERT_TRUE(client);
    Json configuration = testsupport::coreConfiguration({});
    // With no metrics section there is nothing to probe. A core that stays running is then counted
    // as connected, and it gets a connected date.
    configuration.erase("metrics");
    testsupport::runTask(client->request("start", startArguments(configuration), 5s));
    ASSERT_TRUE(testsupport::waitUntil([&] { return client->snapshot().status == VpnStatus::connected; }, 5s));
    EXPECT_TRUE(client->snapshot().connectedDate.has_value());
}

TEST_F(TunnelExtensionTest, StoppingEndsTheCoresWholeProcessGroup)
{
    // A wrapper that does not exec: the real core is its child.
    const QString wrapper = environment.root() + QStringLiteral("/wrapper_core");
    QFile script(wrapper);
    ASSERT_TRUE(script.open(QIODevice::WriteOnly));
    // The wrapper runs the fake core as a child instead of exec'ing it, passing all its arguments.
    // The path is single-quoted so that spaces in it survive the shell. The real core is then this
    // process's grandchild.
    script.write("#!/bin/sh\n'" + TunnelTestEnvironment::fakeCoreExecutable().toUtf8() + "' \"$@\"\n");
    script.close();
    script.setPermissions(QFile::ReadOwner | QFile::ExeOwner);
    settings.core.command = wrapper;
    launch();
    auto client = connectClient();
    ASSERT_TRUE(client);
    const int port = testsupport::freeLoopbackPort();
    testsupport::runTask(client->request("start", startArguments(testsupport::coreConfiguration({}, port)), 5s));
    ASSERT_TRUE(testsupport::waitUntil([&] { return client->snapshot().status == VpnStatus::connected; }, 10s));
    // Exactly one wrapper under this process and one core under the wrapper confirm the shape that
    // the stop must handle.
    const QList<qint64> wrappers = TunnelTestEnvironment::childrenOf(QCoreApplication::applicationPid());
    ASSERT_EQ(wrappers.size(), 1);
    const QList<qint64> cores = TunnelTestEnvironment::childrenOf(wrappers.first());
    ASSERT_EQ(cores.size(), 1);

    testsupport::runTask(client->request("stop", Json::object(), 5s));
    ASSERT_TRUE(testsupport::waitUntil([this] { return finished; }, 10s));
    // The core is not a direct child, yet it must be gone within 5000 ms after "stop". This shows
    // the signal reaches the whole process group.
    EXPECT_TRUE(TunnelTestEnvironment::waitForExit(cores.first(), 5000)) << "the real core was orphaned";
}

TEST_F(TunnelExtensionTest, AnotherProgramOnTheMetricsPortIsNeverTakenForTheCore)
{
    QTcpServer foreign;
    // The port is chosen by the system on loopback and held open, so the extension's probe of the
    // metrics port finds another listener.
    ASSERT_TRUE(foreign.listen(QHostAddress::LocalHost));
    launch();
    auto client = connectClient();
    ASSERT_TRUE(client);
    QList<VpnStatus> statuses;
    // Every status event is recorded, so that even a brief "connected" would be caught.
    QObject::connect(client.get(), &ControlClient::statusEvent, [&] { statuses << client->snapshot().status; });
    try {
        testsupport::runTask(
            client->request("start", startArguments(testsupport::coreConfiguration({}, foreign.serverPort())), 5s));
        ADD_FAILURE() << "started with the port taken";
    } catch (const TunnelError& error) {
        // The refusal names the address and port, then the holder of the port. Only the text up to
        // "in use by" is checked.
        EXPECT_TRUE(error.message().contains(
            QStringLiteral("127.0.0.1:%1 that the proxy core needs is in use by").arg(foreign.serverPort())))
            << error.message().toStdString();
    }
    ASSERT_TRUE(testsupport::waitUntil([this] { return finished; }, 5s));
    EXPECT_FALSE(statuses.contains(VpnStatus::connected));
}

TEST_F(TunnelExtensionTest, RefusesStartsItCannotRun)
{
    const std::pair<const char*, Json> cases[] = {
        {"no configJson", {{"options", Json::object()}}},
        {"not JSON", {{"options", {{"configJson", "{oops"}}}}},
    };
    // Each case launches a new extension in place of the one that finished. `finished` is reset
    // first, or the wait below would pass at once.
    for (const auto& [name, arguments] : cases) {
        finished = false;
        launch();
        auto client = connectClient();
        ASSERT_TRUE(client) << name;
        EXPECT_THROW(testsupport::runTask(client->request("start", arguments, 5s)), TunnelError) << name;
        ASSERT_TRUE(testsupport::waitUntil([this] { return finished; }, 5s)) << name;
        // After a refused start, the extension finishes and leaves the reason in lastError.
        EXPECT_TRUE(client->snapshot().lastError.has_value()) << name;
    }
}
