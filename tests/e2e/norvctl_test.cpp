// norvctl's control commands as a user runs them: against the running app,
// which carries them out, and without it, on the same store, with
// norv-tunnel and the fake core behind both and a loopback subscription
// server in front.
#include <gtest/gtest.h>

#include <csignal>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QSet>

#include "journey_environment.h"
#include "norvctl_process.h"
#include "test_support.h"
#include "vpn_stack.h"

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;
using namespace testsupport;

namespace {

// The title served in SetUp; import, refresh, connect and status output are all expected to carry
// it.
const QString kTitle = u"Frankfurt Pool"_s;
// The commands whose names the help test expects in the general help and in their own usage lines;
// that test adds parse, fetch and outbound to this list per loop.
const QStringList kControlCommands = {u"import"_s,  u"list"_s,       u"refresh"_s, u"ping"_s,       u"select"_s,
                                      u"connect"_s, u"disconnect"_s, u"status"_s,  u"kill-switch"_s};

// Each test gets a fresh JourneyEnvironment holding three servers served as one subscription; no
// app runs unless a test starts one.
class NorvctlTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Added in this order, so the tests take servers[1] as Bravo and servers[2] as Charlie,
        // and the list check expects this order.
        servers = {world.addServer(u"Alpha"_s, 11), world.addServer(u"Bravo"_s, 12), world.addServer(u"Charlie"_s, 13)};
        world.serveSubscription(kTitle, servers);
    }

    // Each call is its own norvctl process, waited up to limit; state carries over only through
    // the store, the running app or the tunnel.
    Outcome run(const QStringList& arguments, std::chrono::milliseconds limit = 60s)
    {
        return Norvctl(arguments, world.appEnvironment()).finish(limit);
    }

    // The short id `list` gives the server named `name`.
    QString idOf(const QString& name)
    {
        // Ids are read from list --json each time rather than written into the tests: subscription
        // groups are searched first, then the top-level "servers" holding keys imported on their
        // own.
        const Outcome listed = run({u"list"_s, u"--json"_s});
        for (const QJsonValue& group : listed.json().value(u"subscriptions"_s).toArray())
            for (const QJsonValue& server : group.toObject().value(u"servers"_s).toArray())
                if (server.toObject().value(u"name"_s).toString() == name)
                    return server.toObject().value(u"id"_s).toString();
        for (const QJsonValue& server : listed.json().value(u"servers"_s).toArray())
            if (server.toObject().value(u"name"_s).toString() == name)
                return server.toObject().value(u"id"_s).toString();
        // A missing name fails the test without stopping it and gives an empty id, so the caller's
        // select then fails its own check.
        ADD_FAILURE() << "no server " << name.toStdString() << " in " << listed.out.toStdString();
        return {};
    }

    // Connects, checks the status a later norvctl reads, and disconnects.
    void connectThroughAndBack(const TestServer& server)
    {
        // connect takes no argument and uses whichever server is selected, so callers select
        // before calling this.
        const Outcome connected = run({u"connect"_s});
        ASSERT_EQ(connected.code, 0) << connected.err.toStdString();
        // For servers[1] the output must begin "Connected\nServer: Bravo · Frankfurt Pool".
        EXPECT_TRUE(connected.out.startsWith(u"Connected\nServer: %1 · %2"_s.arg(server.name, kTitle)))
            << connected.out.toStdString();
        // A fatal failure here returns only from this helper; the calling test goes on.
        ASSERT_NE(runningExtensionPid(), 0);
        // The core's configuration must carry the chosen server's address, showing the selection
        // reached the tunnel and not only the printed text.
        EXPECT_TRUE(runningCoreConfiguration().contains(server.address));

        // A separate norvctl reads the status, so the tunnel must outlive the one that connected.
        const QJsonObject status = run({u"status"_s, u"--json"_s}).json();
        EXPECT_EQ(status.value(u"status"_s).toString(), u"connected"_s);
        EXPECT_EQ(status.value(u"server"_s).toObject().value(u"name"_s).toString(), server.name);
        EXPECT_EQ(status.value(u"subscription"_s).toObject().value(u"title"_s).toString(), kTitle);
        // The default -1 makes a missing or non-numeric field fail the check instead of reading as
        // 0.
        EXPECT_GE(status.value(u"elapsedSeconds"_s).toInt(-1), 0);
        // Only the type is checked, since the speed may be zero.
        EXPECT_TRUE(status.value(u"downloadBytesPerSecond"_s).isDouble());

        const Outcome disconnected = run({u"disconnect"_s});
        ASSERT_EQ(disconnected.code, 0) << disconnected.err.toStdString();
        EXPECT_EQ(disconnected.out, u"Disconnected\n"_s);
        // The reply can come before the extension ends, so its pid is polled for up to 10 s before
        // the status is read.
        EXPECT_TRUE(waitUntil([] { return runningExtensionPid() == 0; }, 10s));
        EXPECT_EQ(run({u"status"_s, u"--json"_s}).json().value(u"status"_s).toString(), u"disconnected"_s);
    }

    // The servers, subscription server, store and app environment every run uses.
    JourneyEnvironment world;
    std::vector<TestServer> servers;
};

