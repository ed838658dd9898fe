/*
 * Tests two start-up pieces. The uncaught-error hook reports an exception that escapes a detached
 * coroutine through the Qt message handler and does not stop the event loop. prepareWindow brings
 * a window out of full-screen, maximised or minimised state and applies the given size, minimum
 * size and title.
 */
#include <QTimer>
#include <QWindow>

#include <gtest/gtest.h>

#include "dispatcher.h"
#include "error_hooks.h"
#include "test_support.h"
#include "window_setup.h"

#include <QCoro/QCoroTimer>

namespace {

QStringList captured;

// Records each message so the test can count and inspect them.
void capture(QtMsgType, const QMessageLogContext&, const QString& message)
{
    captured << message;
}

QCoro::Task<void> failLater()
{
    QTimer timer;
    timer.setSingleShot(true);
    timer.start(5);
    co_await timer;
    throw std::runtime_error("boom");
}

} // namespace

TEST(UncaughtErrorHook, PrintsTheErrorAndKeepsTheLoopRunning)
{
    norv::installUncaughtErrorHook();
    captured.clear();
    auto previous = qInstallMessageHandler(capture);

    toolkit::detach(failLater());
    bool laterTimerFired = false;
    // A timer due well after the 5 ms failure shows that the loop still runs after the throw.
    QTimer::singleShot(50, [&] { laterTimerFired = true; });
    const bool ran = testsupport::waitUntil([&] { return laterTimerFired; });
    // The previous handler is restored before any assertion, so a failing check does not leave
    // capture installed for later tests.
    qInstallMessageHandler(previous);

    ASSERT_TRUE(ran);
    // Exactly one message, so the error is reported once.
    ASSERT_EQ(captured.size(), 1);
    EXPECT_TRUE(captured.first().startsWith(QStringLiteral("Uncaught error: boom\n")))
        << captured.first().toStdString();
}

TEST(WindowSetup, BringsTheWindowBackToItsNormalSize)
{
    for (auto state : {Qt::WindowFullScreen, Qt::WindowMaximized, Qt::WindowMinimized}) {
        QWindow window;
        window.setWindowState(state);
        window.show();
        toolkit::prepareWindow(&window, {QSize(420, 760), QSize(360, 600), true, QStringLiteral("Norv VPN")});
        EXPECT_EQ(window.windowStates(), Qt::WindowNoState);
        EXPECT_EQ(window.size(), QSize(420, 760));
        EXPECT_EQ(window.minimumSize(), QSize(360, 600));
        EXPECT_EQ(window.title(), QStringLiteral("Norv VPN"));
        EXPECT_TRUE(window.isVisible());
    }
}
