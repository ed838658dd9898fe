// The tunnel plug-in as the application sees it: a method channel client and
// a status listener on the app end of a messenger pair, with the real
// norv-tunnel and the fake core behind the plug-in. The core's loopback
// ports are fixed, so these tests run one at a time.
#include <csignal>

#include <sys/stat.h>

#include <QElapsedTimer>
#include <QFile>
#include <QNetworkProxy>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

#include "qt_printers.h"

#include "binary_messenger.h"
#include "corelink_plugin.h"
#include "event_channel.h"
#include "method_channel.h"
#include "plugin_registry.h"
#include "test_support.h"
#include "tunnel_failure.h"
#include "tunnel_manager.h"
#include "tunnel_session.h"
#include "tunnel_test_environment.h"

using namespace corelink;
using namespace std::chrono_literals;
using namespace Qt::StringLiterals;
using testsupport::TunnelTestEnvironment;
using toolkit::EncodableList;
using toolkit::EncodableMap;
using toolkit::EncodableValue;
using toolkit::PlatformException;
using Json = nlohmann::ordered_json;

namespace {

const QString kIdentifier = u"com.norvvpn.app.preview.tunnel"_s;
// The failure line the fake core is expected to write when NORV_FAKE_CORE_FAIL_AFTER_MS is set;
// the crash test compares the parsed failure's values with it.
constexpr char kCrashText[] = "[Error] fake core: simulated failure";

// The full five-key event expected from the plug-in; error defaults to null and connectedAt to 0,
// and lockdown and blocking are false in every event these tests expect.
EncodableMap statusEvent(const char* status, EncodableValue error = {}, std::int64_t connectedAt = 0)
{
    return {{"status", status},
            {"error", std::move(error)},
            {"connectedAt", connectedAt},
            {"lockdown", false},
            {"blocking", false}};
}

std::string text(const EncodableMap& map, const char* key)
{
    // A missing or non-string value gives a placeholder no real status equals, so a comparison
    // fails instead of dereferencing nothing.
    const auto* value = map.find(key);
    return value && value->is<std::string>() ? *value->get<std::string>() : std::string("<not a text>");
}

std::int64_t number(const EncodableMap& map, const char* key)
{
    const auto* value = map.find(key);
    // -1 for a missing or non-integer value, distinct from the 0 a stopped event carries.
    return value && value->is<std::int64_t>() ? *value->get<std::int64_t>() : -1;
}

std::string describe(const EncodableMap& map)
{
    std::string out = "{";
    for (const auto& [key, value] : map) {
        // Renders a map for failure messages; keys that are not text and values of other types
        // show as "?", and the trailing ", " before "}" is left in.
        out += (key.toQString() ? key.toQString()->toStdString() : std::string("?")) + ": ";
        if (value.isNull())
            out += "none";
        else if (const auto* t = value.get<std::string>())
            out += '"' + *t + '"';
        else if (const auto* n = value.get<std::int64_t>())
            out += std::to_string(*n);
        else if (const auto* b = value.get<bool>())
            out += *b ? "true" : "false";
        else
            out += "?";
        out += ", ";
    }
    return out + "}";
}

// Identifies a file version: a save replaces the file.
std::pair<ino_t, qint64> fileVersion(const QString& path)
{
    struct stat info {};
    // {0, 0} when stat fails, for example when the file does not exist.
    if (::stat(QFile::encodeName(path).constData(), &info) != 0)
        return {0, 0};
    // Inode and nanosecond modification time together: a save that writes a new file changes the
    // inode, one that rewrites in place changes the time.
    return {info.st_ino, static_cast<qint64>(info.st_mtim.tv_sec) * 1000000000 + info.st_mtim.tv_nsec};
}

bool portAnswers(int port)
{
    QTcpSocket socket;
    // NoProxy makes the check go straight to the loopback port whatever proxy the application has
    // set.
    socket.setProxy(QNetworkProxy::NoProxy);
    socket.connectToHost(u"127.0.0.1"_s, static_cast<quint16>(port));
    // Waits up to one second; false means nothing accepted the connection on that port.
    return socket.waitForConnected(1000);
}

// Stands in for the core's metrics listener: answers one fixed response to
// every request, or never answers; closes the connection after it unless told.
class CannedMetrics : public QObject {
public:
    // Binds port 10813, the one the plug-in's stats call reaches in these tests, so only one
    // instance can exist at a time; a failed bind is recorded as a test failure and the test goes
    // on.
    explicit CannedMetrics(std::optional<QByteArray> response, bool closes = true)
    {
        EXPECT_TRUE(m_server.listen(QHostAddress::LocalHost, 10813)) << m_server.errorString().toStdString();
        connect(&m_server, &QTcpServer::newConnection, this, [this, response, closes] {
            while (QTcpSocket* socket = m_server.nextPendingConnection()) {
                // Counts accepted connections, so a test can check the plug-in connected exactly
                // once.
                ++m_connections;
                connect(socket, &QTcpSocket::readyRead, socket, [socket, response, closes] {
                    // Answers only after the header's blank line arrives; with no response nothing
                    // is ever written, so the client has to give up on its own limit.
                    if (socket->readAll().contains("\r\n\r\n") && response) {
                        socket->write(*response);
                        if (closes)
                            socket->disconnectFromHost();
                    }
                });
            }
        });
    }

