/*
 * Tests DesktopTray's exit path and its live hook over a window. Exit builds a
 * DesktopTray::Platform from two counters and a stop coroutine that each test swaps, so a test can
 * count how often the VPN stop ran and how often the window was destroyed. The first three tests
 * call exit directly with a repeated request, a throwing stop, a stop that outlasts the limit, and
 * an instant stop. DesktopTrayHookTest then starts the hook over a shown QWindow and a fixture
 * state. It switches tray availability through trayShown, records notifications as "title | body"
 * in told, and checks closing, notifications, the tray icon and the remembered tray hint.
 */
#include <memory>

#include <gtest/gtest.h>

#include <QCoro/QCoroTimer>
#include <QSignalSpy>
#include <QTimer>
#include <QWindow>

#include "../state/app_state_fixture.h"
#include "features/shell/desktop_tray.h"
#include "test_support.h"
#include "utils/exception.h"
#include "utils/logger.h"

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;
using norv::ConnectionStatus;
using norv::DesktopEvent;
using norv::DesktopTray;
using norv::VpnConnectionStatus;

namespace {

// Awaits a single-shot QTimer that lives in the coroutine frame, so the coroutine resumes from the
// event loop after the delay instead of blocking.
QCoro::Task<void> sleepFor(std::chrono::milliseconds delay)
{
    QTimer timer;
    timer.setSingleShot(true);
    timer.start(delay);
    co_await timer;
}

// Counts stop calls and window destructions. stop is the behaviour the current test gives to
// stopping the VPN.
struct Exit {
    int stops = 0;
    int destroyed = 0;
    std::function<QCoro::Task<void>()> stop;

    // The lambdas capture this, so an Exit must outlive any tray built from its platform. Each
    // stop call is counted first and then handed to whatever stop holds at that moment; 200ms is
    // the third Platform value.
    DesktopTray::Platform platform()
    {
        return {[this]() {
                    ++stops;
                    return stop();
                },
                [this]() { ++destroyed; }, 200ms};
    }
};

// The flag is held by a shared_ptr so it stays alive for as long as either the test or the
// still-running coroutine holds it. This lets the test see when the hanging stop finally ends.
QCoro::Task<void> sleepThenMark(std::chrono::milliseconds duration, std::shared_ptr<bool> ended)
{
    co_await sleepFor(duration);
    *ended = true;
}

// Returns the newest message in the shared VPN log buffer, or an empty string when the buffer is
// empty.
QString lastLogLine()
{
    const auto& entries = norv::vpnLogBuffer().entries();
    return entries.isEmpty() ? QString() : entries.last().message;
}

} // namespace

// Both onWindowClose and quit ask the app to end. The extra 50 ms after the destruction gives a
// second stop or destroy time to appear before the counts are checked.
TEST(DesktopTrayExit, TwoClosesStopTheVpnAndDestroyTheWindowOnce)
{
    Exit exit;
    exit.stop = []() { return sleepFor(20ms); };
    DesktopTray tray(exit.platform());
    tray.onWindowClose();
    tray.quit();
    ASSERT_TRUE(testsupport::waitUntil([&]() { return exit.destroyed > 0; }));
    testsupport::runTask(sleepFor(50ms));
    EXPECT_EQ(exit.stops, 1);
    EXPECT_EQ(exit.destroyed, 1);
}

// Whether the stop throws or runs far longer than allowed, the window is destroyed exactly once
// and a "✗ stopVpn" line is logged.
TEST(DesktopTrayExit, AFailingOrHangingStopNeverKeepsTheWindow)
{
    norv::vpnLogBuffer().clear();
    Exit failing;
    failing.stop = []() -> QCoro::Task<void> {
        co_await sleepFor(1ms);
        throw norv::Exception(u"no tunnel"_s);
    };
    DesktopTray first(failing.platform());
    // The stop throws after 1 ms, and the exception's text ends up in the log line.
    testsupport::runTask(first.exit());
    EXPECT_EQ(failing.destroyed, 1);
    EXPECT_EQ(lastLogLine(), u"✗ stopVpn при выходе: Exception: no tunnel"_s);

    // Far past the limit, yet it ends before the test does, so that nothing
    // is left waiting.
    Exit hanging;
    auto hangingEnded = std::make_shared<bool>(false);
    hanging.stop = [hangingEnded]() { return sleepThenMark(1s, hangingEnded); };
    DesktopTray second(hanging.platform());
    // runTask is given 2 s so that exit, rather than the 1 s stop, decides when the task ends.
    testsupport::runTask(second.exit(), 2s);
    EXPECT_EQ(hanging.destroyed, 1);
    EXPECT_TRUE(lastLogLine().startsWith(u"✗ stopVpn при выходе: "_s)) << lastLogLine().toStdString();
    // This waits for the hanging stop to finish, so its timer doesn't fire after the test. The
    // destroy count staying at 1 shows that a late end does not destroy the window again.
    ASSERT_TRUE(testsupport::waitUntil([&] { return *hangingEnded; }));
    EXPECT_EQ(hanging.destroyed, 1);
}