// No app runs here, so each norvctl works on the store itself and starts the tunnel for connect.
TEST_F(NorvctlTest, WorksOnTheStoreAndStartsTheTunnelWhenTheAppIsNotRunning)
{
    const Outcome imported = run({u"import"_s, world.subscriptionUrl()});
    ASSERT_EQ(imported.code, 0) << imported.err.toStdString();
    // Three servers, the ones served in SetUp.
    EXPECT_EQ(imported.out, u"Subscription “%1”: 3 servers\n"_s.arg(kTitle));

    // Listed by subscription in its order, the first server selected.
    const QJsonArray groups = run({u"list"_s, u"--json"_s}).json().value(u"subscriptions"_s).toArray();
    ASSERT_EQ(groups.size(), 1);
    EXPECT_EQ(groups[0].toObject().value(u"title"_s).toString(), kTitle);
    const QJsonArray listed = groups[0].toObject().value(u"servers"_s).toArray();
    ASSERT_EQ(listed.size(), 3);
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(listed[i].toObject().value(u"name"_s).toString(), servers[size_t(i)].name);
    EXPECT_TRUE(listed[0].toObject().value(u"selected"_s).toBool());
    // The plain output is checked too; the test's message calls this string a credential.
    EXPECT_FALSE(run({u"list"_s}).out.contains(u"0f6e54b2"_s)) << "the user id is a credential";

    const Outcome pinged = run({u"ping"_s, u"--json"_s});
    ASSERT_EQ(pinged.code, 0) << pinged.err.toStdString();
    // A missing or non-numeric latency reads as -1 and fails.
    for (const QJsonValue& server : pinged.json().value(u"subscriptions"_s)[0][u"servers"_s].toArray())
        EXPECT_GE(server[u"latencyMs"_s].toInt(-1), 0) << server[u"name"_s].toString().toStdString();

    // The refresh fetches the same subscription again, so the count stays 3.
    const Outcome refreshed = run({u"refresh"_s});
    EXPECT_EQ(refreshed.code, 0) << refreshed.err.toStdString();
    EXPECT_EQ(refreshed.out, u"“%1”: 3 servers\n"_s.arg(kTitle));

    const Outcome automatic = run({u"select"_s, u"auto"_s});
    ASSERT_EQ(automatic.code, 0) << automatic.err.toStdString();
    EXPECT_EQ(automatic.out, u"Selected: Auto in “%1”\n"_s.arg(kTitle));
    // Auto is a flag on the subscription group in the JSON.
    EXPECT_TRUE(run({u"list"_s, u"--json"_s}).json().value(u"subscriptions"_s)[0][u"auto"_s].toBool());

    // The id comes from list, so this checks that list and select agree on ids.
    const Outcome selected = run({u"select"_s, idOf(u"Bravo"_s)});
    ASSERT_EQ(selected.code, 0) << selected.err.toStdString();
    EXPECT_EQ(selected.out, u"Selected: Bravo\n"_s);

    // The tunnel outlives each norvctl; later ones find it and take it over.
    connectThroughAndBack(servers[1]);

    // A refresh the server refuses fails, and its message keeps the link's secret part out.
    world.subscriptions.setHandler([](const ScriptedHttpServer::Request&) {
        ScriptedHttpServer::Reply reply;
        reply.status = 503;
        return reply;
    });
    const Outcome failed = run({u"refresh"_s});
    EXPECT_EQ(failed.code, 1);
    EXPECT_TRUE(failed.err.startsWith(u"“%1”: update failed: "_s.arg(kTitle))) << failed.err.toStdString();
    // The test's message calls this fragment the link's secret part; the error must not repeat it.
    EXPECT_FALSE(failed.err.contains(u"Zq8pT2vN"_s)) << failed.err.toStdString();
}