    static QByteArray ok(const QByteArray& body)
    {
        // Content-Length comes from the body's size; e.g. a 4-byte body gives "Content-Length: 4".
        return "HTTP/1.1 200 OK\r\nContent-Type: application/json\r\nContent-Length: " + QByteArray::number(body.size())
               + "\r\nConnection: close\r\n\r\n" + body;
    }

    int connections() const { return m_connections; }

private:
    QTcpServer m_server;
    int m_connections = 0;
};

// Each test gets a fresh environment, temporary directory, messenger pair and plug-in; events hold
// every status map heard, in arrival order.
class CorelinkPluginTest : public ::testing::Test {
protected:
    TunnelTestEnvironment environment;
    QTemporaryDir files;
    toolkit::BinaryMessenger appEnd;
    toolkit::BinaryMessenger pluginEnd;
    // The registry sits on the plug-in's end, so the plug-in's channels answer there while the
    // test's channel and stream call from appEnd.
    toolkit::PluginRegistry registry{&pluginEnd};
    // Whether norv-tunnel holds its capability; the test runs as an ordinary user.
    std::shared_ptr<bool> approved = std::make_shared<bool>(true);
    // Held by pointer so createPlugin can destroy and replace it mid-test, standing in for an app
    // restart.
    std::unique_ptr<CorelinkPlugin> plugin;
    toolkit::MethodChannel channel{u"corelink"_s, &appEnd};
    toolkit::EventStream statusStream{u"corelink/status"_s, &appEnd};
    // Tests read events.back() for the latest status and events.front() for the first after
    // listening.
    std::vector<EncodableMap> events;
    toolkit::EventStream::Listener listener;

    // The ends are paired in the constructor, before SetUp creates the plug-in, so its
    // registrations happen on a connected pair.
    CorelinkPluginTest() { toolkit::BinaryMessenger::connectPair(appEnd, pluginEnd); }

    void SetUp() override
    {
        // A non-map event is recorded as a failure instead of being dropped quietly.
        QObject::connect(&statusStream, &toolkit::EventStream::event, [this](const EncodableValue& value) {
            if (const auto* map = value.get<EncodableMap>())
                events.push_back(*map);
            else
                ADD_FAILURE() << "an event that is not a map";
        });
        // Any error on the status stream fails the test; the code is enough to identify it.
        QObject::connect(&statusStream, &toolkit::EventStream::error,
                         [](const QString& code, const QString&) { ADD_FAILURE() << code.toStdString(); });
        createPlugin();
    }

    void TearDown() override
    {
        // Whatever the test left running ends here, through the layer, so
        // that it works when the plug-in is gone too.
        std::vector<std::shared_ptr<TunnelManager>> managers;
        try {
            // Reads the saved configurations directly rather than through the plug-in, which a
            // test may have destroyed.
            managers = testsupport::runTask(TunnelManager::loadAllFromPreferences(preferences(), locator()));
        } catch (const std::exception&) {
            // Returning here skips the cleanup loop entirely for such tests.
            return; // a test's unreadable configurations: nothing was started from them
        }
        for (const auto& manager : managers) {
            // A pid of 0 means nothing runs for that configuration.
            if (const qint64 pid = manager->connection()->extensionPid()) {
                environment.track(pid);
                manager->connection()->stopTunnel();
                EXPECT_TRUE(TunnelTestEnvironment::waitForExit(pid));
            }
        }
    }

    // Searching only the build's binary directory makes the norv-tunnel found the one under test.
    static ExtensionLocator locator() { return ExtensionLocator({TunnelTestEnvironment::binaryDirectory()}); }
    static TunnelPreferences preferences() { return TunnelPreferences::standard(); }

    CorelinkPlugin::Setup setup(const QString& identifier = kIdentifier, const QString& displayName = u"Norv VPN"_s)
    {
        ExtensionPrivilege privilege;
        // A fixed non-root uid; the capability answer reads approved each time, so a test can flip
        // it between calls, and the lambda holds its own copy of the shared pointer.
        privilege.effectiveUid = [] { return static_cast<uid_t>(1000); };
        privilege.hasNetAdminCapability = [approved = approved](const QString&) { return *approved; };
        return {identifier, displayName, preferences(), locator(), privilege};
    }

    void createPlugin(std::optional<CorelinkPlugin::Setup> with = std::nullopt)
    {
        // The old plug-in is destroyed first, so its handlers are gone before the new one
        // registers on the same messenger.
        plugin.reset();
        plugin = std::make_unique<CorelinkPlugin>(registry.registrarFor(u"CorelinkPlugin"_s)->messenger(),
                                                  with ? *with : setup());
    }

    // The returned listener is kept in the fixture; resetting it later stands for the app going
    // away.
    void listen() { listener = statusStream.listen(); }

    EncodableValue call(const char* method, EncodableValue arguments = {})
    {
        // 40 s allows for a start that launches the extension and the core.
        return testsupport::runTask(channel.invokeMethod(method, std::move(arguments)), 40s);
    }

    // Returns the PlatformException raised; a call that answers is recorded as a failure and gives
    // a "NO_ERROR" exception, which any expected code then fails to match. Other exception types
    // are not caught.
    PlatformException callError(const char* method, EncodableValue arguments = {})
    {
        try {
            const EncodableValue answer = call(method, std::move(arguments));
            ADD_FAILURE() << method << " answered instead of failing";
        } catch (const PlatformException& error) {
            return error;
        }
        return PlatformException("NO_ERROR", "");
    }