// A stop that ends at once is no failure, so the log stays empty.
TEST(DesktopTrayExit, AStopThatEndsAtOnceLogsNothing)
{
    norv::vpnLogBuffer().clear();
    Exit quick;
    quick.stop = []() -> QCoro::Task<void> { co_return; };
    DesktopTray tray(quick.platform());
    testsupport::runTask(tray.exit());
    EXPECT_EQ(quick.destroyed, 1);
    EXPECT_TRUE(norv::vpnLogBuffer().isEmpty());
}

namespace {

// The live hook over a shown window and a state on the fake service; the
// desktop's tray is switched on and off by the test and notifications are
// recorded.
class DesktopTrayHookTest : public testsupport::AppStateFixture {
protected:
    // The window must really be exposed before a test runs, because closing and hiding act on a
    // real platform window.
    void SetUp() override
    {
        AppStateFixture::SetUp();
        window.resize(200, 200);
        window.show();
        ASSERT_TRUE(testsupport::waitUntil([&] { return window.isExposed(); }));
    }
    void TearDown() override
    {
        // The hook is destroyed first, while the state and store it points at still exist in the
        // fixture.
        hook.reset();
        AppStateFixture::TearDown();
    }

    // Makes and binds a state only if the test hasn't already made one. trayAvailable reads
    // trayShown each time it is called, so a test sets trayShown before startHook.
    DesktopTray& startHook()
    {
        if (!state)
            makeState().bindVpnStatus();
        DesktopTray::Options options;
        options.state = state.get();
        options.window = &window;
        options.store = &store();
        options.platform = exit.platform();
        options.trayAvailable = [this] { return trayShown; };
        options.notify = [this](const DesktopEvent& event) { told.append(event.title + u" | "_s + event.body); };
        hook = DesktopTray::start(std::move(options));
        return *hook;
    }

    // Sends the window the close its close button sends; true when it went.
    bool closeWindow() { return window.close(); }

    // connect can return before the status changes, so this waits until the state reports
    // connected.
    void connectNow()
    {
        testsupport::runTask(state->connect());
        ASSERT_TRUE(testsupport::waitUntil([&] { return state->status() == ConnectionStatus::connected; }));
    }

    // The window is hidden here, so the events that follow happen while it is out of sight.
    void hideWindow()
    {
        window.hide();
        ASSERT_FALSE(window.isVisible());
    }

    QWindow window;
    // The default stop ends at once; the hook tests only count its calls.
    Exit exit{.stop = []() -> QCoro::Task<void> { co_return; }};
    bool trayShown = true;
    QStringList told;
    std::unique_ptr<DesktopTray> hook;
};

} // namespace

// With a tray, closing hides the window and the app and VPN keep running. A "keeps running" notice
// comes on the first close only. Resetting and restarting the hook over the same store shows that
// the hint is remembered under kTrayHintShownKey.
TEST_F(DesktopTrayHookTest, WithATrayClosingHidesTheWindowAndSaysSoTheFirstTimeOnly)
{
    startHook();
    closeWindow();
    EXPECT_FALSE(window.isVisible());
    EXPECT_EQ(exit.stops + exit.destroyed, 0) << "the app and the VPN keep running";
    ASSERT_EQ(told.size(), 1);
    EXPECT_TRUE(told[0].startsWith(u"Norv VPN keeps running | "_s)) << told[0].toStdString();

    hook->reveal();
    EXPECT_TRUE(window.isVisible());
    closeWindow();
    // A later start of the app remembers it from the store.
    hook.reset();
    window.show();
    startHook();
    closeWindow();
    EXPECT_FALSE(window.isVisible());
    EXPECT_EQ(told.size(), 1);
    EXPECT_TRUE(store().getBool(QString::fromLatin1(DesktopTray::kTrayHintShownKey)));
}