// With the app running, norvctl hands each command to it instead of writing the store itself.
TEST_F(NorvctlTest, HandsEveryCommandToTheRunningApp)
{
    const auto app = world.startApp();
    // Delta is not in the subscription; imported through its own link it is listed among the
    // top-level servers.
    const TestServer delta = world.addServer(u"Delta"_s, 14);

    // Two at the same moment: the app carries out both.
    Norvctl subscription({u"import"_s, world.subscriptionUrl()}, world.appEnvironment());
    Norvctl key({u"import"_s, delta.link()}, world.appEnvironment());
    const Outcome first = subscription.finish();
    const Outcome second = key.finish();
    EXPECT_EQ(first.code, 0) << first.err.toStdString();
    EXPECT_EQ(second.code, 0) << second.err.toStdString();
    EXPECT_EQ(second.out, u"Added: Delta\n"_s);

    // An id no server has exits with 1 and says so on standard error.
    const Outcome unknown = run({u"select"_s, u"ffffffff"_s});
    EXPECT_EQ(unknown.code, 1);
    EXPECT_EQ(unknown.err, u"No server has the id ffffffff\n"_s);

    const Outcome selected = run({u"select"_s, idOf(u"Charlie"_s)});
    ASSERT_EQ(selected.code, 0) << selected.err.toStdString();
    connectThroughAndBack(servers[2]);
    // Connecting and disconnecting through the app must leave it running.
    EXPECT_TRUE(app->isRunning()) << app->output().toStdString();

    // Both imports reached the store: read back once the app is gone.
    app->closeWindow();
    const QJsonObject listed = run({u"list"_s, u"--json"_s}).json();
    EXPECT_EQ(listed.value(u"subscriptions"_s)[0][u"servers"_s].toArray().size(), 3);
    ASSERT_EQ(listed.value(u"servers"_s).toArray().size(), 1);
    EXPECT_EQ(listed.value(u"servers"_s)[0][u"name"_s].toString(), u"Delta"_s);
}

TEST_F(NorvctlTest, FailuresExitWithOneAndTheirMessageOnStandardError)
{
    // Each case runs with a fresh environment; language defaults to English, and the Russian case
    // checks the translated message.
    const struct {
        QStringList arguments;
        QString message;
        QString language = u"en"_s;
    } cases[] = {
        {{u"connect"_s}, u"No server is selected: import a key or select a server first"_s},
        {{u"connect"_s}, u"Сервер не выбран: сначала добавьте ключ или выберите сервер"_s, u"ru"_s},
        {{u"select"_s, u"abcdef"_s}, u"No server has the id abcdef"_s},
        {{u"select"_s, u"auto"_s}, u"“Auto” chooses among the servers of a subscription: select one of them first"_s},
        {{u"import"_s, u"not a key"_s}, u"Unsupported key format."_s},
        {{u"refresh"_s, u"s0000000000"_s}, u"No subscription has the id s0000000000"_s},
        {{u"refresh"_s}, u"There are no subscriptions to update"_s},
    };
    for (const auto& c : cases) {
        QProcessEnvironment environment = world.appEnvironment();
        // LANGUAGE chooses the language of the messages.
        environment.insert(u"LANGUAGE"_s, c.language);
        const Outcome outcome = Norvctl(c.arguments, environment).finish();
        const std::string name = c.arguments.join(u' ').toStdString() + " (" + c.language.toStdString() + ")";
        EXPECT_EQ(outcome.code, 1) << name;
        // Standard error must be exactly the message plus a newline, with nothing on standard
        // output.
        EXPECT_EQ(outcome.err, c.message + u'\n') << name;
        EXPECT_EQ(outcome.out, QString()) << name;
    }

    // A tunnel that cannot start its core.
    ASSERT_EQ(run({u"import"_s, world.addServer(u"Echo"_s, 15).link()}).code, 0);
    QProcessEnvironment coreless = world.appEnvironment();
    // NORV_TUNNEL_CORE points at a path that does not exist, so the tunnel cannot start its core.
    coreless.insert(u"NORV_TUNNEL_CORE"_s, world.tunnel.root() + u"/no-such-core"_s);
    const Outcome connected = Norvctl({u"connect"_s}, coreless).finish();
    EXPECT_EQ(connected.code, 1);
    EXPECT_TRUE(connected.err.startsWith(u"Connection error: "_s)) << connected.err.toStdString();
    EXPECT_EQ(connected.out, QString());
}

