/*
 * Exercises AppState's connection side: building sessions from the selection, connecting and
 * disconnecting, mapping service status, adopting a running tunnel, switching servers in the core
 * or by reconnecting, the kill switch, latency probes and the health check that follows a
 * connection. Each test makes a state with makeState, imports servers (mostly through
 * importServers over the loopback HTTP server), drives it with runTask or vpn.report, and then
 * reads the state, the recorded vpn.calls, the store and the log buffer. Status from the service
 * arrives later than the call that caused it, so tests poll with waitUntil and drain the event
 * loop with settle before counting calls. HealthCheckTest binds the service status and collects
 * notices in its SetUp, so each of its cases only imports and connects.
 */
#include "app_state_fixture.h"
#include "dispatcher.h"

#include <QSignalSpy>

using namespace norv;
using namespace testsupport;
using namespace Qt::StringLiterals;
using namespace std::chrono_literals;

namespace {

// Adds a connect helper, an event-loop drain and a notice list to AppStateFixture; notices is
// filled only where AppState::notice is connected to it, as HealthCheckTest's SetUp does.
class AppStateConnectionTest : public AppStateFixture {
protected:
    // Connects and waits for the service's `started`.
    void connectNow()
    {
        // connect() returns once the start has been asked for; the status becomes connected only
        // when the service reports started, hence the wait. ASSERT_TRUE in a void helper returns
        // only from the helper, so a timeout fails the test but the caller keeps running.
        runTask(state->connect());
        ASSERT_TRUE(waitUntil([&] { return state->status() == ConnectionStatus::connected; }));
    }

    // Lets queued events and one-turn waits run out.
    static void settle()
    {
        // Twenty passes of up to 5 ms each; every fixture wait yields only one turn, so chained
        // waits and queued signals need several passes before counts are stable.
        for (int i = 0; i < 20; ++i)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    }

