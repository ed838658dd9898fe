/*
 * Runs VpnService over a real XrayVpnEngine whose plug-in calls go to FakeCorelink, checking how
 * sessions are started, reloaded, selected, stopped and adopted. ServiceFixture answers prepare,
 * start and stop by default and builds the service with an engine factory that writes into a
 * temporary support directory. It also records every status the service emits, and restartApp
 * replaces the service while the plug-in side and the files on disk live on. Tests read the shared
 * vpnLogBuffer from a mark taken before the action, so entries from earlier tests do not matter.
 * The order in which requests reach the plug-in is checked from fake.calls.
 */
#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>
#include <QThread>

#include "fake_corelink.h"
#include "services/vpn_service.h"
#include "services/xray/xray_vpn_engine.h"
#include "utils/exception.h"
#include "utils/logger.h"

using namespace Qt::StringLiterals;
using namespace toolkit;
using norv::VpnConnectionStatus;
using norv::VpnService;
using norv::VpnSession;
using testsupport::FakeCorelink;
using testsupport::runTask;
using testsupport::waitUntil;

namespace {

norv::Profile server(const QString& id, int port)
{
    norv::Profile p;
    p.id = id;
    p.name = id;
    p.rawKey = u"ss://aes-128-gcm:secret@127.0.0.1:%1#%2"_s.arg(port).arg(id);
    return p;
}

VpnSession session(QStringList ids, std::optional<QString> selected = std::nullopt)
{
    VpnSession s;
    // Ports start at 20001 because the pre-increment runs before the first use.
    int port = 20000;
    for (const QString& id : ids)
        s.servers << server(id, ++port);
    // No selectedId means an automatic choice among all servers, which the log prints as auto.
    s.selectedId = std::move(selected);
    return s;
}

// A service over the real engine, talking to a fake plug-in that grants
// permission and accepts every call.
struct ServiceFixture {
    FakeCorelink fake;
    QTemporaryDir support;
    // Held by pointer so that restartApp can destroy and rebuild it.
    std::unique_ptr<VpnService> service;
    QList<VpnConnectionStatus> statuses;

    ServiceFixture()
    {
        fake.answer("prepare", true);
        fake.answer("start", EncodableValue());
        fake.answer("stop", EncodableValue());
        restartApp();
    }
    void restartApp()
    {
        statuses.clear();
        // The service receives a factory, not an engine; the engine is created only at the first
        // start, after the startSession log line.
        service = std::make_unique<VpnService>([this] {
            return std::make_unique<norv::XrayVpnEngine>(
                norv::XrayVpnEngine::Options{support.path(), {}, std::chrono::hours(1)});
        });
        // statuses was cleared just above, so it only holds what the new service emits.
        QObject::connect(service.get(), &VpnService::status, [this](VpnConnectionStatus s) { statuses << s; });
    }
    // Returns the messages appended to the shared log buffer from index from onward.
    QStringList logSince(qsizetype from) const
    {
        QStringList lines;
        const auto& entries = norv::vpnLogBuffer().entries();
        for (qsizetype i = from; i < entries.size(); ++i)
            lines << entries[i].message;
        return lines;
    }
};

// Returns the message of a norv::Exception thrown by run, or the text no failure when run returns;
// other exception types propagate.
template <typename F>
QString failureOf(F&& run)
{
    try {
        run();
    } catch (const norv::Exception& e) {
        return e.message();
    }
    return u"no failure"_s;
}

} // namespace

TEST(VpnSession, CopyWithTellsOmittedFromNone)
{
    // copyWith() keeps the selection, an explicitly empty optional clears it, and a value replaces
    // it while leaving the servers as they were; tags() is the set of server ids.
    const VpnSession pinned = session({u"a"_s, u"b"_s}, u"a"_s);
    EXPECT_EQ(pinned.copyWith().selectedId, u"a"_s);
    EXPECT_EQ(pinned.copyWith(std::optional<QString>()).selectedId, std::nullopt);
    EXPECT_EQ(pinned.copyWith(u"b"_s).selectedId, u"b"_s);
    EXPECT_EQ(pinned.copyWith(u"b"_s).servers, pinned.servers);
    EXPECT_EQ(pinned.tags(), (QSet<QString>{u"a"_s, u"b"_s}));
}