    QString writeFile(const QString& name, const QByteArray& content)
    {
        const QString path = files.filePath(name);
        QFile file(path);
        // Truncate makes a rewrite of config.json replace the whole earlier text, not leave a tail
        // of it.
        EXPECT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(content);
        return path;
    }

    static Json configuration(int servers = 1)
    {
        QStringList addresses;
        for (int i = 0; i < servers; ++i)
            addresses << u"10.0.0.%1"_s.arg(i + 1);
        return testsupport::coreConfiguration(addresses);
    }

    // The map the application sends; only "configPath" matters here.
    static EncodableMap startArguments(const QString& configPath)
    {
        return {{"configPath", configPath},    {"assetsDir", "/usr/share/xray"},
                {"dnsServer", "77.88.8.8:53"}, {"socksPort", 10808},
                {"title", "Norv VPN"},         {"appMode", "all"},
                {"apps", EncodableList{}},     {"mobileConfigPath", EncodableValue()}};
    }

    EncodableValue start(const Json& core)
    {
        // Every start writes the same config.json, so a change shows only in the file's text,
        // never in the path sent.
        return call("start", startArguments(writeFile(u"config.json"_s, QByteArray::fromStdString(core.dump()))));
    }

    PlatformException startError(const Json& core)
    {
        return callError("start", startArguments(writeFile(u"config.json"_s, QByteArray::fromStdString(core.dump()))));
    }

    bool waitForEvent(const char* status, std::chrono::milliseconds limit = 15s)
    {
        // Only the latest event counts, so a status that passed and was followed by another does
        // not satisfy the wait.
        return testsupport::waitUntil([&] { return !events.empty() && text(events.back(), "status") == status; },
                                      limit);
    }

    std::vector<TunnelRecord> saved() const { return preferences().load(); }

    static qint64 runningExtensionPid()
    {
        // Finds the extension through the saved configurations; returns the first nonzero pid, or
        // 0 when none runs.
        for (const auto& manager :
             testsupport::runTask(TunnelManager::loadAllFromPreferences(preferences(), locator())))
            if (const qint64 pid = manager->connection()->extensionPid())
                return pid;
        return 0;
    }

    std::optional<Json> savedConfiguration() const
    {
        const auto records = saved();
        // Nothing unless there is exactly one record with a protocol, so a duplicate record fails
        // the comparisons that use this.
        if (records.size() != 1 || !records[0].protocol)
            return std::nullopt;
        return records[0].protocol->providerConfiguration;
    }
};

} // namespace

TEST_F(CorelinkPluginTest, ListeningBeforeAnyConfigurationGivesOneStoppedEventAndCreatesNothing)
{
    listen();
    ASSERT_TRUE(testsupport::waitUntil([&] { return !events.empty(); }));
    // Half a second for a second event to show up; exactly one is expected.
    QTest::qWait(500);
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0], statusEvent("stopped")) << describe(events[0]);
    // Listening alone must not write the preferences file.
    EXPECT_FALSE(QFile::exists(environment.preferencesFile()));

    EXPECT_EQ(call("status"), EncodableValue("stopped"));
    EXPECT_TRUE(call("lastError").isNull());
    EXPECT_TRUE(call("coreLog").isNull());
    // A stop with nothing running answers null, and the repeated file check shows no call here
    // creates a configuration.
    EXPECT_TRUE(call("stop").isNull());
    // "restart" has no handler, so the channel reports a missing implementation.
    EXPECT_THROW(call("restart"), toolkit::MissingPluginException);
    EXPECT_FALSE(QFile::exists(environment.preferencesFile()));
}

TEST_F(CorelinkPluginTest, PrepareActivatesTheExtensionAndCreatesTheConfigurationOnce)
{
    EXPECT_EQ(call("prepare"), EncodableValue(true));
    auto records = saved();
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(records[0].localizedDescription, u"Norv VPN"_s);
    EXPECT_TRUE(records[0].enabled);
    // No provider configuration yet; only a start saves one.
    EXPECT_EQ(records[0].protocol, (TunnelProtocol{kIdentifier, u"Norv VPN"_s, std::nullopt}));

    EXPECT_EQ(call("prepare"), EncodableValue(true));
    // A second prepare leaves the saved records equal to the first, with no second record.
    EXPECT_EQ(saved(), records);
    EXPECT_EQ(call("status"), EncodableValue("stopped"));
    EXPECT_TRUE(call("coreLog").isNull()) << "disconnected";
}

TEST_F(CorelinkPluginTest, PrepareNeedsApprovalUntilTheExtensionMayCreateInterfaces)
{
    *approved = false;
    // With the capability missing, prepare fails and writes nothing.
    const PlatformException error = callError("prepare");
    EXPECT_EQ(error.code(), u"NEEDS_APPROVAL"_s);
    // The message is itself a parsable failure whose values name the extension executable.
    const auto failure = norv::tunnel::parseFailure(error.message());
    ASSERT_TRUE(failure) << error.message().toStdString();
    EXPECT_EQ(failure->kind, u"NEEDS_APPROVAL"_s);
    EXPECT_EQ(failure->values, QStringList{TunnelTestEnvironment::extensionExecutable()});
    EXPECT_FALSE(QFile::exists(environment.preferencesFile()));

    // After the user grants it, the same call goes through.
    *approved = true;
    // The same plug-in succeeds once approved reads true, with no re-creation needed.
    EXPECT_EQ(call("prepare"), EncodableValue(true));
    EXPECT_EQ(saved().size(), 1u);
}

