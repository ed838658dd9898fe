// Journeys of a user through the real app: Norv_VPN offscreen, driven through
// its interface, with norv-tunnel and the fake core behind it and a loopback
// subscription server in front.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <thread>

#include <QElapsedTimer>
#include <QFile>
#include <QJsonDocument>
#include <QMetaProperty>
#include <QRegularExpression>
#include <QSet>

#include "journey_environment.h"
#include "l10n/app_localizations_en.h"
#include "l10n/app_localizations_ru.h"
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
    return std::any_of(texts.begin(), texts.end(),
                       [](const QString& text) { return milliseconds.match(text).hasMatch(); });
}

// The core sends traffic to the first outbound when one server is pinned; its
// address tells which server that is. Empty when nothing runs.
QString firstOutbound()
{
    const QJsonArray outbounds
        = QJsonDocument::fromJson(runningCoreConfiguration().toUtf8()).object().value(u"outbounds"_s).toArray();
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

    // Pastes `text` into the add-server sheet, opened from the servers screen's header.
    void pasteKey(const QString& text)
    {
        openTab(1);
        app->click(u"addServerButton"_s);
        app->click(u"manualKeyInput"_s);
        app->type(text);
        app->click(u"manualKeyAdd"_s);
    }

    // Accepts the open confirmation and waits until its scrim lets taps through again.
    void confirm()
    {
        app->click(u"dialogAccept"_s);
        app->waitForGone(u"dialogScrim"_s);
    }

    // Connects from the home tab and answers the tunnel extension's id.
    qint64 connect()
    {
        openTab(0);
        app->click(u"powerButton"_s);
        app->waitForShown(u"heroTitle"_s, u"Protected"_s, 30s);
        qint64 extension = 0;
        app->waitFor(u"the tunnel extension"_s, [&] { return (extension = runningExtensionPid()) != 0; });
        return extension;
    }

    // The connection time the home screen shows, in seconds.
    int elapsedSeconds()
    {
        const QString text = app->waitForShown(u"heroElapsed"_s).value(u"texts"_s).toArray().first().toString();
        const QStringList parts = text.section(u' ', 0, 0).split(u':');
        int seconds = 0;
        for (const QString& part : parts)
            seconds = seconds * 60 + part.toInt();
        return seconds;
    }

    // Quits as a user closes the window, then starts the app again over the same directories.
    void restart()
    {
        app->closeWindow();
        app.reset();
        app = world.startApp();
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
    app->waitFor(u"the core to route through Bravo"_s, [&] { return firstOutbound().contains(servers[1].address); });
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

TEST_F(Journey, QuitWhileConnectedAndComingBackAdoptsTheTunnelWithItsTrueTime)
{
    addSubscription();
    const qint64 extension = connect();
    QElapsedTimer sinceConnected;
    sinceConnected.start();
    app->waitFor(u"two seconds connected"_s, [&] { return elapsedSeconds() >= 2; });

    // Minimised the count rests; restored, it shows the true time at once.
    const int minimisedAt = elapsedSeconds();
    app->request({{u"do"_s, u"minimize"_s}});
    std::this_thread::sleep_for(2500ms);
    EXPECT_LE(elapsedSeconds(), minimisedAt + 1) << "a minimised window is not kept up to date";
    app->request({{u"do"_s, u"restore"_s}});
    app->waitFor(
        u"the true time after restoring"_s, [&] { return elapsedSeconds() + 1 >= sinceConnected.elapsed() / 1000; },
        1500ms);

    app->closeWindow();
    EXPECT_EQ(runningExtensionPid(), extension) << "the tunnel outlives the app";
    app.reset();
    app = world.startApp();

    app->waitForShown(u"heroTitle"_s, u"Protected"_s);
    EXPECT_GE(elapsedSeconds() + 1, sinceConnected.elapsed() / 1000) << "the time counts from the first connection";
    EXPECT_TRUE(app->isShown(u"summaryTitle"_s, u"Alpha"_s));
    EXPECT_EQ(runningExtensionPid(), extension);

    app->click(u"powerButton"_s);
    app->waitForShown(u"heroTitle"_s, u"Not connected"_s);
    app->waitFor(u"the tunnel to stop"_s, [] { return runningExtensionPid() == 0; });
}

// A due refresh while connected: new names under the same ids leave the core
// alone, new ids reload it; the tunnel is never torn down.
TEST_F(Journey, DueRefreshWhileConnectedReloadsOnlyWhenTheServersChange)
{
    addSubscription();
    const qint64 extension = connect();
    const QString configuration = runningCoreConfiguration();
    world.extraEnvironment.insert(u"NORV_REFRESH_INTERVAL_MS"_s, u"300"_s);
    // Due a few seconds after the next start, once the app has taken the running tunnel over.
    const auto restartDueSoon = [&] {
        app->closeWindow();
        world.setSubscriptionsRefreshedAt(QDateTime::currentDateTimeUtc().addDays(-1).addSecs(5));
        app.reset();
        app = world.startApp();
        app->waitForShown(u"heroTitle"_s, u"Protected"_s);
    };

    servers[0].name = u"Alpha Prime"_s;
    world.serveSubscription(kTitle, servers);
    restartDueSoon();
    openTab(1);
    app->waitForShown(u"row_*"_s, u"Alpha Prime"_s, 20s);
    EXPECT_EQ(world.subscriptions.requests().size(), 2u);
    EXPECT_EQ(runningCoreConfiguration(), configuration) << "the same server ids must not reload the core";
    EXPECT_EQ(runningExtensionPid(), extension);

    servers.push_back(world.addServer(u"Delta"_s, 14));
    world.serveSubscription(kTitle, servers);
    restartDueSoon();
    openTab(1);
    app->waitForShown(u"row_*"_s, u"Delta"_s, 20s);
    app->waitFor(u"the core to carry Delta"_s, [&] { return runningCoreConfiguration().contains(servers[3].address); });
    EXPECT_EQ(runningExtensionPid(), extension) << "a reload keeps the tunnel up";
    openTab(0);
    EXPECT_TRUE(app->isShown(u"heroTitle"_s, u"Protected"_s));
}

TEST_F(Journey, BlockingAdsWhileConnectedReloadsTheRunningTunnel)
{
    addSubscription();
    const qint64 extension = connect();
    ASSERT_FALSE(runningCoreConfiguration().contains(u"category-ads"_s));

    openTab(2);
    app->click(u"routingRow"_s);
    app->click(u"routingSwitch_blockAds"_s);
    app->waitFor(u"the switch to turn on"_s, [&] {
        const QJsonArray rows = app->items(u"routingSwitch_blockAds"_s, {u"on"_s});
        return !rows.isEmpty() && rows.first().toObject().value(u"properties"_s).toObject().value(u"on"_s).toBool();
    });
    app->waitFor(
        u"the extension to run with ads blocked"_s,
        [] { return runningCoreConfiguration().contains(u"geosite:category-ads-all"_s); }, 20s);
    EXPECT_EQ(runningExtensionPid(), extension);
}

TEST_F(Journey, DeletesAKeyBySwipingAndTheSubscriptionWhileConnected)
{
    addSubscription();
    const TestServer echo = world.addServer(u"Echo"_s, 15);
    pasteKey(echo.link());
    app->waitForGone(u"sheetScrim"_s);
    app->waitForShown(u"dismissibleServer"_s, u"Echo"_s);

    // A swipe from the trailing edge, then the confirmation.
    app->drag(u"dismissibleServer"_s, u"Echo"_s, -300, 0);
    confirm();
    // The row folds away, then the list drops the keys section with it.
    app->waitForGone(u"row_keys"_s);
    for (const TestServer& server : servers)
        EXPECT_TRUE(app->isShown(u"row_*"_s, server.name)) << server.name.toStdString();

    app->click(u"row_*"_s, u"Alpha"_s);
    app->waitForShown(u"summaryTitle"_s, u"Alpha"_s);
    connect();
    openTab(1);
    app->click(u"moreButton"_s);
    app->click(u"deleteAction"_s);
    confirm();
    app->waitForGone(u"sheetScrim"_s);
    app->waitForShown(u"serversEmptyState"_s);
    app->waitFor(u"the tunnel to stop"_s, [] { return runningExtensionPid() == 0; });
    openTab(0);
    app->waitForShown(u"emptyActions"_s);
}

// Each bad input gives its own message in the add-server sheet, never names
// the link's secret path, and leaves the servers already there alone; a store
// file that cannot be read is kept aside and the app starts clean.
TEST_F(Journey, BadInputGivesItsMessageAndLosesNothingElse)
{
    addSubscription();
    ScriptedHttpServer::Reply html;
    html.body = "<!doctype html><html><body>Sign in</body></html>";
    html.headers = {{"Content-Type", "text/html; charset=utf-8"}};
    ScriptedHttpServer::Reply hanging;
    hanging.hang = true;
    const struct {
        const char* what;
        QString text;
        std::chrono::milliseconds limit;
    } cases[] = {
        {"a broken link", u"vless://not-a-key"_s, 10s},
        {"an HTML page", world.serveAt(u"/page/Hx4wQp"_s, html), 10s},
        {"a server that never answers", world.serveAt(u"/slow/Jm2kRv"_s, hanging), 30s},
    };
    for (const auto& bad : cases) {
        SCOPED_TRACE(bad.what);
        openTab(1);
        app->click(u"addServerButton"_s);
        const QString hint = app->waitForShown(u"addServerMessage"_s).value(u"text"_s).toString();
        app->click(u"manualKeyInput"_s);
        app->type(bad.text);
        app->click(u"manualKeyAdd"_s);
        QString message;
        app->waitFor(
            u"a message for %1"_s.arg(QString::fromLatin1(bad.what)),
            [&] {
                message = app->shownItem(u"addServerMessage"_s).value(u"text"_s).toString();
                return !message.isEmpty() && message != hint;
            },
            bad.limit);
        EXPECT_FALSE(message.contains(u"Hx4wQp"_s) || message.contains(u"Jm2kRv"_s)) << message.toStdString();
        app->key(u"Escape"_s);
        app->waitForGone(u"sheetScrim"_s);
        for (const TestServer& server : servers)
            EXPECT_TRUE(app->isShown(u"row_*"_s, server.name)) << server.name.toStdString();
    }

    app->closeWindow();
    const QByteArray garbage = "{\"saved_subscriptions\": [trailing";
    {
        QFile store(world.storeFile());
        ASSERT_TRUE(store.open(QIODevice::WriteOnly | QIODevice::Truncate));
        store.write(garbage);
    }
    app.reset();
    app = world.startApp();
    app->waitForShown(u"emptyActions"_s);
    QFile aside(world.storeFile() + u".broken.1"_s);
    ASSERT_TRUE(aside.open(QIODevice::ReadOnly));
    EXPECT_EQ(aside.readAll(), garbage) << "the unreadable store is kept, not overwritten";
    // Told until dismissed, and pointed to the log, which says where the copy is.
    app->waitForShown(u"noticeText"_s, u"Some saved data could not be read and was kept aside"_s);
    app->click(u"noticeBar"_s);
    app->waitForGone(u"noticeText"_s);
    openTab(2);
    app->click(u"logsRow"_s);
    app->waitFor(u"the store's message in the log"_s,
                 [&] { return app->texts().join(u'\n').contains(world.storeFile() + u".broken.1"_s); });
}

// Every fixed text of one catalogue that the other does not share.
QSet<QString> onlyIn(const norv::AppLocalizations& mine, const norv::AppLocalizations& other)
{
    QSet<QString> texts;
    const QMetaObject& meta = norv::AppLocalizations::staticMetaObject;
    for (int i = meta.propertyOffset(); i < meta.propertyCount(); ++i) {
        const QString text = meta.property(i).read(&mine).toString();
        if (!text.isEmpty() && text != meta.property(i).read(&other).toString())
            texts.insert(text);
    }
    return texts;
}

TEST_F(Journey, SwitchingTheLanguageLeavesNothingInTheOther)
{
    static const QRegularExpression cyrillic(u"\\p{Cyrillic}"_s);
    const norv::AppLocalizationsEn english;
    const norv::AppLocalizationsRu russian;
    const QSet<QString> englishOnly = onlyIn(english, russian);
    const QSet<QString> russianOnly = onlyIn(russian, english);
    addSubscription();

    // What each screen shows: home, servers, settings and the routing page on top of it.
    const auto screens = [&] {
        QStringList shown;
        for (int tab = 0; tab < 3; ++tab) {
            openTab(tab);
            shown << app->texts();
        }
        app->click(u"routingRow"_s);
        app->waitForShown(u"routingSwitch_blockAds"_s);
        shown << app->texts();
        openTab(2);
        return shown;
    };
    const auto choose = [&](const QString& language) {
        openTab(2);
        app->click(u"languageRow"_s);
        app->click(u"language_"_s + language);
        app->waitForGone(u"sheetScrim"_s);
    };

    // A notice keeps the language it was given in; let the import's notice go first.
    app->waitForGone(u"noticeText"_s);
    for (const QString& text : screens()) {
        EXPECT_FALSE(cyrillic.match(text).hasMatch()) << "Russian in English: " << text.toStdString();
        EXPECT_FALSE(russianOnly.contains(text)) << text.toStdString();
    }
    choose(u"ru"_s);
    const QStringList inRussian = screens();
    for (const QString& text : inRussian)
        EXPECT_FALSE(englishOnly.contains(text)) << "English in Russian: " << text.toStdString();
    EXPECT_TRUE(std::any_of(inRussian.begin(), inRussian.end(),
                            [&](const QString& text) { return russianOnly.contains(text); }));
    choose(u"en"_s);
    for (const QString& text : screens()) {
        EXPECT_FALSE(cyrillic.match(text).hasMatch()) << "Russian left after switching back: " << text.toStdString();
        EXPECT_FALSE(russianOnly.contains(text)) << text.toStdString();
    }
}

} // namespace