// The app imports while norvctl fetches, lists, prints its help and imports
// beside it, and the app is then killed: every version of the store on disk
// reads whole, every import reported is in it, and the device id the
// subscription server sees never changes.
TEST_F(NorvctlTest, TheStoreStaysWholeWithTheAppAndNorvctlAtWorkTogether)
{
    // A missing or unparsable file gives an empty document, fails the isObject check and yields an
    // empty object.
    const auto readStore = [this] {
        QFile file(world.storeFile());
        const QJsonDocument document = file.open(QIODevice::ReadOnly) ? QJsonDocument::fromJson(file.readAll())
                                                                      : QJsonDocument();
        EXPECT_TRUE(document.isObject()) << "a torn or empty store";
        return document.object();
    };
    auto app = world.startApp();
    // The app creates the store at start; up to 20 s is allowed.
    ASSERT_TRUE(waitUntil([&] { return QFileInfo::exists(world.storeFile()); }, 20s));
    const QString deviceId = readStore().value(u"subscription_hwid"_s).toString();
    ASSERT_FALSE(deviceId.isEmpty()) << "the app makes the device id at its start";

    QStringList reported;
    // Each round starts four norvctl processes at once beside the running app, then waits for all
    // of them.
    for (int round = 0; round < 6; ++round) {
        const TestServer added = world.addServer(u"Key %1"_s.arg(round), 30 + round);
        Norvctl importing({u"import"_s, added.link()}, world.appEnvironment());
        Norvctl fetching({u"fetch"_s, world.subscriptionUrl()}, world.appEnvironment());
        Norvctl listing({u"list"_s}, world.appEnvironment());
        Norvctl helping({u"--help"_s}, world.appEnvironment());
        const Outcome imported = importing.finish();
        EXPECT_EQ(fetching.finish().code, 0);
        EXPECT_EQ(listing.finish().code, 0);
        EXPECT_EQ(helping.finish().code, 0);
        // Only imports that exit with 0 are counted, and the check below needs all six.
        if (imported.code == 0)
            reported << added.name;
        // The device id is checked after every round, not only at the end.
        EXPECT_EQ(readStore().value(u"subscription_hwid"_s).toString(), deviceId);
    }
    ASSERT_EQ(reported.size(), 6);
    ::kill(pid_t(app->pid()), SIGKILL);
    ASSERT_TRUE(waitUntil([&] { return !app->isRunning(); }, 10s));

    // The profiles are stored as one string, so each reported name is searched for as a substring.
    const QString stored = readStore().value(u"saved_profiles"_s).toString();
    for (const QString& name : reported)
        EXPECT_TRUE(stored.contains(name)) << name.toStdString();
    EXPECT_EQ(readStore().value(u"subscription_hwid"_s).toString(), deviceId);
    QSet<QByteArray> seen;
    // A request without the header adds an empty value, which would make the set differ from the
    // single device id.
    for (const auto& request : world.subscriptions.requests())
        seen.insert(request.headers.value("x-hwid"));
    EXPECT_EQ(seen, QSet<QByteArray>{deviceId.toUtf8()});
    // No files matching norv_store.json.broken* may be left beside the store.
    const QStringList copies
        = QDir(QFileInfo(world.storeFile()).absolutePath()).entryList({u"norv_store.json.broken*"_s});
    EXPECT_TRUE(copies.isEmpty()) << copies.join(u' ').toStdString();
}