    // The FailedInCoreSwitchReconnects test declares its own local list of the same name, which
    // hides this one there.
    QStringList notices;
};

// With nothing imported there is neither a session nor a server list; a subscription gives a
// session of all its servers, pinned to the first and carrying its routing header; automatic
// choice pins nothing; a standalone key then makes a one-server session without routing.
TEST_F(AppStateConnectionTest, SessionFollowsTheSelectionAndItsSubscription)
{
    AppState& state = makeState();
    EXPECT_EQ(state.buildSession(), std::nullopt);
    EXPECT_TRUE(state.serversForSession().isEmpty());

    // Two links give the two servers counted below; the routing header's name is what the
    // session's routing profile reports.
    served[u"/sub"_s] = Served{200,
                               (vlessLink(u"a.example"_s, u"A"_s) + u'\n' + vlessLink(u"b.example"_s, u"B"_s)).toUtf8(),
                               {{"routing", R"({"name":"Mine","directSites":["geosite:private"]})"}}};
    runTask(state.importSubscription(url(u"/sub"_s)));
    std::optional<VpnSession> session = state.buildSession();
    ASSERT_TRUE(session);
    EXPECT_EQ(session->servers.size(), 2);
    // An import selects what it added, so the first link's server is the pinned one.
    EXPECT_EQ(session->selectedId, profileOn(u"a.example"_s).id);
    ASSERT_TRUE(session->routingProfile);
    EXPECT_EQ(session->routingProfile->name, u"Mine"_s);
    // No mobile profile is set, so there is no sub-session.
    EXPECT_EQ(session->mobile, nullptr);

    runTask(state.selectAuto(state.subscriptions().first().id));
    EXPECT_EQ(state.buildSession()->selectedId, std::nullopt) << "automatic choice pins nothing";

    // importKey selects the new key, so the session switches from the subscription to the key
    // alone.
    runTask(state.importKey(vlessLink(u"key.example"_s, u"Key"_s)));
    session = state.buildSession();
    ASSERT_EQ(session->servers.size(), 1) << "a standalone key runs alone";
    EXPECT_EQ(session->selectedId, profileOn(u"key.example"_s).id);
    EXPECT_EQ(session->routingProfile, std::nullopt);
}

// The routing-enable header set to 0 switches the subscription's routing profile off even though a
// routing header is served alongside it.
TEST_F(AppStateConnectionTest, SubscriptionWithRoutingSwitchedOffSendsNoRoutingProfile)
{
    AppState& state = makeState();
    served[u"/sub"_s] = Served{
        200, vlessLink(u"a.example"_s, u"A"_s).toUtf8(), {{"routing", R"({"name":"Mine"})"}, {"routing-enable", "0"}}};
    runTask(state.importSubscription(url(u"/sub"_s)));
    EXPECT_EQ(state.routingProfileForSession(), std::nullopt);
}

// A mobile sub-session exists only when the mobile profile is not the selected one; it then holds
// that profile alone, and it disappears once the id names no profile.
TEST_F(AppStateConnectionTest, MobileSessionServesTheChosenProfileUnlessTheMainSessionDoes)
{
    AppState& state = makeState();
    importServers(u"/one"_s, {u"a.example"_s, u"b.example"_s});
    runTask(state.importKey(vlessLink(u"m.example"_s, u"Mobile"_s)));
    const Profile mobile = profileOn(u"m.example"_s);
    RoutingSettings routing = state.routing();
    routing.mobileProfileId = mobile.id;
    runTask(state.setRouting(routing));

    // The mobile profile is the selected one: the main session already serves it.
    EXPECT_EQ(state.mobileProfile()->id, mobile.id);
    // The key was imported last, so it is both selected and mobile, and no separate sub-session is
    // built.
    EXPECT_EQ(state.buildSession()->mobile, nullptr);

    // With the selection moved to a subscription server, the key is served by its own one-server
    // session, which has no nested mobile session of its own.
    runTask(state.switchToProfile(profileOn(u"a.example"_s)));
    std::shared_ptr<const VpnSession> sub = state.buildSession()->mobile;
    ASSERT_NE(sub, nullptr);
    EXPECT_EQ(sub->selectedId, mobile.id);
    ASSERT_EQ(sub->servers.size(), 1);
    EXPECT_EQ(sub->mobile, nullptr);

    // An id that matches no profile makes mobileProfile empty, and the sub-session goes with it.
    routing.mobileProfileId = u"gone"_s;
    runTask(state.setRouting(routing));
    EXPECT_EQ(state.mobileProfile(), std::nullopt);
    EXPECT_EQ(state.buildSession()->mobile, nullptr);
}

// connect with nothing selected throws std::logic_error before asking the service for anything,
// and the status stays disconnected.
TEST_F(AppStateConnectionTest, ConnectWithoutAServerFailsAndKeepsTheStatus)
{
    AppState& state = makeState();
    try {
        runTask(state.connect());
        FAIL() << "connected without a server";
    } catch (const std::logic_error& error) {
        // The message is compared character for character, so any change to AppState's wording
        // breaks this check.
        EXPECT_STREQ(error.what(), "Нет выбранного сервера");
    }
    EXPECT_EQ(state.status(), ConnectionStatus::disconnected);
    // An empty call list shows the check happens before any service call.
    EXPECT_TRUE(vpn.calls.isEmpty());
}

// connect sets connecting itself before the service answers; the service's started report later
// moves the state to connected, and disconnect sets disconnected on return.
TEST_F(AppStateConnectionTest, ConnectShowsConnectingUntilTheServiceHasStarted)
{
    AppState& state = makeState();
    state.bindVpnStatus();
    runTask(state.importKey(vlessLink(u"a.example"_s, u"A"_s)));
    QList<ConnectionStatus> seen;
    // Records the status at every changed signal, so seen.first() is the first state announced
    // after connect.
    QObject::connect(&state, &AppState::changed, [&] { seen.append(state.status()); });

    runTask(state.connect());
    EXPECT_EQ(state.status(), ConnectionStatus::connecting);
    ASSERT_TRUE(waitUntil([&] { return state.status() == ConnectionStatus::connected; }));
    EXPECT_EQ(seen.first(), ConnectionStatus::connecting);
    EXPECT_EQ(vpn.lastSession().servers.first().host, u"a.example"_s);

    runTask(state.disconnect());
    EXPECT_EQ(state.status(), ConnectionStatus::disconnected);
    // disconnect's last service call is stop.
    EXPECT_EQ(vpn.calls.last(), u"stop"_s);
}

// A start or stop error from the service comes back out of connect or disconnect as Exception, and
// in both cases the status ends disconnected.
TEST_F(AppStateConnectionTest, FailedStartOrStopLeavesTheStateDisconnectedAndRethrows)
{
    AppState& state = makeState();
    state.bindVpnStatus();
    runTask(state.importKey(vlessLink(u"a.example"_s, u"A"_s)));

    vpn.startError = u"no tunnel today"_s;
    EXPECT_THROW(runTask(state.connect()), Exception);
    EXPECT_EQ(state.status(), ConnectionStatus::disconnected);

    vpn.startError.reset();
    // startError is cleared so this connect succeeds and the stop failure can be tested from a
    // connected state.
    connectNow();
    vpn.stopError = u"stuck"_s;
    EXPECT_THROW(runTask(state.disconnect()), Exception);
    EXPECT_EQ(state.status(), ConnectionStatus::disconnected);
}

// Service statuses in reporting order with the expected status and log line; stopping already maps
// to disconnected. The fourth case repeats started with an empty line: its status and changed
// signal are still checked, its log text is not.
TEST_F(AppStateConnectionTest, ServiceStatusMapsToConnectionStatusWithALogLine)
{
    struct Case {
        VpnConnectionStatus service;
        ConnectionStatus expected;
        QString line;
    };
    const QList<Case> cases{
        {VpnConnectionStatus::starting, ConnectionStatus::connecting,
         u"AppState: vpnStatus=VpnConnectionStatus.starting -> status=ConnectionStatus.connecting"_s},
        {VpnConnectionStatus::started, ConnectionStatus::connected,
         u"AppState: vpnStatus=VpnConnectionStatus.started -> status=ConnectionStatus.connected"_s},
        {VpnConnectionStatus::stopping, ConnectionStatus::disconnected,
         u"AppState: vpnStatus=VpnConnectionStatus.stopping -> status=ConnectionStatus.disconnected"_s},
        {VpnConnectionStatus::started, ConnectionStatus::connected, {}},
        {VpnConnectionStatus::stopped, ConnectionStatus::disconnected,
         u"AppState: vpnStatus=VpnConnectionStatus.stopped -> status=ConnectionStatus.disconnected"_s},
    };
    AppState& state = makeState();
    state.bindVpnStatus();
    // Binding twice must attach to the service once.
    state.bindVpnStatus(); // a second bind does nothing
    EXPECT_EQ(vpn.calls.count(u"attach"_s), 1);
    QSignalSpy changed(&state, &AppState::changed);
    for (const Case& c : cases) {
        // Clearing the buffer before each report lets the wait below see that this report's log
        // line has arrived, including for the repeated started.
        vpnLogBuffer().clear();
        vpn.report(c.service);
        ASSERT_TRUE(waitUntil([&] { return !vpnLogBuffer().isEmpty(); }));
        EXPECT_EQ(state.status(), c.expected);
        // qmlStatus is compared through a static_cast, so AppState::Status must keep
        // ConnectionStatus's numeric order.
        EXPECT_EQ(state.qmlStatus(), static_cast<AppState::Status>(c.expected));
        if (!c.line.isEmpty()) {
            EXPECT_EQ(vpnLogBuffer().entries().last().message, u"ℹ "_s + c.line);
        }
    }
    // One changed per report, five in all, so even the repeated started announces itself.
    EXPECT_EQ(changed.count(), cases.size());
}

// A tunnel already running when the status is bound is adopted in both cases; it keeps its session
// only when its tags equal those of the session built from the selection. One extra tag is a
// mismatch: no current session and a log line.
TEST_F(AppStateConnectionTest, RunningTunnelIsAdoptedWhenItCarriesTheSelection)
{
    struct Case {
        const char* what;
        bool matching;
    };
    for (const Case c : {Case{"matching", true}, Case{"other servers", false}}) {
        // Each case starts from an empty store and cleared log and calls so the previous case
        // cannot affect it.
        useFreshStore(c.what);
        vpnLogBuffer().clear();
        vpn.calls.clear();
        vpn.runWithoutSession({});
        AppState& state = makeState();
        importServers(u"/sub"_s, {u"a.example"_s, u"b.example"_s});
        // The tags come from the session the state would build itself, so the matching case
        // carries exactly those.
        QSet<QString> tags = state.buildSession()->tags();
        if (!c.matching)
            tags.insert(u"someone-else"_s);
        vpn.runWithoutSession(tags);

        state.bindVpnStatus();
        vpn.report(VpnConnectionStatus::started);
        ASSERT_TRUE(waitUntil([&] { return state.status() == ConnectionStatus::connected; })) << c.what;

        // adopt is called in both cases; only vpn.current() tells them apart.
        EXPECT_TRUE(vpn.calls.contains(u"adopt"_s)) << c.what;
        EXPECT_EQ(vpn.current().has_value(), c.matching) << c.what;
        EXPECT_EQ(logHas(u"AppState: работающий туннель не совпал с активным сервером"_s), !c.matching) << c.what;
        // Disposing before the next case's makeState replaces the state.
        state.dispose();
    }
}

// While disconnected a switch only moves the stored selection; while connected a server inside the
// running session is switched by select:<id>, and a server of another subscription needs a new
// start.
TEST_F(AppStateConnectionTest, SwitchingUsesTheRunningCoreWhenItCarriesTheServer)
{
    AppState& state = makeState();
    state.bindVpnStatus();
    importServers(u"/one"_s, {u"a.example"_s, u"b.example"_s});
    // false leaves the selection on the /one subscription.
    importServers(u"/two"_s, {u"c.example"_s}, false);
    vpn.calls.clear();

    // Not connected: only the selection changes.
    runTask(state.switchToProfile(profileOn(u"b.example"_s)));
    EXPECT_TRUE(vpn.calls.isEmpty());
    // The selection is persisted under active_profile_id.
    EXPECT_EQ(store().getString(u"active_profile_id"_s), profileOn(u"b.example"_s).id);

    connectNow();
    vpn.calls.clear();
    runTask(state.switchToProfile(profileOn(u"a.example"_s)));
    EXPECT_EQ(callsBesidesTests(), QStringList{u"select:"_s + profileOn(u"a.example"_s).id});

    vpn.calls.clear();
    runTask(state.switchToProfile(profileOn(u"c.example"_s)));
    // c belongs to /two, which the running session doesn't carry, so a start replaces the tunnel.
    EXPECT_EQ(callsBesidesTests(), QStringList{u"start"_s}) << "another subscription needs a reconnect";
    EXPECT_EQ(vpn.lastSession().selectedId, profileOn(u"c.example"_s).id);
}

// A rejected in-core select falls back to a start, with a log line; when that start also fails
// while the tunnel is still up, status, selection and store all stay on b, and a notice carries
// the error.
TEST_F(AppStateConnectionTest, FailedInCoreSwitchReconnects)
{
    AppState& state = makeState();
    state.bindVpnStatus();
    importServers(u"/one"_s, {u"a.example"_s, u"b.example"_s});
    connectNow();
    vpn.calls.clear();
    vpn.selectError = u"core said no"_s;

    runTask(state.switchToProfile(profileOn(u"b.example"_s)));

    // Order matters: the select is tried first, the start only after it failed.
    EXPECT_EQ(callsBesidesTests(), (QStringList{u"select:"_s + profileOn(u"b.example"_s).id, u"start"_s}));
    EXPECT_TRUE(logHas(u"switchToProfile: смена в ядре не удалась, переподключаемся: Exception: core said no"_s));

    // A reconnect the running tunnel refuses: it still carries b, and the
    // state says so, with the reason.
    ASSERT_TRUE(waitUntil([&] { return state.status() == ConnectionStatus::connected; }));
    QStringList notices;
    // Connected only now, so the notices of the earlier steps are not collected.
    QObject::connect(&state, &AppState::notice, [&](const QString& text) { notices << text; });
    vpn.startError = u"down"_s;
    runTask(state.switchToProfile(profileOn(u"a.example"_s)));
    EXPECT_TRUE(logHas(u"✗ switchToProfile: Exception: down"_s));
    // The failed start left the running tunnel on b, so the state still reports connected.
    EXPECT_EQ(state.status(), ConnectionStatus::connected);
    EXPECT_EQ(state.selected()->id, profileOn(u"b.example"_s).id);
    EXPECT_EQ(store().getString(u"active_profile_id"_s), profileOn(u"b.example"_s).id);
    EXPECT_EQ(notices, QStringList{u"Couldn’t switch servers: Exception: down"_s});

    // Once the tunnel is down, a failed start leaves the state disconnected.
    runTask(state.disconnect());
    EXPECT_ANY_THROW(runTask(state.connect()));
    EXPECT_EQ(state.status(), ConnectionStatus::disconnected);
}

// An import selects what it added; while connected the tunnel follows, so
// the server shown is the one that carries the traffic.
TEST_F(AppStateConnectionTest, AnImportWhileConnectedSwitchesTheTunnelToIt)
{
    AppState& state = makeState();
    state.bindVpnStatus();
    importServers(u"/one"_s, {u"a.example"_s, u"b.example"_s});
    connectNow();
    vpn.calls.clear();

    // importKey while connected starts a new session with the new key selected.
    runTask(state.importKey(vlessLink(u"key.example"_s, u"Key"_s)));
    EXPECT_EQ(callsBesidesTests(), QStringList{u"start"_s});
    EXPECT_EQ(vpn.lastSession().selectedId, state.selected()->id);
    EXPECT_EQ(state.selected()->host, u"key.example"_s);
    EXPECT_TRUE(waitUntil([&] { return state.status() == ConnectionStatus::connected; }));

    vpn.calls.clear();
    // importServers with no makeActive argument selects the new subscription, so the tunnel
    // restarts on c.
    importServers(u"/two"_s, {u"c.example"_s});
    EXPECT_EQ(callsBesidesTests(), QStringList{u"start"_s});
    EXPECT_EQ(vpn.lastSession().selectedId, profileOn(u"c.example"_s).id);
}

// selectAuto with an unknown id changes nothing; for the running subscription it becomes
// select:auto in the core; for another subscription it restarts with no pinned server and moves
// the selection to that subscription's first server.
TEST_F(AppStateConnectionTest, SelectAutoSwitchesTheCoreOrReconnects)
{
    AppState& state = makeState();
    state.bindVpnStatus();
    const QString one = importServers(u"/one"_s, {u"a.example"_s, u"b.example"_s});
    const QString two = importServers(u"/two"_s, {u"c.example"_s, u"d.example"_s}, false);
    // No subscription has this id, so automatic choice stays off.
    runTask(state.selectAuto(u"nothing"_s));
    EXPECT_FALSE(state.autoSelect());

    connectNow();
    vpn.calls.clear();
    runTask(state.selectAuto(one));
    EXPECT_EQ(callsBesidesTests(), QStringList{u"select:auto"_s}) << "every server is in the core";
    EXPECT_TRUE(state.autoSelect());
    EXPECT_TRUE(store().getBool(u"auto_select"_s));
    // Automatic choice keeps a, already the selection from the /one import.
    EXPECT_EQ(state.selected()->host, u"a.example"_s);

    vpn.calls.clear();
    runTask(state.selectAuto(two));
    EXPECT_EQ(callsBesidesTests(), QStringList{u"start"_s});
    EXPECT_EQ(state.selected()->host, u"c.example"_s) << "the selection moves into the subscription";
    EXPECT_EQ(vpn.lastSession().selectedId, std::nullopt);
}

// A reload the service refuses falls back to a start, and the new session carries the changed
// routing.
TEST_F(AppStateConnectionTest, FailedReloadReconnects)
{
    AppState& state = makeState();
    state.bindVpnStatus();
    runTask(state.importKey(vlessLink(u"a.example"_s, u"A"_s)));
    connectNow();
    vpn.calls.clear();
    vpn.reloadError = u"reload refused"_s;

    // copyWith changes only blockAds and leaves the other routing fields as they were.
    runTask(state.setRouting(state.routing().copyWith({.blockAds = true})));

    // The full call list is compared here: a one-server session runs no health-check urlTest, so
    // no filtering is needed.
    EXPECT_EQ(vpn.calls, (QStringList{u"reload"_s, u"start"_s}));
    EXPECT_TRUE(logHas(u"✗ reload не удался, переподключаемся: Exception: reload refused"_s));
    EXPECT_TRUE(vpn.lastSession().routing.blockAds);
}

// The kill switch is stored under its own key and leaves the routing settings untouched; while
// down it asks nothing of the tunnel, a new state over the same store reads it back, and while up
// a change is applied by reload.
TEST_F(AppStateConnectionTest, KillSwitchIsStoredApartAndReachesTheTunnel)
{
    AppState& state = makeState();
    state.bindVpnStatus();
    runTask(state.importKey(vlessLink(u"a.example"_s, u"A"_s)));
    // The stored routing text is captured to show the switch is not written into it.
    const QString routingBefore
        = store().getString(QString::fromLatin1(AppState::kRoutingSettingsKey)).value_or(QString());
    EXPECT_FALSE(state.killSwitch()) << "off by default";

    // Down: stored, nothing asked of the tunnel.
    vpn.calls.clear();
    runTask(state.setKillSwitch(true));
    EXPECT_TRUE(store().getBool(QString::fromLatin1(AppState::kKillSwitchKey)));
    EXPECT_EQ(store().getString(QString::fromLatin1(AppState::kRoutingSettingsKey)).value_or(QString()), routingBefore);
    EXPECT_TRUE(vpn.calls.isEmpty());
    // A second AppState on the same service and the process-wide store; AppState(again) is a
    // temporary destroyed at the end of the statement.
    AppState::Options again;
    again.service = &vpn;
    EXPECT_TRUE(AppState(again).killSwitch()) << "a new state reads it back";

    connectNow();
    EXPECT_TRUE(vpn.lastSession().killSwitch);

    // Up: the running tunnel takes the change at once.
    vpn.calls.clear();
    runTask(state.setKillSwitch(false));
    EXPECT_EQ(vpn.calls, QStringList{u"reload"_s});
    EXPECT_FALSE(vpn.reloaded.last().killSwitch);
}

// With the kill switch on, a blocking report marks the state blocked while disconnected;
// connecting clears it, a stop brings it back, and switching it off while down calls stop and ends
// the block.
TEST_F(AppStateConnectionTest, BlockedWhileDownUntilTheSwitchIsTurnedOff)
{
    AppState& state = makeState();
    state.bindVpnStatus();
    runTask(state.importKey(vlessLink(u"a.example"_s, u"A"_s)));
    runTask(state.setKillSwitch(true));
    QSignalSpy changes(&state, &AppState::changed);

    // blocked() is read without waiting, so the blocking report reaches the state before
    // reportBlocking returns.
    vpn.reportBlocking(true);
    EXPECT_TRUE(state.blocked());
    EXPECT_FALSE(changes.isEmpty()) << "the screens hear of it";

    connectNow();
    EXPECT_FALSE(state.blocked()) << "connected: the block guards the tunnel, nothing is cut off";
    vpn.report(VpnConnectionStatus::stopped);
    ASSERT_TRUE(waitUntil([&] { return state.status() == ConnectionStatus::disconnected; }));
    EXPECT_TRUE(state.blocked());

    // Turned off while down: the stop ends the block.
    vpn.calls.clear();
    runTask(state.setKillSwitch(false));
    EXPECT_EQ(vpn.calls, QStringList{u"stop"_s});
    EXPECT_FALSE(state.blocked());
    EXPECT_FALSE(store().getBool(QString::fromLatin1(AppState::kKillSwitchKey)));
}

// TCP probes give a.example its 42 ms and dead.example -1 for no answer; the hysteria2 host is
// probed on 443 rather than its link port 8443, and no latency is stored for it.
TEST_F(AppStateConnectionTest, TcpProbesFillLatenciesAndLeaveUdpServersUnknown)
{
    AppState& state = makeState();
    const QString hy2 = u"hysteria2://secret@h.example:8443?sni=h.example#Hy"_s;
    runTask(state.importKey(vlessLink(u"a.example"_s, u"A"_s) + u'\n' + vlessLink(u"dead.example"_s, u"Dead"_s) + u'\n'
                            + hy2));
    // Only a.example answers; hosts missing from tcpResults get no answer from the fixture's
    // tcpConnect.
    tcpResults = {{u"a.example"_s, 42}};
    const Profile udp = profileOn(u"h.example"_s);
    const Profile alive = profileOn(u"a.example"_s);
    const Profile dead = profileOn(u"dead.example"_s);
    QList<bool> probingSeen;
    // Records whether alive is probing at each changed signal, so the first entry shows probing
    // was announced before any result.
    QObject::connect(&state, &AppState::changed, [&] { probingSeen.append(state.isProbing(alive.id)); });

    runTask(state.probeLatencies(state.profiles()));

    EXPECT_TRUE(probed.contains(u"h.example:443"_s)) << probed.join(u", "_s).toStdString();
    EXPECT_FALSE(probed.contains(u"h.example:8443"_s));
    EXPECT_EQ(state.latencyMs().value(alive.id), 42);
    EXPECT_EQ(state.latencyMs().value(dead.id), -1);
    EXPECT_FALSE(state.latencyMs().contains(udp.id)) << "a closed TCP port says nothing about UDP";
    EXPECT_TRUE(probingSeen.first());
    EXPECT_FALSE(state.anyProbing());
    // Disconnected, so nothing is measured through a core.
    EXPECT_FALSE(vpn.calls.contains(u"urlTest"_s)) << "nothing runs in a core while disconnected";
}

// Thousands of results must not redraw the servers list thousands of times.
TEST_F(AppStateConnectionTest, ABurstOfProbeResultsSharesNotificationsAndTheLastAreShownAtOnce)
{
    // An hour-long interval keeps the notify timer from running out during the test, so only the
    // first result and the end of probing notify.
    latencyNotifyInterval = std::chrono::hours(1);
    AppState& state = makeState();
    QStringList links;
    // Twelve hosts, each answering 10 + i ms, e.g. s3.example at 13.
    for (int i = 0; i < 12; ++i) {
        const QString host = u"s%1.example"_s.arg(i);
        links << vlessLink(host, host);
        tcpResults.insert(host, 10 + i);
    }
    runTask(state.importKey(links.join(u'\n')));
    QStringList seen;
    QObject::connect(&state, &AppState::changed,
                     [&] { seen.append(u"all, %1 measured"_s.arg(state.latencyMs().size())); });
    QObject::connect(&state, &AppState::latenciesChanged,
                     [&](const QStringList& ids) { seen.append(u"%1 rows"_s.arg(ids.size())); });
    // The selected server's result would tell everyone at once.
    QList<Profile> others = state.profiles();
    // The selected profile is dropped, leaving 11 to probe.
    others.removeIf([&](const Profile& p) { return p.id == state.selected()->id; });

    // Expected: changed as probing starts with 0 measured, latenciesChanged with the first
    // result's single row, then one changed at the end with all 11 measured.
    runTask(state.probeLatencies(others));

    // Probing starts, the first result's row shows at once, the rest together at the end.
    EXPECT_EQ(seen, (QStringList{u"all, 0 measured"_s, u"1 rows"_s, u"all, 11 measured"_s}));
    EXPECT_FALSE(state.anyProbing());
}

// Servers in the running session (a, b) are measured with one urlTest after a kCoreTestSettle
// wait; k, outside it, goes through TCP; core results for unknown ids are dropped and b, left
// unanswered, gets -1. A urlTest failure is logged and clears the probing flag.
TEST_F(AppStateConnectionTest, ServersInTheRunningCoreAreProbedThroughIt)
{
    AppState& state = makeState();
    state.bindVpnStatus();
    const QString one = importServers(u"/one"_s, {u"a.example"_s, u"b.example"_s});
    runTask(state.importKey(vlessLink(u"k.example"_s, u"K"_s)));
    // Automatic choice puts a and b in the running core with nothing pinned, and it keeps the
    // health check from running, as ChecksThatDoNotRun shows.
    runTask(state.selectAuto(one)); // no health check measures in between
    connectNow();
    const Profile a = profileOn(u"a.example"_s);
    const Profile b = profileOn(u"b.example"_s);
    const Profile k = profileOn(u"k.example"_s);
    vpn.urlTestResults = {{a.id, 120}, {u"unknown-id"_s, 5}};
    tcpResults = {{u"k.example"_s, 33}};
    // Cleared so only the waits of this probe are recorded.
    waits.clear();

    runTask(state.probeLatencies({a, b, k}));

    EXPECT_EQ(vpn.calls.count(u"urlTest"_s), 1);
    // Exactly one wait, the core settle time before measuring.
    EXPECT_EQ(waits, QList<std::chrono::milliseconds>{AppState::kCoreTestSettle});
    EXPECT_EQ(probed, QStringList{u"k.example:443"_s});
    EXPECT_EQ(state.latencyMs().value(a.id), 120);
    EXPECT_EQ(state.latencyMs().value(b.id), -1) << "no answer from the core";
    EXPECT_EQ(state.latencyMs().value(k.id), 33);
    EXPECT_FALSE(state.latencyMs().contains(u"unknown-id"_s));
    EXPECT_FALSE(state.anyProbing());

    vpn.urlTestError = u"core busy"_s;
    // b alone, with the core now failing.
    runTask(state.probeLatencies({b}));
    EXPECT_TRUE(logHas(u"✗ URL-test ядра не удался: Exception: core busy"_s));
    EXPECT_FALSE(state.isProbing(b.id));
}

// The health check: a session of servers on two hosts with the pinned one dead.
class HealthCheckTest : public AppStateConnectionTest {
protected:
    // makeState's result is unused; the cases reach the state through the fixture's state member.
    void SetUp() override
    {
        AppStateConnectionTest::SetUp();
        makeState();
        state->bindVpnStatus();
        QObject::connect(state.get(), &AppState::notice, [this](const QString& text) { notices.append(text); });
    }

