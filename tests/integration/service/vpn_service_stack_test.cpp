// The VPN service as the app uses it, over the real plug-in, norv-tunnel and
// the fake core: a whole connection, then a restarted app taking it over.
#include <csignal>

#include <QTest>
#include <gtest/gtest.h>

#include "qt_printers.h"

#include "services/xray/xray_vpn_engine.h"
#include "test_support.h"
#include "vpn_stack.h"

using namespace std::chrono_literals;
using namespace Qt::StringLiterals;
using norv::VpnConnectionStatus;
using testsupport::runTask;
using testsupport::TunnelTestEnvironment;
using testsupport::VpnStack;

namespace {

// The tag set a three-server session runs, whichever server is pinned; QSet comparison ignores
// order, so only which tags run matters.
const QSet<QString> kThreeServers = {u"server-1"_s, u"server-2"_s, u"server-3"_s};

// Builds the text attached to failed assertions: every status heard in order, the errors joined by
// " | " and the number of traffic samples, so a timed-out wait shows how far the connection got.
std::string describe(const VpnStack& stack)
{
    QStringList statuses;
    for (VpnConnectionStatus status : stack.statuses)
        statuses << norv::vpnConnectionStatusName(status);
    // The two-string arg fills %1 and %2; the chained integer arg then fills the lowest marker
    // left, %3, with the sample count.
    return u"statuses: %1; errors: %2; samples: %3"_s.arg(statuses.join(u", "_s), stack.errors.join(u" | "_s))
        .arg(stack.traffic.size())
        .toStdString();
}

// A plain text search of the serialized configuration, so it matches only when the key and value
// appear exactly as "balancerTag":"auto", with no space after the colon.
bool balances(const QString& coreConfiguration)
{
    return coreConfiguration.contains(u"\"balancerTag\":\"auto\""_s);
}

} // namespace

TEST(VpnServiceStack, ConnectsMeasuresSwitchesStopsAndIsTakenOverByARestartedApp)
{
    VpnStack stack;
    // Server 2 is marked dead before the session starts, so the delay measurement later gives -1
    // for it while servers 1 and 3 answer.
    stack.setDeadAddresses({VpnStack::serverAddress(2)});

    // Connected, pinned to the third server.
    runTask(stack.service().startSession(VpnStack::session(3, u"server-3"_s)), 40s);
    ASSERT_TRUE(stack.waitForStatus(VpnConnectionStatus::started)) << describe(stack);
    // Pinning server-3 still leaves all three outbounds running, which is what lets the later
    // switch to "auto" happen inside the running core.
    EXPECT_EQ(stack.service().runningTags(), kThreeServers);
    ASSERT_TRUE(stack.service().connectedAt());
    EXPECT_LE(*stack.service().connectedAt(), QDateTime::currentDateTime());
    EXPECT_FALSE(balances(stack.coreConfiguration())) << "a pinned server routes alone";

    // Traffic: the fake core counts 10,000 bytes up and 20,000 down a second.
    ASSERT_TRUE(testsupport::waitUntil([&] { return stack.traffic.size() >= 3; }, 10s)) << describe(stack);
    // Each bound is half or double the fake core's rate: 10,000 up gives 5,000 to 20,000 and
    // 20,000 down gives 10,000 to 40,000, which leaves room for sampling intervals a little off
    // one second. as_const keeps the loop from detaching the list.
    for (const norv::VpnTraffic& sample : std::as_const(stack.traffic)) {
        EXPECT_GT(sample.up, 5000) << sample.up;
        EXPECT_LT(sample.up, 20000) << sample.up;
        EXPECT_GT(sample.down, 10000) << sample.down;
        EXPECT_LT(sample.down, 40000) << sample.down;
    }

    // Delays: one per server, through the core; the dead one gives -1.
    runTask(stack.service().urlTestAll(), 30s);
    ASSERT_TRUE(testsupport::waitUntil([&] { return stack.delays.size() == 3; }));
    EXPECT_EQ(stack.delays.value(u"server-2"_s), -1);
    for (const QString& tag : {u"server-1"_s, u"server-3"_s}) {
        // The default -2 makes a tag with no delay fail the non-negative check instead of slipping
        // through as 0.
        EXPECT_GE(stack.delays.value(tag, -2), 0) << tag.toStdString();
        EXPECT_LT(stack.delays.value(tag, -2), 10000) << tag.toStdString();
    }

    // Back to balancing: the running core is given the new configuration and
    // the connection stays up.
    const qsizetype statusesBefore = stack.statuses.size();
    // "auto" clears the pin: the expected result is no selected id and a balancer in the
    // configuration, with the core reloaded rather than restarted.
    runTask(stack.service().selectServer(u"auto"_s), 40s);
    EXPECT_TRUE(balances(stack.coreConfiguration()));
    ASSERT_TRUE(stack.service().current());
    EXPECT_EQ(stack.service().current()->selectedId, std::nullopt);
    // Gives any late status from the reload 300 ms to arrive before the slice after statusesBefore
    // is compared.
    QTest::qWait(300);
    // After its answer the tunnel says again that it runs, and nothing else.
    EXPECT_EQ(stack.statuses.mid(statusesBefore), QList<VpnConnectionStatus>{VpnConnectionStatus::started})
        << "the reload dropped the connection";
    EXPECT_TRUE(stack.errors.isEmpty()) << stack.errors.join(u'\n').toStdString();

    runTask(stack.service().stopVpn(), 20s);
    ASSERT_TRUE(stack.waitForStatus(VpnConnectionStatus::stopped)) << describe(stack);
    // After the stop the service keeps neither a current session nor running tags.
    EXPECT_FALSE(stack.service().current());
    EXPECT_TRUE(stack.service().runningTags().isEmpty());
    EXPECT_TRUE(stack.errors.isEmpty()) << stack.errors.join(u'\n').toStdString();

    // Connected again; then the app quits and a new one starts while the
    // tunnel keeps running.
    runTask(stack.service().startSession(VpnStack::session(3)), 40s);
    ASSERT_TRUE(stack.waitForStatus(VpnConnectionStatus::started)) << describe(stack);
    const qint64 extension = stack.extensionPid();
    ASSERT_GT(extension, 0);
    // The next assertion checks that the restart leaves the service without an engine while the
    // extension process keeps running.
    stack.restartApp();
    ASSERT_FALSE(stack.service().engine());

    // Attaching, without starting anything, must find the running tunnel and report it as started.
    stack.service().attach();
    ASSERT_TRUE(stack.waitForStatus(VpnConnectionStatus::started)) << describe(stack);
    EXPECT_EQ(stack.service().runningTags(), kThreeServers) << "read back from the last configuration";
    // Same pid: the tunnel attached to is the one started before the restart, not a new one.
    EXPECT_EQ(stack.extensionPid(), extension);
    // A session that differs from the running one is refused and leaves current() empty; only the
    // session that started this tunnel is adopted.
    EXPECT_FALSE(stack.service().adoptSession(VpnStack::session(2)));
    EXPECT_FALSE(stack.service().current());
    EXPECT_TRUE(stack.service().adoptSession(VpnStack::session(3)));
    ASSERT_TRUE(stack.service().current());
    EXPECT_EQ(stack.service().current()->tags(), kThreeServers);

    // The adopted tunnel is the new app's to drive.
    EXPECT_TRUE(testsupport::waitUntil([&] { return !stack.traffic.isEmpty(); }, 10s));
    // Stopping from the new app must end the adopted extension, which waitForExit then confirms.
    runTask(stack.service().stopVpn(), 20s);
    ASSERT_TRUE(stack.waitForStatus(VpnConnectionStatus::stopped)) << describe(stack);
    EXPECT_TRUE(stack.environment.waitForExit(extension));
}