TEST(VpnService, SecondStartWhileStartingIsSkipped)
{
    ServiceFixture f;
    const qsizetype mark = norv::vpnLogBuffer().size();
    // first is not awaited yet, so the service is still starting when the second start arrives.
    auto first = f.service->startSession(session({u"a"_s, u"b"_s}));
    EXPECT_TRUE(f.service->isStarting());
    // The second start completes at once without reaching the plug-in; only its log line records
    // it.
    runTask(f.service->startSession(session({u"c"_s})));
    runTask(std::move(first));

    EXPECT_EQ(f.fake.callCount("start"), 1);
    EXPECT_FALSE(f.service->isStarting());
    EXPECT_EQ(f.service->runningTags(), (QSet<QString>{u"a"_s, u"b"_s}));
    ASSERT_TRUE(f.service->current());
    EXPECT_EQ(f.service->current()->tags(), f.service->runningTags());

    const QStringList log = f.logSince(mark);
    // The first start logs its summary (two servers, automatic selection, subscription mode, no
    // routing profile) before the engine is created.
    EXPECT_EQ(log.value(0),
              u"ℹ startSession: 2 серверов, выбран=auto, режим=subscription, профиль маршрутизации=нет"_s);
    EXPECT_EQ(log.value(1), u"ℹ Created XrayVpnEngine"_s);
    // The second start's summary must come after the engine line and be followed directly by the
    // skip message.
    const auto second = log.indexOf(
        u"ℹ startSession: 1 серверов, выбран=auto, режим=subscription, профиль маршрутизации=нет"_s);
    ASSERT_GT(second, 1);
    EXPECT_EQ(log.value(second + 1), u"ℹ startSession skipped: already starting"_s);
    EXPECT_TRUE(log.contains(u"ℹ VPN start completed"_s));
    // Exactly one config was built, because the skipped start built none.
    EXPECT_TRUE(log.filter(u"ℹ Config built, length="_s).size() == 1);

    // Two servers and no pin: the written configuration balances.
    auto* engine = static_cast<norv::XrayVpnEngine*>(f.service->engine());
    // Two servers with no pin make the written config contain a balancers section.
    EXPECT_TRUE(engine->lastConfig().contains(u"\"balancers\""_s));
    EXPECT_EQ(engine->runningServerTags(), f.service->runningTags());
}

// The engine completes the built document before its one encoding; the file
// must read exactly as the built text with its log section completed.
TEST(VpnService, WrittenConfigIsTheBuiltTextWithTheLogCompleted)
{
    ServiceFixture f;
    VpnSession s = session({u"ss"_s});
    // Three links of other kinds join the ss server so that the comparison covers several outbound
    // types.
    const QStringList links = {
        u"vless://0b9a3c55-6f1e-4f7a-9d2c-7e41c0a1b2c3@127.0.0.2:443?security=reality&sni=www.example.com"
        "&fp=chrome&pbk=Gk2cKzT7mXr0Qz9v3YwJ8a1bN5sD4eF6gH7iJ8kL9mM&sid=6ba85179&flow=xtls-rprx-vision#R"_s,
        u"trojan://p%C3%A4ss@127.0.0.3:443?type=ws&path=%2Fws&sni=cdn.example.com#Тро"_s,
        u"hy2://secret@127.0.0.4:8443?sni=hy.example.com&obfs=salamander&obfs-password=m#H"_s,
    };
    for (const QString& link : links) {
        // Ids become srv-1, srv-2 and srv-3 because the ss server is already in the list; the port
        // is discarded when rawKey is overwritten.
        norv::Profile p = server(u"srv-%1"_s.arg(s.servers.size()), 1);
        p.rawKey = link;
        s.servers << p;
    }
    // Non-default routing settings make the built text depend on more than the servers alone.
    s.routing.mode = norv::RoutingMode::ruDirect;
    s.routing.blockAds = true;

    // The expected file is the static builder's output with its log section completed against the
    // engine's error log path under support/xray.
    const auto reference = [&](const VpnSession& session) {
        const QString built = runTask(VpnService::buildSessionConfigJson(session));
        return norv::XrayVpnEngine::completeLogSection(built, f.support.path() + u"/xray/xray-error.log"_s);
    };
    const auto written = [&] {
        QFile file(f.support.path() + u"/xray/config.json"_s);
        return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
    };

    const qsizetype mark = norv::vpnLogBuffer().size();
    runTask(f.service->startSession(s));
    auto* engine = static_cast<norv::XrayVpnEngine*>(f.service->engine());
    const QString started = reference(s);
    EXPECT_EQ(written(), started);
    EXPECT_EQ(engine->lastConfig(), started);
    // The logged length is the QString size of the completed text.
    EXPECT_TRUE(f.logSince(mark).contains(u"ℹ Config built, length=%1"_s.arg(started.size())));

    // Pinning srv-2 changes the built config, so the rewritten file must differ from the first
    // one.
    const VpnSession pinned = s.copyWith(u"srv-2"_s);
    runTask(f.service->reloadSession(pinned));
    EXPECT_EQ(written(), reference(pinned));
    EXPECT_NE(written(), started);
}

