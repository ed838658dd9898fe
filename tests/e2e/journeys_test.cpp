// Journeys of a user through the real app: Norv_VPN offscreen, driven through
// its interface, with norv-tunnel and the fake core behind it and a loopback
// subscription server in front.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>

#include <QJsonDocument>
#include <QRegularExpression>

#include "journey_environment.h"
#include "vpn_stack.h"

using namespace Qt::StringLiterals;
using namespace testsupport;

namespace {

const QString kTitle = u"Frankfurt Pool"_s;

// A latency shown as a number of milliseconds (not a spinner, not "no response").
bool showsLatency(const QJsonObject& row)
{
    static const QRegularExpression milliseconds(u"^\\d+ ms$"_s);
    const QStringList texts = row.value(u"texts"_s).toVariant().toStringList();
    return std::any_of(texts.begin(), texts.end(), [](const QString& text) { return milliseconds.match(text).hasMatch(); });
}

// The core sends traffic to the first outbound when one server is pinned; its
// address tells which server that is. Empty when nothing runs.
QString firstOutbound()
{
    const QJsonArray outbounds =
        QJsonDocument::fromJson(runningCoreConfiguration().toUtf8()).object().value(u"outbounds"_s).toArray();
    return outbounds.isEmpty() ? QString() : QString::fromUtf8(QJsonDocument(outbounds.first().toObject()).toJson());
}

bool balances()
{
    return !QJsonDocument::fromJson(runningCoreConfiguration().toUtf8())
                .object()
                .value(u"routing"_s)
                .toObject()
                .value(u"balancers"_s)
                .toArray()
                .isEmpty();
}

class Journey : public ::testing::Test {
protected:
    void SetUp() override
    {
        servers = {world.addServer(u"Alpha"_s, 11), world.addServer(u"Bravo"_s, 12), world.addServer(u"Charlie"_s, 13)};
        world.serveSubscription(kTitle, servers);
        app = world.startApp();
    }

    void TearDown() override
    {
        if (HasFailure() && app)
            std::fprintf(stderr, "app output:\n%s\n", qPrintable(app->output()));
    }

    // A tab of the mobile shell, once its screen shows.
    void openTab(int index)
    {
        static const QString screens[] = {u"homeTab"_s, u"serversTab"_s, u"settingsStack"_s};
        app->click(u"tab%1"_s.arg(index));
        app->waitForShown(screens[index]);
    }

    // Through the servers tab and the add-server sheet, as a user pastes a link.
    void addSubscription()
    {
        openTab(1);
        app->click(u"emptyAddButton"_s);
        app->click(u"manualKeyInput"_s);
        app->type(world.subscriptionUrl());
        app->click(u"manualKeyAdd"_s);
        app->waitForShown(u"noticeText"_s, u"Subscription “%1”: 3 servers"_s.arg(kTitle));
        // The scrim takes every tap until the sheet has slid away.
        app->waitForGone(u"sheetScrim"_s);
    }

    void waitForLatencies()
    {
        for (const TestServer& server : servers)
            app->waitFor(u"a latency for %1"_s.arg(server.name),
                         [&] { return showsLatency(app->shownItem(u"row_*"_s, server.name)); });
    }

    JourneyEnvironment world;
    std::vector<TestServer> servers;
    std::unique_ptr<AppDriver> app;
};

TEST_F(Journey, FirstStartShowsTheWindowWithNothingConnected)
{
    app->waitFor(u"the product name"_s, [&] { return app->texts().contains(u"Norv VPN"_s); });
    EXPECT_EQ(runningExtensionPid(), 0);
}

TEST_F(Journey, FirstStartAddsASubscriptionAndMeasuresItsServers)
{
    app->waitForShown(u"emptyActions"_s);
    EXPECT_EQ(runningExtensionPid(), 0) << "nothing is connected on a first start";

    addSubscription();
    // Grouped under the subscription, in its order.
    const QJsonObject group = app->waitForShown(u"row_*"_s, kTitle);
    double lastY = group.value(u"y"_s).toDouble();
    for (const TestServer& server : servers) {
        const QJsonObject row = app->waitForShown(u"row_*"_s, server.name);
        EXPECT_GT(row.value(u"y"_s).toDouble(), lastY) << server.name.toStdString();
        lastY = row.value(u"y"_s).toDouble();
    }
    waitForLatencies();
    EXPECT_EQ(world.subscriptions.requests().size(), 1u);
}

TEST_F(Journey, ConnectsAndSwitchesServersInsideTheRunningCore)
{
    addSubscription();
    openTab(0);
    app->click(u"powerButton"_s);
    app->waitForShown(u"heroTitle"_s, u"Protected"_s, 30s);
    qint64 extension = 0;
    app->waitFor(u"the tunnel extension"_s, [&] { return (extension = runningExtensionPid()) != 0; });

    // The timer runs and traffic shows.
    const QString firstElapsed = app->waitForShown(u"heroElapsed"_s).value(u"texts"_s).toArray().first().toString();
    app->waitFor(u"the elapsed time to move on"_s, [&] {
        return app->shownItem(u"heroElapsed"_s).value(u"texts"_s).toArray().first().toString() != firstElapsed;
    });
    app->waitFor(u"a download speed"_s, [&] {
        const QStringList texts = app->shownItem(u"downSpeed"_s).value(u"texts"_s).toVariant().toStringList();
        return !texts.isEmpty() && !texts.join(u' ').startsWith(u"0 "_s);
    });

    // Another server of the same subscription: the same core takes it.
    openTab(1);
    app->click(u"row_*"_s, u"Bravo"_s);
    app->waitForShown(u"summaryTitle"_s, u"Bravo"_s);
    app->waitFor(u"the core to route through Bravo"_s,
                 [&] { return firstOutbound().contains(servers[1].address); });
    EXPECT_EQ(runningExtensionPid(), extension) << "switching inside a subscription must not reconnect";
    EXPECT_TRUE(app->isShown(u"heroTitle"_s, u"Protected"_s));

    // Auto for the subscription.
    openTab(1);
    app->click(u"row_*"_s, u"Fastest, switches automatically"_s);
    app->waitForShown(u"summaryTitle"_s, u"Auto"_s);
    app->waitFor(u"the core to balance"_s, balances);
    EXPECT_EQ(runningExtensionPid(), extension);

    // Pinned to a server that stops answering: the check after connecting moves on to a live one.
    openTab(1);
    app->click(u"row_*"_s, u"Charlie"_s);
    app->waitForShown(u"summaryTitle"_s, u"Charlie"_s);
    world.setDeadAddresses({servers[2].address});
    app->click(u"powerButton"_s);
    app->waitForShown(u"heroTitle"_s, u"Not connected"_s);
    app->click(u"powerButton"_s);
    app->waitForShown(u"noticeText"_s, u"“Charlie” isn’t responding – switched to"_s, 20s);
    app->waitFor(u"the core to leave Charlie"_s, [&] {
        const QString first = firstOutbound();
        return !first.isEmpty() && !first.contains(servers[2].address);
    });
    EXPECT_FALSE(app->isShown(u"summaryTitle"_s, u"Charlie"_s));
}

} // namespace