TEST(VpnServiceStack, AKilledCoreOrExtensionLeavesTheUserDisconnectedWithAnErrorAndNothingRunning)
{
    // Each case names the process to kill and the text the last error must contain.
    const struct {
        const char* name;
        bool killCore; // else the extension
        QString error;
    } cases[] = {
        {"the core killed", true, u"The proxy core crashed"_s},
        {"the extension killed", false, u"The tunnel extension stopped unexpectedly"_s},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        VpnStack stack;
        runTask(stack.service().startSession(VpnStack::session(2)), 40s);
        ASSERT_TRUE(stack.waitForStatus(VpnConnectionStatus::started)) << describe(stack);
        const qint64 extension = stack.extensionPid();
        ASSERT_GT(extension, 0);
        stack.environment.track(extension);
        // The core is found as a child process of the extension; exactly one is expected.
        const QList<qint64> cores = TunnelTestEnvironment::childrenOf(extension);
        ASSERT_EQ(cores.size(), 1) << "the extension runs one core";

        // SIGKILL cannot be caught, so the killed process gets no chance to report or clean up;
        // the test checks the other side notices anyway.
        ASSERT_EQ(::kill(static_cast<pid_t>(c.killCore ? cores[0] : extension), SIGKILL), 0);
        ASSERT_TRUE(stack.waitForStatus(VpnConnectionStatus::stopped)) << describe(stack);
        ASSERT_TRUE(testsupport::waitUntil([&] { return !stack.errors.isEmpty(); })) << describe(stack);
        EXPECT_TRUE(stack.errors.last().contains(c.error)) << describe(stack);
        EXPECT_FALSE(stack.service().current());
        EXPECT_TRUE(stack.service().runningTags().isEmpty());
        // Whichever one was killed, both must be gone afterwards.
        EXPECT_TRUE(TunnelTestEnvironment::waitForExit(extension)) << "the extension outlived its core";
        EXPECT_TRUE(TunnelTestEnvironment::waitForExit(cores[0])) << "the core outlived its extension";

        // Nothing is left in the way of the next connection.
        stack.errors.clear();
        // A new session after the crash proves nothing stale blocks it; the different pid checked
        // below shows a fresh extension.
        runTask(stack.service().startSession(VpnStack::session(2)), 40s);
        ASSERT_TRUE(stack.waitForStatus(VpnConnectionStatus::started)) << describe(stack);
        EXPECT_NE(stack.extensionPid(), extension);
        runTask(stack.service().stopVpn(), 20s);
        ASSERT_TRUE(stack.waitForStatus(VpnConnectionStatus::stopped)) << describe(stack);
        EXPECT_TRUE(stack.errors.isEmpty()) << describe(stack);
    }
}