TEST_F(CorelinkPluginTest, PrepareFailures)
{
    QTemporaryDir empty;
    const struct {
        const char* name;
        std::function<CorelinkPlugin::Setup(CorelinkPlugin::Setup)> setup;
        QByteArray preferences;
        QString code;
        QString inMessage;
    } cases[] = {
        {"no extension installed",
         [&](CorelinkPlugin::Setup s) {
             // A locator over an empty directory finds no norv-tunnel.
             s.locator = ExtensionLocator({empty.path()});
             return s;
         },
         {},
         u"EXTENSION_FAILED"_s,
         u"norv-tunnel is not installed"_s},
        {"the extension serves another identifier",
         [](CorelinkPlugin::Setup s) {
             // The plug-in expects another identifier than the installed extension serves; the
             // message must name kIdentifier.
             s.tunnelBundleId = u"com.example.other.tunnel"_s;
             return s;
         },
         {},
         u"EXTENSION_FAILED"_s,
         kIdentifier},
        {"configurations of a newer version", [](CorelinkPlugin::Setup s) { return s; },
         R"({"version": 99, "tunnels": []})", u"PREPARE_FAILED"_s, u"newer version"_s},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case starts without a preferences file, so one case's file cannot affect the next.
        QFile::remove(environment.preferencesFile());
        if (!c.preferences.isEmpty()) {
            QDir().mkpath(QFileInfo(environment.preferencesFile()).absolutePath());
            QFile file(environment.preferencesFile());
            ASSERT_TRUE(file.open(QIODevice::WriteOnly));
            file.write(c.preferences);
        }
        // Each case builds its plug-in from the standard setup changed by the case's function.
        createPlugin(c.setup(setup()));
        const PlatformException error = callError("prepare");
        EXPECT_EQ(error.code(), c.code);
        EXPECT_TRUE(error.message().contains(c.inMessage)) << error.message().toStdString();
        // Absence is checked only where the test wrote no file of its own.
        if (c.preferences.isEmpty()) {
            EXPECT_FALSE(QFile::exists(environment.preferencesFile()));
        }
    }
}

TEST_F(CorelinkPluginTest, StartWithoutAReadableConfigPathAnswersInvalidArguments)
{
    const QString valid = writeFile(u"valid.json"_s, "{}");
    const struct {
        const char* name;
        EncodableValue arguments;
    } cases[] = {
        {"no arguments", EncodableValue()},
        {"arguments that are not a map", EncodableList{EncodableValue(valid)}},
        {"no configPath", EncodableMap{{"assetsDir", "/tmp"}}},
        {"configPath that is not a text", EncodableMap{{"configPath", 7}}},
        {"a key that is not a text", EncodableMap{{"configPath", valid}, {1, "x"}}},
        {"a missing file", startArguments(files.filePath(u"missing.json"_s))},
        {"an empty path", startArguments(QString())},
        {"a directory", startArguments(files.path())},
        {"bytes that are not UTF-8", startArguments(writeFile(u"latin1.json"_s, "{\"name\": \"caf\xe9\"}"))},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const PlatformException error = callError("start", c.arguments);
        EXPECT_EQ(error.code(), u"INVALID_ARGUMENTS"_s);
        // Every malformed form, from a missing map to unreadable bytes, gives the same code,
        // message and null details.
        EXPECT_EQ(error.message(), u"configPath не читается"_s);
        EXPECT_TRUE(error.details().isNull());
    }
    // None of the refused starts created a configuration.
    EXPECT_FALSE(QFile::exists(environment.preferencesFile()));
}

TEST_F(CorelinkPluginTest, StartWhenNoConfigurationCanBeHadAnswersNotPrepared)
{
    QDir().mkpath(QFileInfo(environment.preferencesFile()).absolutePath());
    QFile file(environment.preferencesFile());
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    // An unreadable file means no configuration can be loaded or created, so the start fails
    // before reaching the tunnel.
    file.write(R"({"version": 99, "tunnels": []})");
    file.close();
    const PlatformException error = startError(configuration());
    EXPECT_EQ(error.code(), u"NOT_PREPARED"_s);
    EXPECT_TRUE(error.message().contains(u"newer version"_s)) << error.message().toStdString();
}

