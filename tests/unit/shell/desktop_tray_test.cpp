#include <memory>

#include <gtest/gtest.h>

#include <QCoro/QCoroTimer>
#include <QTimer>

#include "features/shell/desktop_tray.h"
#include "test_support.h"
#include "utils/exception.h"
#include "utils/logger.h"

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;
using norv::DesktopTray;

namespace {

QCoro::Task<void> sleepFor(std::chrono::milliseconds delay)
{
    QTimer timer;
    timer.setSingleShot(true);
    timer.start(delay);
    co_await timer;
}

struct Exit {
    int stops = 0;
    int destroyed = 0;
    std::function<QCoro::Task<void>()> stop;

    DesktopTray tray()
    {
        return DesktopTray({[this]() {
                                ++stops;
                                return stop();
                            },
                            [this]() { ++destroyed; }, 200ms});
    }
};

QCoro::Task<void> sleepThenMark(std::chrono::milliseconds duration, std::shared_ptr<bool> ended)
{
    co_await sleepFor(duration);
    *ended = true;
}

QString lastLogLine()
{
    const auto& entries = norv::vpnLogBuffer().entries();
    return entries.isEmpty() ? QString() : entries.last().message;
}

} // namespace

TEST(DesktopTray, ThisEditionHasNoTrayAndRevealsNothing)
{
    EXPECT_EQ(testsupport::runTask(DesktopTray::start()), nullptr);
    testsupport::runTask(DesktopTray::reveal());
}

TEST(DesktopTray, TwoClosesStopTheVpnAndDestroyTheWindowOnce)
{
    Exit exit;
    exit.stop = []() { return sleepFor(20ms); };
    DesktopTray tray = exit.tray();
    tray.onWindowClose();
    tray.onWindowClose();
    ASSERT_TRUE(testsupport::waitUntil([&]() { return exit.destroyed > 0; }));
    testsupport::runTask(sleepFor(50ms));
    EXPECT_EQ(exit.stops, 1);
    EXPECT_EQ(exit.destroyed, 1);
}

TEST(DesktopTray, AFailingOrHangingStopNeverKeepsTheWindow)
{
    norv::vpnLogBuffer().clear();
    Exit failing;
    failing.stop = []() -> QCoro::Task<void> {
        co_await sleepFor(1ms);
        throw norv::Exception(u"no tunnel"_s);
    };
    DesktopTray first = failing.tray();
    testsupport::runTask(first.exit());
    EXPECT_EQ(failing.destroyed, 1);
    EXPECT_EQ(lastLogLine(), u"✗ stopVpn при выходе: Exception: no tunnel"_s);

    // Far past the limit, yet it ends before the test does, so that nothing
    // is left waiting.
    Exit hanging;
    auto hangingEnded = std::make_shared<bool>(false);
    hanging.stop = [hangingEnded]() { return sleepThenMark(1s, hangingEnded); };
    DesktopTray second = hanging.tray();
    testsupport::runTask(second.exit(), 2s);
    EXPECT_EQ(hanging.destroyed, 1);
    EXPECT_TRUE(lastLogLine().startsWith(u"✗ stopVpn при выходе: "_s)) << lastLogLine().toStdString();
    ASSERT_TRUE(testsupport::waitUntil([&] { return *hangingEnded; }));
    EXPECT_EQ(hanging.destroyed, 1);
}

TEST(DesktopTray, AStopThatEndsAtOnceLogsNothing)
{
    norv::vpnLogBuffer().clear();
    Exit quick;
    quick.stop = []() -> QCoro::Task<void> { co_return; };
    DesktopTray tray = quick.tray();
    testsupport::runTask(tray.exit());
    EXPECT_EQ(quick.destroyed, 1);
    EXPECT_TRUE(norv::vpnLogBuffer().isEmpty());
}