// The user's last word wins: a stop asked for while a start is under way runs
// after it, and a start asked for after that stop runs after the stop.
TEST(VpnService, StartStopAndStartAgainTakeTurns)
{
    ServiceFixture f;
    std::optional<MethodResult> firstStart;
    // The first start's result is held back, which keeps that start in progress; any later start
    // is answered at once.
    f.fake.answers["start"] = [&](const MethodCall&, MethodResult result) {
        if (firstStart)
            result.success();
        else
            firstStart = result;
    };
    // All three requests are issued before any of them completes, leaving the service to order
    // them.
    auto start = f.service->startSession(session({u"a"_s}));
    auto stop = f.service->stopVpn();
    auto again = f.service->startSession(session({u"b"_s}));
    ASSERT_TRUE(waitUntil([&] { return firstStart.has_value(); }));
    // While the first start is unanswered, no stop has reached the plug-in.
    EXPECT_EQ(f.fake.callCount("stop"), 0) << "the stop waits for the start";
    // Releasing the first start lets the queued stop and then the second start proceed.
    firstStart->success();
    runTask(std::move(start));
    runTask(std::move(stop));
    runTask(std::move(again));

    // prepare calls are left out because only the order of lifecycle calls is checked.
    QStringList order;
    for (const MethodCall& call : f.fake.calls)
        if (call.method != "prepare")
            order << QString::fromStdString(call.method);
    EXPECT_EQ(order, (QStringList{u"start"_s, u"stop"_s, u"start"_s}));
    // The final state reflects the last request, the start with server b.
    EXPECT_EQ(f.service->runningTags(), QSet<QString>{u"b"_s});
}

TEST(VpnService, FailedStartClearsStartingAndKeepsState)
{
    ServiceFixture f;
    // A refused permission makes startSession throw a norv::Exception.
    f.fake.answer("prepare", false);
    const qsizetype mark = norv::vpnLogBuffer().size();
    EXPECT_THROW(runTask(f.service->startSession(session({u"a"_s}))), norv::Exception);
    EXPECT_FALSE(f.service->isStarting());
    // A failed start leaves no current session and no running tags.
    EXPECT_FALSE(f.service->current());
    EXPECT_TRUE(f.service->runningTags().isEmpty());
    EXPECT_TRUE(f.logSince(mark).last().startsWith(u"✗ startSession failed: "_s));

    // A configuration that builds no server fails the same way.
    VpnSession empty = session({u"a"_s});
    // An unknown scheme gives a session that builds no server.
    empty.servers[0].rawKey = u"nonsense://"_s;
    EXPECT_THROW(runTask(f.service->startSession(empty)), norv::Exception);
    EXPECT_FALSE(f.service->isStarting());

    // With permission granted again the service starts normally, proving the starting flag did not
    // stick after the failures.
    f.fake.answer("prepare", true);
    runTask(f.service->startSession(session({u"a"_s})));
    EXPECT_EQ(f.service->runningTags(), QSet<QString>{u"a"_s});
}