TEST_F(CorelinkPluginTest, StartSavesOnlyWhatChangedConnectsAndStops)
{
    listen();
    ASSERT_TRUE(waitForEvent("stopped"));
    // connectedAt is in milliseconds since the epoch and must fall between this moment and the
    // check.
    const std::int64_t before = QDateTime::currentMSecsSinceEpoch();

    // Without a prepare: the configuration is created and saved with the text.
    const Json core = configuration();
    EXPECT_TRUE(start(core).isNull());
    ASSERT_TRUE(waitForEvent("started"));
    // The saved provider configuration is the compact dump of the text under "configJson" and
    // nothing else.
    EXPECT_EQ(savedConfiguration(), (Json{{"configJson", core.dump()}}));
    // Kept to show the second start with the same text leaves the file untouched.
    const auto firstSave = fileVersion(environment.preferencesFile());
    const EncodableMap started = events.back();
    EXPECT_GE(number(started, "connectedAt"), before);
    EXPECT_LE(number(started, "connectedAt"), QDateTime::currentMSecsSinceEpoch());
    EXPECT_EQ(call("status"), EncodableValue("started"));

    EXPECT_TRUE(call("stop").isNull());
    ASSERT_TRUE(waitForEvent("stopped"));
    EXPECT_EQ(events.back(), statusEvent("stopped"));

    // The same text again: no save, straight to the tunnel.
    EXPECT_TRUE(start(core).isNull());
    ASSERT_TRUE(waitForEvent("started"));
    EXPECT_EQ(fileVersion(environment.preferencesFile()), firstSave);
    EXPECT_TRUE(call("stop").isNull());
    ASSERT_TRUE(waitForEvent("stopped"));

    // Every event has exactly the five keys; a connection time only when started.
    std::vector<std::string> statuses;
    for (const auto& event : events) {
        SCOPED_TRACE(describe(event));
        statuses.push_back(text(event, "status"));
        ASSERT_EQ(event.size(), 5u);
        // The expected event is rebuilt from its own status and time, so any other key or value
        // differing shows up.
        EXPECT_EQ(event, statusEvent(text(event, "status").c_str(), {}, number(event, "connectedAt")));
        if (text(event, "status") == "started")
            EXPECT_GT(number(event, "connectedAt"), 0);
        else
            EXPECT_EQ(number(event, "connectedAt"), 0);
    }
    // Two starts give exactly two started events, and one record remains.
    EXPECT_EQ(std::count(statuses.begin(), statuses.end(), "started"), 2);
    EXPECT_EQ(saved().size(), 1u);
}

TEST_F(CorelinkPluginTest, StartWhileConnectedReloadsTheRunningTunnel)
{
    listen();
    ASSERT_TRUE(start(configuration(1)).isNull());
    ASSERT_TRUE(waitForEvent("started"));
    const EncodableMap started = events.back();
    const std::size_t seen = events.size();
    // Port 10901 is closed with one server; it opens only once the second server's probe inbound
    // runs.
    EXPECT_FALSE(portAnswers(10901));

    // An empty reply: applied, and the new text is the saved one.
    EXPECT_TRUE(start(configuration(2)).isNull());
    EXPECT_TRUE(portAnswers(10901)) << "the second server's probe inbound";
    EXPECT_EQ(savedConfiguration(), (Json{{"configJson", configuration(2).dump()}}));

    // A reply with text: the extension's reason.
    Json broken = configuration(1);
    // An unknown protocol makes the running extension refuse the reload with its own reason.
    broken["outbounds"][0]["protocol"] = "tuic";
    const PlatformException error = startError(broken);
    EXPECT_EQ(error.code(), u"RELOAD_FAILED"_s);
    EXPECT_TRUE(error.message().contains(u"unknown protocol: tuic"_s)) << error.message().toStdString();

    // Each answer is followed by the status, which has not changed.
    QTest::qWait(200);
    EXPECT_EQ(call("status"), EncodableValue("started"));
    // One event after each of the two answers, both equal to the started event, so neither the
    // reload nor its failure changed the connection.
    ASSERT_EQ(events.size(), seen + 2) << describe(events.back());
    EXPECT_EQ(events[seen], started);
    EXPECT_EQ(events.back(), started) << "the connection did not go down";
}

// The switch goes with each start, and with a start while connected as a
// change the running extension takes; it never goes into the saved
// configuration. Here the extension leaves the machine's firewall alone, so
// nothing blocks, and the plug-in says so with and without a tunnel.
TEST_F(CorelinkPluginTest, KillSwitchGoesWithTheStartsAndNotIntoTheSavedConfiguration)
{
    listen();
    EXPECT_EQ(call("blocking"), EncodableValue(false));
    // Starts with killSwitch and bypassLocalNetwork set in the start arguments, which the saved
    // configuration must not take in.
    const auto guarded = [this](const Json& core) {
        EncodableMap arguments = startArguments(writeFile(u"config.json"_s, QByteArray::fromStdString(core.dump())));
        arguments.set("killSwitch", true);
        arguments.set("bypassLocalNetwork", true);
        return call("start", arguments);
    };
    ASSERT_TRUE(guarded(configuration(1)).isNull());
    ASSERT_TRUE(waitForEvent("started"));
    // The saved configuration equals the plain configuration text, with no trace of the switch.
    EXPECT_EQ(savedConfiguration(), (Json{{"configJson", configuration(1).dump()}}));

    EXPECT_TRUE(guarded(configuration(2)).isNull()) << "the running extension took the switch and the reload";
    EXPECT_TRUE(portAnswers(10901)) << "the second configuration runs";
    EXPECT_EQ(call("blocking"), EncodableValue(false));

    EXPECT_TRUE(call("stop").isNull());
    ASSERT_TRUE(waitForEvent("stopped"));
    // True only when blocking is present, a bool and true; a missing or false value passes.
    EXPECT_FALSE(events.back().find("blocking")->get<bool>() && *events.back().find("blocking")->get<bool>());
    // No extension runs now: a stop still answers (it ends a block one may have left).
    EXPECT_TRUE(testsupport::waitUntil([] { return runningExtensionPid() == 0; }, 10s));
    // With no extension left, stop still answers null and blocking stays false.
    EXPECT_TRUE(call("stop").isNull());
    EXPECT_EQ(call("blocking"), EncodableValue(false));
}