    // Four servers; the import selects and pins a.
    void importFour() { importServers(u"/sub"_s, {u"a.example"_s, u"b.example"_s, u"c.example"_s, u"d.example"_s}); }
    QString id(const char* host) const { return profileOn(QString::fromLatin1(host) + u".example"_s).id; }
    // How log lines name that profile.
    QString logName(const char* host) const
    {
        const Profile profile = profileOn(QString::fromLatin1(host) + u".example"_s);
        // profileLogName builds the name used in log lines, so the log checks stay in step with
        // AppState.
        return profileLogName(profile.name, profile.id);
    }
};

// After connecting, the check waits kHealthCheckDelay and measures in the core; the pinned a is
// dead, so c at 90 ms is chosen over b at 300 ms, selected in the core, announced and logged, and
// then checked once more.
TEST_F(HealthCheckTest, DeadPinnedServerFallsBackInTheCoreWithANotice)
{
    importFour();
    // -1 marks a server without an answer.
    vpn.urlTestResults = {{id("a"), -1}, {id("b"), 300}, {id("c"), 90}, {id("d"), -1}};

    connectNow();
    ASSERT_TRUE(waitUntil([&] { return !notices.isEmpty(); }));
    settle();

    EXPECT_EQ(waits.first(), std::chrono::milliseconds(AppState::kHealthCheckDelay));
    EXPECT_EQ(state->selected()->id, id("c"));
    EXPECT_TRUE(vpn.calls.contains(u"select:"_s + id("c")));
    EXPECT_EQ(notices, QStringList{u"“Name a.example” isn’t responding – switched to “Name c.example”"_s});
    EXPECT_TRUE(logHas(u"Автонастройка: %1 не отвечает → %2"_s.arg(logName("a"), logName("c"))));
    // Two urlTests: one that found a dead, one for c after the switch.
    EXPECT_EQ(vpn.calls.count(u"urlTest"_s), 2) << "the new server is checked again";
}

// With the interface in Russian the notice uses Russian text and quotes.
TEST_F(HealthCheckTest, NoticeFollowsTheInterfaceLanguage)
{
    L10n::instance().overrideLocale(u"ru"_s);
    importFour();
    vpn.urlTestResults = {{id("a"), -1}, {id("b"), 50}};
    connectNow();
    ASSERT_TRUE(waitUntil([&] { return !notices.isEmpty(); }));
    EXPECT_EQ(notices.first(), u"«Name a.example» не отвечает – переключились на «Name b.example»"_s);
    // The switch after the notice finishes inside the test, not at exit.
    settle();
}

// Neither automatic choice nor a one-server session runs the core measurement, even with a dead;
// the check's delay is still recorded.
TEST_F(HealthCheckTest, ChecksThatDoNotRun)
{
    struct Case {
        const char* what;
        bool automaticChoice; // else a one-server session
    };
    for (const Case c : {Case{"automatic choice", true}, Case{"one-server session", false}}) {
        useFreshStore(c.what);
        makeState();
        state->bindVpnStatus();
        vpn.calls.clear();
        waits.clear();
        if (c.automaticChoice) {
            importFour();
            runTask(state->selectAuto(state->subscriptions().first().id));
        } else {
            runTask(state->importKey(vlessLink(u"a.example"_s, u"A"_s)));
        }
        vpn.urlTestResults = {{profileOn(u"a.example"_s).id, -1}};
        connectNow();
        // A recorded wait shows the check began; settle lets it finish before asserting no
        // urlTest.
        ASSERT_TRUE(waitUntil([&] { return !waits.isEmpty(); })) << c.what;
        settle();
        EXPECT_FALSE(vpn.calls.contains(u"urlTest"_s)) << c.what;
        state->dispose();
    }
}

// With all four dead there is no replacement: a log line, no notice, and a stays selected.
TEST_F(HealthCheckTest, NoReplacementIsLoggedWithoutANotice)
{
    importFour();
    vpn.urlTestResults = {{id("a"), -1}, {id("b"), -1}, {id("c"), -1}, {id("d"), -1}};
    connectNow();
    ASSERT_TRUE(waitUntil([&] { return logHas(u"не отвечает, замены нет"_s); }));
    settle();
    EXPECT_TRUE(logHas(u"Автонастройка: %1 не отвечает, замены нет"_s.arg(logName("a"))));
    EXPECT_TRUE(notices.isEmpty());
    EXPECT_EQ(state->selected()->id, id("a"));
}

// At most two fallbacks per connection: a to b, then b to c; the third check finds c dead and
// stops before measuring. After a reconnect the count starts over, so c falls back to d.
TEST_F(HealthCheckTest, AtMostTwoFallbacksPerConnection)
{
    importFour();
    // Each pinned server dies in turn: a → b → c, and then c is left alone.
    vpn.urlTestResults = {{id("a"), -1}, {id("b"), 10}, {id("c"), 20}, {id("d"), 30}};
    // Each notice rewrites the results: after the first, b dies too; after the second, c as well.
    QObject::connect(state.get(), &AppState::notice, [this] {
        if (notices.size() == 1)
            vpn.urlTestResults = {{id("a"), -1}, {id("b"), -1}, {id("c"), 20}, {id("d"), 30}};
        else
            vpn.urlTestResults = {{id("a"), -1}, {id("b"), -1}, {id("c"), -1}, {id("d"), 30}};
    });
    connectNow();
    // Waits for both fallbacks and both measurements before settling.
    ASSERT_TRUE(waitUntil([&] { return notices.size() == 2 && vpn.calls.count(u"urlTest"_s) == 2; }));
    settle();
    EXPECT_EQ(notices.size(), 2);
    EXPECT_EQ(state->selected()->id, id("c"));
    EXPECT_EQ(vpn.calls.count(u"urlTest"_s), 2) << "the third check stops before measuring";

    // A new connection starts a fresh count.
    notices.clear();
    runTask(state->disconnect());
    connectNow();
    ASSERT_TRUE(waitUntil([&] { return !notices.isEmpty(); }));
    // c is dead and d answers at 30 ms, so the fresh connection moves to d.
    EXPECT_EQ(state->selected()->id, id("d"));
}

// The core restarts for a server the user picks while it is being measured,
// so the pinned server's failure says nothing: the user's choice stands.
TEST_F(HealthCheckTest, AServerPickedDuringTheMeasurementIsLeftAlone)
{
    // a dead, c faster than b, so without the user's pick the check would choose c.
    importFour();
    vpn.urlTestResults = {{id("a"), -1}, {id("b"), 300}, {id("c"), 90}};
    const Profile b = profileOn(u"b.example"_s);
    // When the service emits delay, a switch to b is started without awaiting, so it happens while
    // the check is still under way.
    QObject::connect(&vpn, &VpnService::delay, state.get(), [this, b] {
        if (state->selected()->id != b.id)
            toolkit::detach(state->switchToProfile(b));
    });
    connectNow();
    ASSERT_TRUE(waitUntil([&] { return vpn.calls.contains(u"select:"_s + b.id); }));
    settle();
    EXPECT_EQ(state->selected()->id, b.id);
    // The check's own replacement, c, is never selected.
    EXPECT_FALSE(vpn.calls.contains(u"select:"_s + id("c")));
    EXPECT_TRUE(notices.isEmpty());
}

// A urlTest error is logged with its message and the selection stays on a.
TEST_F(HealthCheckTest, FailedMeasurementIsLoggedAndChangesNothing)
{
    importFour();
    vpn.urlTestError = u"metrics gone"_s;
    connectNow();
    ASSERT_TRUE(waitUntil([&] { return logHas(u"Автонастройка: замер не удался"_s); }));
    settle();
    EXPECT_TRUE(logHas(u"✗ Автонастройка: замер не удался: Exception: metrics gone"_s));
    EXPECT_EQ(state->selected()->id, id("a"));
}

// holdWaits keeps the first connection's delay pending across a stop and a new connect; once
// released, only the newer connection's check measures, giving one urlTest.
TEST_F(HealthCheckTest, ANewerConnectionVoidsAPendingCheck)
{
    importFour();
    *holdWaits = true;
    connectNow();
    vpn.report(VpnConnectionStatus::stopped);
    ASSERT_TRUE(waitUntil([&] { return state->status() == ConnectionStatus::disconnected; }));
    settle();
    connectNow();
    *holdWaits = false;
    // Released waits let both checks continue; settle gives the older one time to measure if it
    // were going to.
    ASSERT_TRUE(waitUntil([&] { return vpn.calls.contains(u"urlTest"_s); }));
    settle();
    EXPECT_EQ(vpn.calls.count(u"urlTest"_s), 1) << "only the newest check measures";
}

// A held check whose tunnel went down before its delay ended does nothing: no measurement, no
// notice.
TEST_F(HealthCheckTest, CheckAfterTheTunnelWentDownDoesNothing)
{
    importFour();
    vpn.urlTestResults = {{id("a"), -1}, {id("b"), 10}};
    *holdWaits = true;
    connectNow();
    vpn.report(VpnConnectionStatus::stopped);
    ASSERT_TRUE(waitUntil([&] { return state->status() == ConnectionStatus::disconnected; }));
    *holdWaits = false;
    // waitsEnded equal to the number of recorded waits means every wait has returned, so the check
    // had its chance to run.
    ASSERT_TRUE(waitUntil([&] { return *waitsEnded == waits.size(); })) << "the check never ran";
    settle();
    EXPECT_FALSE(vpn.calls.contains(u"urlTest"_s));
    EXPECT_TRUE(notices.isEmpty());
}

// Delay events from the service fill latencies only for known profile ids and announce the update
// with exactly one changed signal.
TEST_F(HealthCheckTest, DelayEventsFillLatenciesOfKnownServersOnly)
{
    importFour();
    QSignalSpy changed(state.get(), &AppState::changed);
    vpn.reportDelays({{id("a"), 77}, {u"stranger"_s, 1}});
    // Waits up to 2000 ms for the changed signal.
    ASSERT_TRUE(changed.wait(2000));
    EXPECT_EQ(state->latencyMs().value(id("a")), 77);
    EXPECT_FALSE(state->latencyMs().contains(u"stranger"_s));
    EXPECT_EQ(changed.count(), 1);
}

// After dispose, a started report no longer reaches the state, which stays disconnected.
TEST_F(HealthCheckTest, DisposeStopsFollowingTheService)
{
    importFour();
    state->dispose();
    vpn.report(VpnConnectionStatus::started);
    settle();
    EXPECT_EQ(state->status(), ConnectionStatus::disconnected);
}

} // namespace