TEST(VpnService, SelectServerReloadsTheCurrentSession)
{
    ServiceFixture f;
    // Before any start, selectServer fails with the not-running message.
    EXPECT_EQ(failureOf([&] { runTask(f.service->selectServer(u"a"_s)); }), u"Туннель не запущен"_s);
    runTask(f.service->startSession(session({u"a"_s, u"b"_s}, u"a"_s)));

    runTask(f.service->selectServer(u"b"_s));
    EXPECT_EQ(f.service->current()->selectedId, u"b"_s);
    // auto clears selectedId, and the log records the request as it was given.
    runTask(f.service->selectServer(u"auto"_s));
    EXPECT_EQ(f.service->current()->selectedId, std::nullopt);
    EXPECT_EQ(norv::vpnLogBuffer().entries().last().message, u"ℹ selectServer: auto"_s);
    EXPECT_EQ(f.fake.callCount("prepare"), 1); // reloads ask for no permission
    // One start plus one per selection: each selectServer reloads through a plug-in start.
    EXPECT_EQ(f.fake.callCount("start"), 3);

    // The tunnel went down on its own: nothing left to reconfigure.
    f.fake.emitStatus("stopped");
    // A stopped event from the plug-in clears the current session and the running tags.
    ASSERT_TRUE(waitUntil([&] { return f.statuses.contains(VpnConnectionStatus::stopped); }));
    EXPECT_FALSE(f.service->current());
    EXPECT_TRUE(f.service->runningTags().isEmpty());
    // Now the failure is the no-session message, which differs from the not-running one before the
    // first start.
    EXPECT_EQ(failureOf([&] { runTask(f.service->selectServer(u"a"_s)); }), u"Нет текущей сессии"_s);
}

TEST(VpnService, ReloadWithoutEngineStartsAndStopForgetsTheSession)
{
    ServiceFixture f;
    runTask(f.service->stopVpn()); // no engine: nothing to stop
    EXPECT_EQ(f.fake.callCount("stop"), 0);

    // reloadSession with no engine performs a full start, so permission is asked once.
    runTask(f.service->reloadSession(session({u"a"_s})));
    EXPECT_EQ(f.fake.callCount("prepare"), 1);
    EXPECT_TRUE(f.service->current());

    // The stop reaches the plug-in once and forgets both the session and its tags.
    runTask(f.service->stopVpn());
    EXPECT_EQ(f.fake.callCount("stop"), 1);
    EXPECT_FALSE(f.service->current());
    EXPECT_TRUE(f.service->runningTags().isEmpty());
}

TEST(VpnService, RestartedAppAttachesAndAdoptsTheRunningTunnel)
{
    ServiceFixture f;
    runTask(f.service->startSession(session({u"a"_s, u"b"_s})));

    // A new service over the same support directory while the tunnel started by the previous
    // service keeps running.
    f.restartApp();
    EXPECT_FALSE(f.service->adoptSession(session({u"a"_s, u"b"_s}))); // nothing known yet
    // attach lets the new service hear the plug-in's status events; the started event below is
    // what makes the running tunnel known.
    f.service->attach();
    const qsizetype mark = norv::vpnLogBuffer().size();
    f.fake.emitStatus("started", EncodableValue(), 1'700'000'000'000);
    ASSERT_TRUE(waitUntil([&] { return !f.statuses.isEmpty(); }));
    EXPECT_EQ(f.statuses, QList{VpnConnectionStatus::started});
    // The running tags come from the config that the previous engine wrote, read back by the new
    // one.
    EXPECT_EQ(f.service->runningTags(), (QSet<QString>{u"a"_s, u"b"_s}));
    EXPECT_TRUE(f.logSince(mark).contains(u"ℹ Подхвачен работающий туннель: 2 серверов"_s));
    // connectedAt is taken from the event's milliseconds.
    EXPECT_EQ(f.service->connectedAt(), QDateTime::fromMSecsSinceEpoch(1'700'000'000'000));

    // A session whose tags differ from the running ones is refused and not made current.
    EXPECT_FALSE(f.service->adoptSession(session({u"a"_s, u"c"_s})));
    EXPECT_FALSE(f.service->current());
    // The order of servers does not matter because tags are compared as sets.
    EXPECT_TRUE(f.service->adoptSession(session({u"b"_s, u"a"_s})));
    EXPECT_EQ(norv::vpnLogBuffer().entries().last().message, u"ℹ adoptSession: 2 серверов"_s);
    // Once a session is current, any other is accepted without change.
    EXPECT_TRUE(f.service->adoptSession(session({u"z"_s})));
    EXPECT_EQ(f.service->current()->tags(), (QSet<QString>{u"a"_s, u"b"_s}));
}