// On a busy machine the extension may get to a stop only after the next
// start has been asked for: that start must bring up a fresh tunnel, not
// reload the one on its way down (which then fails with "not running").
TEST_F(CorelinkPluginTest, StartRightAfterStopBringsUpAFreshTunnelEvenBeforeTheExtensionHeardOfTheStop)
{
    listen();
    ASSERT_TRUE(start(configuration(1)).isNull());
    ASSERT_TRUE(waitForEvent("started"));
    const qint64 first = runningExtensionPid();
    ASSERT_GT(first, 0);
    environment.track(first);

    // SIGSTOP freezes the extension so it cannot act on the stop; the timer resumes it after a
    // second, while the following calls keep the event loop running.
    ASSERT_EQ(::kill(static_cast<pid_t>(first), SIGSTOP), 0);
    QTimer::singleShot(1s, [first] { ::kill(static_cast<pid_t>(first), SIGCONT); });
    EXPECT_TRUE(call("stop").isNull());
    // The plug-in reports "stopping" while the frozen extension has not finished.
    EXPECT_EQ(call("status"), EncodableValue("stopping"));
    EXPECT_TRUE(start(configuration(2)).isNull());

    ASSERT_TRUE(waitForEvent("started"));
    // A different pid shows a fresh extension came up instead of a reload of the one on its way
    // down.
    EXPECT_NE(runningExtensionPid(), first);
    EXPECT_TRUE(portAnswers(10901)) << "the second configuration runs";
    EXPECT_TRUE(TunnelTestEnvironment::waitForExit(first));
}

TEST_F(CorelinkPluginTest, ACoreCrashGivesAStoppedEventWithTheError)
{
    // The fake core runs for 1.5 s and then fails, after the started event.
    environment.set("NORV_FAKE_CORE_FAIL_AFTER_MS", "1500");
    listen();
    ASSERT_TRUE(start(configuration()).isNull());
    ASSERT_TRUE(waitForEvent("started"));
    ASSERT_TRUE(waitForEvent("stopped"));
    const QString error = QString::fromStdString(text(events.back(), "error"));
    const auto failure = norv::tunnel::parseFailure(error);
    ASSERT_TRUE(failure) << describe(events.back());
    EXPECT_EQ(failure->kind, u"CORE_FAILED"_s);
    EXPECT_EQ(failure->values, QStringList{QString::fromUtf8(kCrashText)});
    // The failure carries a time as well as its kind and the core's line.
    EXPECT_TRUE(failure->at.has_value()) << "the moment it went down";
    EXPECT_EQ(events.back(), statusEvent("stopped", error)) << describe(events.back());
    EXPECT_EQ(call("lastError"), EncodableValue(error));
    EXPECT_EQ(call("status"), EncodableValue("stopped"));
    // After the crash there is no core log to give.
    EXPECT_TRUE(call("coreLog").isNull());
    for (const auto& event : events) {
        // The error key is null in every event except stopped ones.
        if (text(event, "status") != "stopped") {
            EXPECT_TRUE(event.find("error")->isNull()) << describe(event);
        }
    }
}

TEST_F(CorelinkPluginTest, AStartThatFailsAnswersStartFailedAndTheNextEventCarriesTheReason)
{
    // A core name that cannot be found makes the start itself fail.
    environment.set("NORV_TUNNEL_CORE", "xray-not-installed-here");
    listen();
    const PlatformException error = startError(configuration());
    EXPECT_EQ(error.code(), u"START_FAILED"_s);
    EXPECT_TRUE(error.message().contains(u"Install Xray-core"_s)) << error.message().toStdString();
    ASSERT_TRUE(waitForEvent("stopped"));
    // The stopped event and lastError carry the same text as the failed start's message.
    EXPECT_EQ(events.back(), statusEvent("stopped", error.message())) << describe(events.back());
    EXPECT_EQ(call("lastError"), EncodableValue(error.message()));
}

TEST_F(CorelinkPluginTest, TheRenameRuleAndTheEnabledFlagDecideASaveOfTheSameText)
{
    // Every start in this test is expected to fail; only the save decision before it matters.
    environment.set("NORV_TUNNEL_CORE", "xray-not-installed-here"); // the start itself may fail
    const QByteArray core = QByteArray::fromStdString(configuration().dump());
    const QString preview = u"Norv VPN Preview"_s;
    // Only two cases save: a record under this extension named for the preview while the current
    // display name differs, which is renamed, and a disabled record, which keeps its name and
    // becomes enabled.
    const struct {
        const char* name;
        QString identifier;
        QString description;
        QString displayName;
        bool enabled;
        bool saves;
        QString descriptionAfter;
    } cases[] = {
        {"a preview profile takes the current name", kIdentifier, preview, u"Norv VPN"_s, true, true, u"Norv VPN"_s},
        {"the name is the preview's", kIdentifier, preview, preview, true, false, preview},
        {"another extension", u"com.norvvpn.app.tunnel"_s, preview, u"Norv VPN"_s, true, false, preview},
        {"a name of the user's", kIdentifier, u"Office"_s, u"Norv VPN"_s, true, false, u"Office"_s},
        {"a disabled profile", kIdentifier, u"Office"_s, u"Norv VPN"_s, false, true, u"Office"_s},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QFile::remove(environment.preferencesFile());
        // The identifier and display name of the case go into the plug-in's setup, not just the
        // record.
        createPlugin(setup(c.identifier, c.displayName));
        preferences().store(
            TunnelRecord{u"profile-1"_s, c.description, c.enabled,
                         TunnelProtocol{c.identifier, u"Norv VPN"_s, Json{{"configJson", core.toStdString()}}}});
        const auto before = fileVersion(environment.preferencesFile());
        // Waits 20 ms so that a save would change the modification time.
        QTest::qWait(20); // a save would show in the modification time
        EXPECT_EQ(startError(configuration()).code(), u"START_FAILED"_s);
        EXPECT_EQ(fileVersion(environment.preferencesFile()) != before, c.saves);
        const auto records = saved();
        ASSERT_EQ(records.size(), 1u);
        EXPECT_EQ(records[0].localizedDescription, c.descriptionAfter);
        // Every case ends enabled, including the disabled one, which the save changed.
        EXPECT_TRUE(records[0].enabled);
    }
}