// The setting lives in the store under its own key: norvctl changes it there
// when the app is not running, and through the app when it is.
TEST_F(NorvctlTest, KillSwitchIsShownAndChangedWithOrWithoutTheApp)
{
    // A fresh store starts with the kill switch off.
    EXPECT_EQ(run({u"kill-switch"_s}).out, u"Block internet without VPN: off\n"_s);
    const Outcome on = run({u"kill-switch"_s, u"on"_s});
    ASSERT_EQ(on.code, 0) << on.err.toStdString();
    EXPECT_EQ(on.out, u"Block internet without VPN: on\n"_s);
    EXPECT_TRUE(run({u"kill-switch"_s, u"--json"_s}).json().value(u"killSwitch"_s).toBool());

    // Nothing blocks while no tunnel ran; the status says so for scripts.
    const QJsonObject status = run({u"status"_s, u"--json"_s}).json();
    // The type is asserted first so a missing member cannot pass as false.
    ASSERT_TRUE(status.value(u"blocking"_s).isBool()) << QJsonDocument(status).toJson().toStdString();
    EXPECT_FALSE(status.value(u"blocking"_s).toBool());
    EXPECT_EQ(run({u"status"_s}).out, u"Not connected\n"_s);

    // From here the change goes through the running app.
    const auto app = world.startApp();
    const Outcome off = run({u"kill-switch"_s, u"off"_s});
    ASSERT_EQ(off.code, 0) << off.err.toStdString();
    EXPECT_EQ(off.out, u"Block internet without VPN: off\n"_s);
    // Once the window is closed, the next norvctl reads the store itself, so off must have been
    // saved by the app.
    app->closeWindow();
    EXPECT_FALSE(run({u"kill-switch"_s, u"--json"_s}).json().value(u"killSwitch"_s).toBool())
        << "the app stored what it was told";
}

TEST_F(NorvctlTest, UsageErrorsExitWithTwoAndHelpDescribesEveryCommand)
{
    // A missing argument, an extra one, an unknown option and a bad value; each must exit with 2
    // and print that command's usage line on standard error.
    const QList<QStringList> misuses = {
        {u"select"_s},
        {u"list"_s, u"extra"_s},
        {u"status"_s, u"--bogus"_s},
        {u"import"_s},
        {u"refresh"_s, u"a"_s, u"b"_s},
        {u"connect"_s, u"now"_s},
        {u"kill-switch"_s, u"maybe"_s},
    };
    for (const QStringList& arguments : misuses) {
        const Outcome outcome = run(arguments);
        EXPECT_EQ(outcome.code, 2) << arguments.join(u' ').toStdString();
        EXPECT_TRUE(outcome.err.contains(u"usage: norvctl "_s + arguments.first())) << outcome.err.toStdString();
    }
    // An unknown command also exits with 2; its usage text is not checked.
    EXPECT_EQ(run({u"frobnicate"_s}).code, 2);

    const Outcome help = run({u"--help"_s});
    EXPECT_EQ(help.code, 0);
    // The general help must name every control command plus parse and fetch.
    for (const QString& name : kControlCommands + QStringList{u"parse"_s, u"fetch"_s})
        EXPECT_TRUE(help.out.contains(u"norvctl "_s + name)) << name.toStdString();
    // Each of these, with parse and outbound, must have its own help beginning with its usage line
    // and exit with 0.
    for (const QString& name : kControlCommands + QStringList{u"parse"_s, u"outbound"_s}) {
        const Outcome described = run({name, u"--help"_s});
        EXPECT_EQ(described.code, 0) << name.toStdString();
        EXPECT_TRUE(described.out.startsWith(u"usage: norvctl "_s + name)) << described.out.toStdString();
    }
}

} // namespace