TEST(VpnService, ListenersJoinBeforeTheEngineAndHearLater)
{
    ServiceFixture f;
    QList<norv::VpnTraffic> traffic;
    QStringList errors;
    QObject::connect(f.service.get(), &VpnService::traffic, [&](norv::VpnTraffic t) { traffic << t; });
    QObject::connect(f.service.get(), &VpnService::error, [&](const QString& e) { errors << e; });
    // Signals are connected on the service before any engine exists; the start below creates the
    // engine.
    EXPECT_FALSE(f.service->engine());
    EXPECT_FALSE(f.service->connectedAt());

    runTask(f.service->startSession(session({u"a"_s})));
    // The start itself emits only starting; started comes later from the plug-in's event.
    ASSERT_TRUE(waitUntil([&] { return f.statuses == QList{VpnConnectionStatus::starting}; }));

    auto* engine = static_cast<norv::XrayVpnEngine*>(f.service->engine());
    f.fake.emitStatus("started");
    ASSERT_TRUE(waitUntil([&] { return engine->isSampling(); }));
    f.fake.answer("stats", EncodableMap{{"txBytes", 0}, {"rxBytes", 0}});
    // The first sample only records; the second, with the same zero counters, yields one traffic
    // value.
    runTask(engine->sampleTraffic());
    // The short sleep makes the default clock move, since a sample taken at the same instant emits
    // nothing.
    QThread::msleep(5);
    runTask(engine->sampleTraffic());
    // The error text of the stopped event reaches the service's error signal and also ends in a
    // stopped status.
    f.fake.emitStatus("stopped", "core exited");
    ASSERT_TRUE(waitUntil([&] { return traffic.size() == 1 && errors.size() == 1; }));
    EXPECT_EQ(errors, QStringList{u"core exited"_s});
    EXPECT_EQ(f.statuses.last(), VpnConnectionStatus::stopped);
}

// The switch and the local-network choice go with every start and reload;
// the tunnel's word on whether it blocks comes back as the service's.
TEST(VpnService, KillSwitchGoesWithTheStartAndTheBlockComesBack)
{
    ServiceFixture f;
    f.fake.answer("reload", EncodableValue());
    f.fake.answer("blocking", true);
    // Reads one key of the last recorded call's argument map, or none when the map or key is
    // absent.
    const auto sent = [&f](const char* key) {
        const auto* map = f.fake.calls.last().arguments.get<EncodableMap>();
        return map && map->find(key) ? *map->find(key) : EncodableValue();
    };

    VpnSession s = session({u"a"_s});
    // killSwitch and bypassLan travel as killSwitch and bypassLocalNetwork in the start request.
    s.killSwitch = true;
    s.routing.bypassLan = false;
    runTask(f.service->startSession(s));
    EXPECT_EQ(sent("killSwitch"), EncodableValue(true));
    EXPECT_EQ(sent("bypassLocalNetwork"), EncodableValue(false));

    s.killSwitch = false;
    s.routing.bypassLan = true;
    runTask(f.service->reloadSession(s));
    EXPECT_EQ(f.fake.calls.last().method, "start") << "a reload is a start to the plug-in";
    EXPECT_EQ(sent("killSwitch"), EncodableValue(false));
    EXPECT_EQ(sent("bypassLocalNetwork"), EncodableValue(true));

    // A sink must exist before the blocking events below can be sent.
    ASSERT_TRUE(waitUntil([&] { return f.fake.sink.has_value(); }));
    QList<bool> heard;
    QObject::connect(f.service.get(), &VpnService::blockingChanged, [&heard](bool b) { heard << b; });
    // A blocking flag on a status event sets isBlocking and emits blockingChanged with the new
    // value.
    f.fake.sink->success(EncodableMap{{"status", "stopped"}, {"blocking", true}});
    ASSERT_TRUE(waitUntil([&] { return f.service->isBlocking(); }));
    f.fake.sink->success(EncodableMap{{"status", "stopped"}, {"blocking", false}});
    ASSERT_TRUE(waitUntil([&] { return !f.service->isBlocking(); }));
    EXPECT_EQ(heard, (QList<bool>{true, false}));

    // Asked afresh (norvctl status): the plug-in's answer is kept.
    EXPECT_TRUE(runTask(f.service->checkBlocking()));
    EXPECT_TRUE(f.service->isBlocking());
}