TEST_F(CorelinkPluginTest, StatsReadTheCoreCountersAndAnswerZerosOnAnyFailure)
{
    // The answer for any failure: both counters 0.
    const EncodableValue zeros = EncodableMap{{"txBytes", 0}, {"rxBytes", 0}};
    const auto timedStats = [&](qint64* elapsed) {
        QElapsedTimer timer;
        timer.start();
        const EncodableValue answer = call("stats");
        *elapsed = timer.elapsed();
        return answer;
    };
    qint64 elapsed = 0;

    // Nobody listens.
    EXPECT_EQ(timedStats(&elapsed), zeros);
    // No listener at all must give zeros without hanging.
    EXPECT_LT(elapsed, 8000); // generous: a loaded machine is slow, but it must not hang

    // A listener that never answers: given up after a second.
    {
        CannedMetrics silent(std::nullopt);
        EXPECT_EQ(timedStats(&elapsed), zeros);
        // The silent listener must be reached exactly once, with no retry.
        EXPECT_EQ(silent.connections(), 1);
        // At least 900 ms shows the call waited on its one-second limit instead of giving up at
        // once.
        EXPECT_GE(elapsed, 900);
        EXPECT_LT(elapsed, 8000);
    }

    const struct {
        const char* name;
        QByteArray response;
        std::int64_t tx;
        std::int64_t rx;
        bool closes = true;
    } cases[] = {
        {"both counters", CannedMetrics::ok(R"({"stats":{"inbound":{"tun-in":{"uplink":12,"downlink":34}}}})"), 12, 34},
        {"fractions are cut", CannedMetrics::ok(R"({"stats":{"inbound":{"tun-in":{"uplink":12.9,"downlink":1}}}})"), 12,
         1},
        {"only the uplink", CannedMetrics::ok(R"({"stats":{"inbound":{"tun-in":{"uplink":5}}}})"), 5, 0},
        {"a counter that is a text",
         CannedMetrics::ok(R"({"stats":{"inbound":{"tun-in":{"uplink":"5","downlink":7}}}})"), 0, 7},
        {"no tunnel inbound", CannedMetrics::ok(R"({"stats":{"inbound":{"socks":{"uplink":5,"downlink":7}}}})"), 0, 0},
        {"a level that is a list", CannedMetrics::ok(R"({"stats":{"inbound":[1,2]}})"), 0, 0},
        {"not JSON", CannedMetrics::ok("<html>"), 0, 0},
        {"an error status", "HTTP/1.1 404 Not Found\r\nContent-Length: 0\r\nConnection: close\r\n\r\n", 0, 0},
        // The core's listener states no length for a long document: it ends with the connection.
        {"no stated length",
         "HTTP/1.0 200 OK\r\n\r\n"
         R"({"stats":{"inbound":{"tun-in":{"uplink":3,"downlink":4}}}})",
         3, 4},
        {"the connection left open after a stated length",
         CannedMetrics::ok(R"({"stats":{"inbound":{"tun-in":{"uplink":8,"downlink":9}}}})"), 8, 9, false},
        {"cut short of its stated length", "HTTP/1.1 200 OK\r\nContent-Length: 90\r\n\r\n{\"stats\":", 0, 0},
    };
    // Each case gets a fresh listener, destroyed at the end of the iteration, which frees port
    // 10813 for the next.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        CannedMetrics metrics(c.response, c.closes);
        QElapsedTimer timer;
        timer.start();
        EXPECT_EQ(call("stats"), EncodableValue(EncodableMap{{"txBytes", c.tx}, {"rxBytes", c.rx}}));
        // Under 900 ms shows every response, whether ended by its length, by a close, or cut
        // short, is handled without waiting out the limit.
        EXPECT_LT(timer.elapsed(), 900) << "answered without waiting for the limit";
    }

    // The real thing while connected: growing counters.
    ASSERT_TRUE(start(configuration()).isNull());
    // Against the real fake core, counters taken 300 ms apart must both grow.
    const auto first = call("stats");
    QTest::qWait(300);
    const auto second = call("stats");
    const auto& a = *first.get<EncodableMap>();
    const auto& b = *second.get<EncodableMap>();
    EXPECT_GT(number(b, "txBytes"), number(a, "txBytes"));
    EXPECT_GT(number(b, "rxBytes"), number(a, "rxBytes"));
}

