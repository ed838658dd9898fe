// The real app on an X display, as a person first meets it: it starts empty,
// a norv:// link handed to a second launch imports a subscription, the
// servers show with their latencies, the power button connects through
// norv-tunnel running the fake core, the timer and speeds run, and a second
// tap disconnects. A picture of the window is taken at each step into
// NORV_TOUR_SCREENSHOTS (or a temporary folder).
#include <gtest/gtest.h>

#include <algorithm>

#include <QElapsedTimer>
#include <QProcess>
#include <QTemporaryDir>
#include <QUrl>

#include "journey_environment.h"
#include "test_support.h"
#include "virtual_display.h"
#include "vpn_stack.h"

using namespace Qt::StringLiterals;
using namespace testsupport;

namespace {

class Tour : public ::testing::Test {
protected:
    void SetUp() override
    {
        const QString wanted = qEnvironmentVariable("NORV_TOUR_SCREENSHOTS");
        shots = wanted.isEmpty() ? scratch.path() : wanted;
        QDir().mkpath(shots);
        world.display = display.name();
    }

    // The window as the X server draws it. A grab can miss while the window
    // is being redrawn: it is tried a few times.
    void picture(const QString& step)
    {
        const QString file = shots + u"/"_s + step + u".png"_s;
        QString error;
        for (int attempt = 0; attempt < 5; ++attempt) {
            QProcess grab;
            grab.start(u"import"_s, {u"-display"_s, display.name(), u"-window"_s, windowId(), file});
            if (!waitUntil([&] { return grab.state() == QProcess::NotRunning; }, std::chrono::seconds(10))) {
                grab.kill();
                grab.waitForFinished();
            }
            if (grab.exitStatus() == QProcess::NormalExit && grab.exitCode() == 0)
                return;
            error = QString::fromUtf8(grab.readAllStandardError());
        }
        FAIL() << "no picture of " << step.toStdString() << ": " << error.toStdString();
    }

    // Lets the button's colour change run out.
    void settle()
    {
        QElapsedTimer clock;
        clock.start();
        waitUntil([&] { return clock.elapsed() > 600; }, std::chrono::seconds(2));
    }

    // The id of the app's main window: the one with the app's class, whatever
    // the program's file is called (Qt keeps a small unmapped window of the
    // same title beside it).
    QString windowId()
    {
        QProcess info;
        info.start(u"xwininfo"_s, {u"-display"_s, display.name(), u"-root"_s, u"-children"_s});
        waitUntil([&] { return info.state() == QProcess::NotRunning; }, std::chrono::seconds(10));
        const QRegularExpression id(u"(0x[0-9a-f]+) \"Norv VPN\": \\(\"[^\"]*\" \"norv-vpn\"\\)"_s);
        return id.match(QString::fromUtf8(info.readAllStandardOutput())).captured(1);
    }

    QTemporaryDir scratch;
    QString shots;
    VirtualDisplay display;
    JourneyEnvironment world;
};

TEST_F(Tour, ImportsThroughALinkConnectsAndDisconnects)
{
    const std::vector<TestServer> servers = {world.addServer(u"Alpha"_s, 21), world.addServer(u"Bravo"_s, 22),
                                             world.addServer(u"Charlie"_s, 23)};
    world.serveSubscription(u"Loopback Pool"_s, servers);
    const auto app = world.startApp();
    app->waitForShown(u"powerButton"_s);
    picture(u"1-first-start"_s);

    const QString link = u"norv://import?url="_s
                         + QString::fromLatin1(QUrl::toPercentEncoding(world.subscriptionUrl()));
    ASSERT_EQ(world.launchAgain({link}), 0);
    app->waitForShown(u"noticeText"_s, u"Subscription “Loopback Pool”: 3 servers"_s, std::chrono::seconds(20));
    picture(u"2-imported"_s);

    app->click(u"tab1"_s);
    for (const TestServer& server : servers)
        app->waitFor(u"a latency for %1"_s.arg(server.name), [&] {
            const QStringList texts
                = app->shownItem(u"row_*"_s, server.name).value(u"texts"_s).toVariant().toStringList();
            return texts.filter(QRegularExpression(u"^\\d+ ms$"_s)).size() == 1;
        });
    picture(u"3-servers"_s);

    app->click(u"tab0"_s);
    app->click(u"powerButton"_s);
    app->waitForShown(u"heroTitle"_s, u"Protected"_s, std::chrono::seconds(30));
    ASSERT_NE(runningExtensionPid(), 0);
    app->waitFor(u"the timer to pass a second"_s, [&] {
        return !app->shownItem(u"heroElapsed"_s).value(u"texts"_s).toVariant().toStringList().contains(u"00:00:00"_s);
    });
    app->waitFor(u"a download speed"_s, [&] {
        const QStringList texts = app->shownItem(u"downSpeed"_s).value(u"texts"_s).toVariant().toStringList();
        return std::any_of(texts.begin(), texts.end(), [](const QString& text) { return text.toDouble() > 0; });
    });
    picture(u"4-connected"_s);

    app->click(u"powerButton"_s);
    app->waitForShown(u"heroTitle"_s, u"Not connected"_s, std::chrono::seconds(20));
    app->waitFor(u"the extension to end"_s, [] { return runningExtensionPid() == 0; });
    settle();
    picture(u"5-disconnected"_s);
}

} // namespace