// Without a tray, while connected, the close action is ask: close() returns false,
// closeQuestionRequested fires once and the window stays. After disconnecting, the close goes
// through and the app ends without calling stop, because the VPN is already off.
TEST_F(DesktopTrayHookTest, WithoutATrayClosingAsksOnlyWhileTheVpnIsOn)
{
    trayShown = false;
    makeState().bindVpnStatus();
    testsupport::runTask(state->importKey(testsupport::vlessLink(u"a.example"_s, u"A"_s)));
    DesktopTray& tray = startHook();
    QSignalSpy asked(&tray, &DesktopTray::closeQuestionRequested);

    connectNow();
    EXPECT_EQ(tray.closeAction(), norv::CloseAction::ask);
    EXPECT_FALSE(closeWindow());
    EXPECT_EQ(asked.size(), 1);
    EXPECT_TRUE(window.isVisible());

    testsupport::runTask(state->disconnect());
    EXPECT_EQ(tray.closeAction(), norv::CloseAction::close);
    EXPECT_TRUE(closeWindow());
    EXPECT_EQ(asked.size(), 1);
    EXPECT_TRUE(testsupport::waitUntil([&] { return exit.destroyed == 1; })) << "the app ends with its window";
    EXPECT_EQ(exit.stops, 0);
    EXPECT_TRUE(told.isEmpty());
}

// The kill switch is on, so the drop below leaves traffic blocked and the icon moves from error to
// blocked.
TEST_F(DesktopTrayHookTest, EventsWhileHiddenNotifyOnceEach)
{
    makeState().bindVpnStatus();
    testsupport::runTask(state->importKey(testsupport::vlessLink(u"a.example"_s, u"A"_s)));
    testsupport::runTask(state->setKillSwitch(true));
    startHook();
    hideWindow();

    connectNow();
    // A drop told twice (the status and the error) is one event.
    Q_EMIT vpn.error(u"core exited"_s);
    Q_EMIT vpn.error(u"core exited"_s);
    vpn.report(VpnConnectionStatus::stopped);
    ASSERT_TRUE(testsupport::waitUntil([&] { return state->status() == ConnectionStatus::disconnected; }));
    EXPECT_EQ(hook->view().icon, norv::TrayIcon::error);
    vpn.reportBlocking(true);
    EXPECT_EQ(hook->view().icon, norv::TrayIcon::blocked);
    // A bare changed() signal must not add a notification.
    Q_EMIT state->changed();
    Q_EMIT state->serverSwitched(u"A"_s, u"B"_s);
    EXPECT_EQ(told, (QStringList{u"VPN disconnected | core exited"_s,
                                 u"Internet blocked | The VPN is off and blocking keeps traffic from leaving. "
                                 u"Reconnect or turn off blocking in Norv VPN."_s,
                                 u"Server switched | “A” isn’t responding – switched to “B”"_s}));

    // The same drop after the tunnel ran again is a new event.
    told.clear();
    // Lifting the block and connecting again ends the drop, so the same error text counts as a new
    // event.
    vpn.reportBlocking(false);
    connectNow();
    EXPECT_EQ(hook->view().icon, norv::TrayIcon::connected);
    Q_EMIT vpn.error(u"core exited"_s);
    EXPECT_EQ(told, QStringList{u"VPN disconnected | core exited"_s});
}

// A failure that existed before the hook started is not told. A new failure, a bad body after an
// HTTP 500, is told once, and repeating that same failure is not told again.
TEST_F(DesktopTrayHookTest, AFailedSubscriptionUpdateIsToldWhileHiddenAndOldFailuresAreNot)
{
    makeState();
    const QString id = importServers(u"/sub"_s, {u"a.example"_s, u"b.example"_s});
    served[u"/sub"_s].status = 500;
    testsupport::runTask(state->refreshSubscription(id));
    ASSERT_TRUE(state->subscriptions().first().lastError);
    startHook();
    hideWindow();
    EXPECT_TRUE(told.isEmpty()) << "known before the app started";

    served[u"/sub"_s] = {200, "not a subscription", {}};
    testsupport::runTask(state->refreshSubscription(id));
    ASSERT_EQ(told.size(), 1);
    EXPECT_TRUE(told[0].startsWith(u"Couldn’t update “Norv” | "_s)) << told[0].toStdString();
    testsupport::runTask(state->refreshSubscription(id));
    EXPECT_EQ(told.size(), 1) << "the same failure again";
}