TEST_F(CorelinkPluginTest, CoreLogAnswersTheExtensionsLogWhileConnected)
{
    // Before any configuration exists, coreLog answers null.
    EXPECT_TRUE(call("coreLog").isNull()) << "no configuration";
    ASSERT_TRUE(start(configuration()).isNull());
    QString log;
    EXPECT_TRUE(testsupport::waitUntil([&] {
        // Polled until the fake core's start line shows in the extension's log.
        log = call("coreLog").toQString().value_or(QString());
        return log.contains(u"[Warning] core: Xray 0.0.0-fake started"_s);
    })) << log.toStdString();
    EXPECT_TRUE(call("stop").isNull());
    EXPECT_TRUE(testsupport::waitUntil([&] { return call("status") == EncodableValue("stopped"); }, 15s));
    // Once stopped, coreLog answers null again.
    EXPECT_TRUE(call("coreLog").isNull()) << "disconnected";
}

TEST_F(CorelinkPluginTest, ARestartedAppAdoptsTheRunningTunnel)
{
    // The tunnel starts before anyone listens; listening then reports its current state.
    ASSERT_TRUE(start(configuration()).isNull());
    listen();
    ASSERT_TRUE(waitForEvent("started"));
    const std::int64_t connectedAt = number(events.back(), "connectedAt");

    // The app goes away; the tunnel stays. The next one attaches to it.
    listener.reset();
    // A fresh plug-in stands for the restarted app; the extension keeps running.
    createPlugin();
    events.clear();
    listen();
    ASSERT_TRUE(waitForEvent("started"));
    // The new listener first hears stopped, then started with the original connectedAt, so the
    // adopted tunnel keeps its connection time.
    EXPECT_EQ(events.front(), statusEvent("stopped"));
    EXPECT_EQ(events.back(), statusEvent("started", {}, connectedAt));
    EXPECT_EQ(call("status"), EncodableValue("started"));

    EXPECT_TRUE(call("stop").isNull());
    EXPECT_TRUE(waitForEvent("stopped"));
}

TEST_F(CorelinkPluginTest, CompletionsAfterThePluginIsGoneDoNothing)
{
    // An extension that takes a second to say who it is keeps the prepare
    // under way while the plug-in goes.
    QTemporaryDir slow;
    QFile script(slow.filePath(u"norv-tunnel"_s));
    ASSERT_TRUE(script.open(QIODevice::WriteOnly));
    script.write("#!/bin/sh\nsleep 1\necho " + kIdentifier.toUtf8() + "\n");
    script.close();
    // Owner execute permission, so the locator can run the script.
    script.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    CorelinkPlugin::Setup slowSetup = setup();
    slowSetup.locator = ExtensionLocator({slow.path()});
    createPlugin(slowSetup);

    listen();
    ASSERT_TRUE(waitForEvent("stopped"));
    // The silent listener keeps the stats call waiting on its limit.
    CannedMetrics silent(std::nullopt);
    std::vector<std::exception_ptr> outcomes;
    const auto pending = [&](const char* method) {
        // The coroutine takes the channel and method by value so they outlive the lambda's call;
        // success records nullptr, failure the exception.
        return [](toolkit::MethodChannel channel, std::string method,
                  std::vector<std::exception_ptr>* outcomes) -> QCoro::Task<void> {
            try {
                co_await channel.invokeMethod(method);
                outcomes->push_back(nullptr);
            } catch (...) {
                outcomes->push_back(std::current_exception());
            }
        }(channel, method, &outcomes);
    };
    auto prepare = pending("prepare");
    auto stats = pending("stats");
    // Waits until the stats call has connected, so both calls are in flight when the plug-in goes.
    ASSERT_TRUE(testsupport::waitUntil([&] { return silent.connections() == 1; }));
    const std::size_t seen = events.size();

    // Destroying the plug-in must remove both handlers from its end.
    plugin.reset();
    EXPECT_FALSE(pluginEnd.hasHandler(u"corelink"_s));
    EXPECT_FALSE(pluginEnd.hasHandler(u"corelink/status"_s));
    ASSERT_TRUE(testsupport::waitUntil([&] { return outcomes.size() == 2; }, 10s));
    // Nobody answered them: the channel's missing-implementation error.
    for (const auto& outcome : outcomes)
        EXPECT_THROW(std::rethrow_exception(outcome), toolkit::MissingPluginException);
    QTest::qWait(300);
    // Waits 300 ms for the prepare's late completion; it must neither create the file nor send an
    // event.
    EXPECT_FALSE(QFile::exists(environment.preferencesFile())) << "the activation's completion created it";
    EXPECT_EQ(events.size(), seen);
}

TEST(CorelinkPluginRegistration, AnswersOnTheRegistrarsMessengerAndReplacesAnEarlierOne)
{
    // The process-wide pair, as the host uses it.
    toolkit::PluginRegistry registry;
    // Without a messenger, the channel uses the process-wide pair that registerWith also uses.
    toolkit::MethodChannel channel(u"corelink"_s);
    CorelinkPlugin::registerWith(registry.registrarFor(u"CorelinkPlugin"_s));
    EXPECT_EQ(testsupport::runTask(channel.invokeMethod("status")), EncodableValue("stopped"));
    // A second registration replaces the first; it still answers, and the registry keeps one key.
    CorelinkPlugin::registerWith(registry.registrarFor(u"CorelinkPlugin"_s));
    EXPECT_EQ(testsupport::runTask(channel.invokeMethod("lastError")), EncodableValue());
    EXPECT_TRUE(toolkit::BinaryMessenger::pluginSide().hasHandler(u"corelink/status"_s));
    EXPECT_EQ(registry.keys(), QStringList{u"CorelinkPlugin"_s});
}
