/*
 * Tests ConnectionTicker, which links an AppState to the home screen's power button, elapsed-time
 * counter, speed readouts and notices. A FakeService stands in for the tunnel: it counts start and
 * stop calls, can be told to throw, and reports a start time the test sets. Tests emit its status,
 * traffic and error signals by hand. Each test builds stored profiles and an AppState through
 * makeState, then binds a ticker whose clock is the fixture's clock field. The ticker is always
 * dropped before the state it is bound to.
 */
#include <memory>

#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include "features/home/connection_ticker.h"
#include "features/home/hero_format.h"
#include "features/profiles/profile_repository.h"
#include "l10n/l10n.h"
#include "qt_printers.h"
#include "storage/kv_store.h"
#include "test_support.h"
#include "theme/notice_center.h"
#include "utils/exception.h"
#include "utils/logger.h"

using namespace Qt::StringLiterals;
using namespace norv;

namespace {

// Answers at once; failures and the tunnel's start time are set by the test.
class FakeService : public VpnService {
public:
    // The engine factory returns an empty pointer; nothing in this fake uses an engine.
    FakeService() : VpnService([] { return std::unique_ptr<VpnEngine>(); }) {}

    int starts = 0;
    int stops = 0;
    std::optional<QString> startError;
    std::optional<QString> stopError;
    // When empty, the ticker counts from its own clock instead, as WithoutAStartTimeCountsFromNow
    // checks.
    std::optional<QDateTime> since;

    // Only counts and optionally throws; it emits no status, so tests emit started themselves.
    QCoro::Task<void> startSession(VpnSession) override
    {
        ++starts;
        if (startError)
            throw Exception(*startError);
        co_return;
    }
    QCoro::Task<void> stopVpn() override
    {
        ++stops;
        if (stopError)
            throw Exception(*stopError);
        co_return;
    }
    std::optional<QDateTime> connectedAt() const override { return since; }
    void attach() override {}
};

Profile server(const QString& id, const QString& rawKey)
{
    Profile profile;
    profile.id = id;
    profile.name = u"Berlin"_s;
    profile.host = u"203.0.113.9"_s;
    profile.port = 443;
    profile.userId = u"11111111-2222-3333-4444-555555555555"_s;
    profile.rawKey = rawKey;
    return profile;
}

// A key matching the id, host, port and name that server() builds, so the profile counts as
// connectable.
const QString kKey = u"vless://11111111-2222-3333-4444-555555555555@203.0.113.9:443?security=tls#Berlin"_s;

class ConnectionTickerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Each test gets a fresh store file in its own temporary directory, so profiles from other
        // tests don't carry over.
        KvStore::setInstance(KvStore::open(dir.filePath(u"norv_store.json"_s), {}));
        L10n::instance().load();
        L10n::instance().setLanguage(AppLanguage::en);
        vpnLogBuffer().clear();
        NoticeCenter::instance()->attachHost();
        // Drains notices left by earlier tests so notice() sees only this test's.
        while (!NoticeCenter::instance()->current().isEmpty())
            NoticeCenter::instance()->dismiss();
    }
    void TearDown() override
    {
        // The ticker goes first because it is bound to the state; the store is released last.
        ticker.reset();
        state.reset();
        NoticeCenter::instance()->detachHost();
        KvStore::setInstance(nullptr);
    }

    // `profiles` stored before the state loads; `activeId` selected.
    void makeState(const QList<Profile>& profiles = {}, const QString& activeId = {})
    {
        // The repository writes the profiles and the active id before AppState is built, so the
        // new state loads them.
        ProfileRepository repository(KvStore::instance());
        repository.replaceAll(profiles);
        if (!activeId.isEmpty())
            repository.setActiveId(activeId);
        AppState::Options options;
        options.service = &vpn;
        state = std::make_unique<AppState>(options);
        state->bindVpnStatus();

        ConnectionTicker::Options tickerOptions;
        // The ticker reads time only through this, so moving clock moves the elapsed time without
        // real waiting.
        tickerOptions.now = [this] { return clock; };
        // A 5 ms tick keeps the waits for a new second short.
        tickerOptions.tick = std::chrono::milliseconds(5);
        // Counts openings of the add-server sheet instead of showing it.
        tickerOptions.showAddServer = [this](QObject*) -> QCoro::Task<void> {
            ++sheetsOpened;
            co_return;
        };
        ticker = std::make_unique<ConnectionTicker>(tickerOptions);
        ticker->bind(state.get());
    }

    void connectAndReport()
    {
        // An empty callback is enough, since with a keyed profile selected the servers tab is
        // never opened.
        testsupport::runTask(ticker->togglePower(std::function<void()>()));
        // The fake never reports status, so the test stands in for the tunnel coming up.
        Q_EMIT vpn.status(VpnConnectionStatus::started);
        ASSERT_EQ(state->status(), ConnectionStatus::connected);
    }

    QString notice() const { return NoticeCenter::instance()->current(); }

    QTemporaryDir dir;
    FakeService vpn;
    QDateTime clock = QDateTime(QDate(2025, 3, 7), QTime(12, 0));
    std::unique_ptr<AppState> state;
    std::unique_ptr<ConnectionTicker> ticker;
    int sheetsOpened = 0;
};

} // namespace

TEST_F(ConnectionTickerTest, PowerStateFollowsProfilesAndStatus)
{
    makeState();
    EXPECT_EQ(powerStateOf(*state), PowerState::empty);
    EXPECT_EQ(ticker->qmlPowerState(), Power::Empty);

    // Both are dropped before makeState builds new ones, the ticker first.
    ticker.reset();
    state.reset();
    makeState({server(u"p1"_s, kKey)}, u"p1"_s);
    EXPECT_EQ(powerStateOf(*state), PowerState::off);
    Q_EMIT vpn.status(VpnConnectionStatus::starting);
    EXPECT_EQ(powerStateOf(*state), PowerState::connecting);
    Q_EMIT vpn.status(VpnConnectionStatus::started);
    EXPECT_EQ(powerStateOf(*state), PowerState::on);
    EXPECT_EQ(ticker->qmlPowerState(), Power::On);
    Q_EMIT vpn.status(VpnConnectionStatus::stopped);
    EXPECT_EQ(powerStateOf(*state), PowerState::off);
}

TEST_F(ConnectionTickerTest, CountsTimeAndSpeedsWhileConnectedAndZeroesOnLeaving)
{
    makeState({server(u"p1"_s, kKey)}, u"p1"_s);
    // The tunnel came up long before the screen was shown.
    vpn.since = clock.addSecs(-100 * 3600 + 1);
    connectAndReport();
    EXPECT_EQ(ticker->connectedSince(), vpn.since);
    // 100 hours less one second is 359 999 s.
    EXPECT_EQ(ticker->elapsedSeconds(), 100 * 3600 - 1);
    EXPECT_TRUE(ticker->ticking());

    // Adding 1.999 s lands at 360 000.999 s, which shows as 360 000 whole seconds and formats as
    // 100:00:00; hours past 99 do not wrap.
    clock = clock.addMSecs(1999);
    testsupport::waitUntil([&] { return ticker->elapsedSeconds() == 100 * 3600; });
    EXPECT_EQ(HeroFormat::elapsed(ticker->elapsedSeconds(), &L10n::instance().s()), u"100:00:00"_s);

    // The fields are up then down. 131 072 bytes shows as 1.0 Mbps, that is 131 072 × 8 bits over
    // 2^20, and four times that shows as 4.0.
    Q_EMIT vpn.traffic(VpnTraffic{131072, 131072 * 4});
    EXPECT_DOUBLE_EQ(ticker->upMbps(), 1.0);
    EXPECT_DOUBLE_EQ(ticker->downMbps(), 4.0);
    EXPECT_EQ(HeroFormat::speed(ticker->upMbps(), &L10n::instance().s()), u"1.0"_s);
    L10n::instance().setLanguage(AppLanguage::ru);
    // Russian formatting uses a decimal comma.
    EXPECT_EQ(HeroFormat::speed(ticker->upMbps(), &L10n::instance().s()), u"1,0"_s);

    // Leaving the connected state zeroes every readout already at stopping, before stopped
    // arrives.
    Q_EMIT vpn.status(VpnConnectionStatus::stopping);
    EXPECT_EQ(ticker->elapsedSeconds(), 0);
    EXPECT_EQ(ticker->downMbps(), 0);
    EXPECT_EQ(ticker->upMbps(), 0);
    EXPECT_FALSE(ticker->ticking());
    EXPECT_EQ(ticker->connectedSince(), std::nullopt);
    // Samples after leaving are not shown.
    Q_EMIT vpn.traffic(VpnTraffic{131072, 131072});
    EXPECT_EQ(ticker->downMbps(), 0);
}

TEST_F(ConnectionTickerTest, OffScreenRestsAndCatchesUpOnReturn)
{
    makeState({server(u"p1"_s, kKey)}, u"p1"_s);
    int changes = 0;
    QObject::connect(ticker.get(), &ConnectionTicker::changed, [&] { ++changes; });

    // Connected while nobody looks: the time is known, but nothing ticks.
    ticker->setOnScreen(false);
    connectAndReport();
    EXPECT_EQ(ticker->elapsedSeconds(), 0);
    EXPECT_FALSE(ticker->ticking());

    changes = 0;
    clock = clock.addSecs(90);
    // Ninety seconds pass and a sample arrives while hidden; neither may cause a redraw.
    Q_EMIT vpn.traffic(VpnTraffic{131072, 131072 * 4});
    QTest::qWait(30);
    EXPECT_EQ(changes, 0) << "no redraw for a hidden window";
    EXPECT_EQ(ticker->elapsedSeconds(), 0);

    // Back on screen: the time and the last speeds at once, then ticking again.
    ticker->setOnScreen(true);
    // Exactly one change carries both the caught-up time and the speeds held while hidden.
    EXPECT_EQ(changes, 1);
    EXPECT_EQ(ticker->elapsedSeconds(), 90);
    EXPECT_DOUBLE_EQ(ticker->downMbps(), 4.0);
    EXPECT_TRUE(ticker->ticking());
    clock = clock.addSecs(1);
    // waitUntil's result is checked, so a timeout fails here.
    EXPECT_TRUE(testsupport::waitUntil([&] { return ticker->elapsedSeconds() == 91; }));

    // Hidden again and disconnected meanwhile: back on screen shows nothing running.
    ticker->setOnScreen(false);
    // The status changes while hidden; coming back must not resume ticking.
    Q_EMIT vpn.status(VpnConnectionStatus::stopped);
    ticker->setOnScreen(true);
    EXPECT_FALSE(ticker->ticking());
    EXPECT_EQ(ticker->elapsedSeconds(), 0);
}

TEST_F(ConnectionTickerTest, WithoutAStartTimeCountsFromNow)
{
    makeState({server(u"p1"_s, kKey)}, u"p1"_s);
    connectAndReport();
    // With no start time from the service, the ticker takes the clock at connection as the start.
    EXPECT_EQ(ticker->connectedSince(), clock);
    EXPECT_EQ(ticker->elapsedSeconds(), 0);
    EXPECT_EQ(ticker->downMbps(), 0);
}

TEST_F(ConnectionTickerTest, TogglePowerBranches)
{
    // Counts calls of the callback that opens the servers tab.
    int serversOpened = 0;
    const auto openServers = [&] { ++serversOpened; };

    // No profiles: the add-server sheet, nothing else.
    makeState();
    testsupport::runTask(ticker->togglePower(openServers));
    EXPECT_EQ(sheetsOpened, 1);
    EXPECT_EQ(serversOpened, 0);
    EXPECT_EQ(vpn.starts, 0);

    // A selected profile without a key: the servers tab.
    ticker.reset();
    state.reset();
    makeState({server(u"p1"_s, QString())}, u"p1"_s);
    testsupport::runTask(ticker->togglePower(openServers));
    EXPECT_EQ(serversOpened, 1);
    EXPECT_EQ(vpn.starts, 0);

    // Off with a server connects; a tap while connecting takes it back.
    ticker.reset();
    state.reset();
    makeState({server(u"p1"_s, kKey)}, u"p1"_s);
    testsupport::runTask(ticker->togglePower(openServers));
    EXPECT_EQ(state->status(), ConnectionStatus::connecting);
    // A second tap while still connecting stops the attempt, giving one start and one stop.
    testsupport::runTask(ticker->togglePower(openServers));
    EXPECT_EQ(vpn.starts, 1);
    EXPECT_EQ(vpn.stops, 1);
    EXPECT_EQ(state->status(), ConnectionStatus::disconnected);

    // On disconnects.
    testsupport::runTask(ticker->togglePower(openServers));
    // The tunnel reports up, so the next tap disconnects, giving two starts and two stops.
    Q_EMIT vpn.status(VpnConnectionStatus::started);
    testsupport::runTask(ticker->togglePower(openServers));
    EXPECT_EQ(vpn.starts, 2);
    EXPECT_EQ(vpn.stops, 2);
    EXPECT_EQ(state->status(), ConnectionStatus::disconnected);
    // Neither navigation branch ran again once a keyed profile was selected.
    EXPECT_EQ(serversOpened, 1);
    EXPECT_EQ(sheetsOpened, 1);
}

TEST_F(ConnectionTickerTest, FailuresAndTunnelErrorsBecomeMessages)
{
    makeState({server(u"p1"_s, kKey)}, u"p1"_s);

    vpn.startError = u"no route"_s;
    testsupport::runTask(ticker->togglePower(std::function<void()>()));
    // The notice puts its own prefix before the exception's description, which itself begins with
    // Exception:.
    EXPECT_EQ(notice(), u"Connection error: Exception: no route"_s);
    ASSERT_EQ(vpnLogBuffer().size(), 1);
    EXPECT_TRUE(vpnLogBuffer().entries().first().isError());
    // The log entry is an error with its own wording, separate from the notice.
    EXPECT_EQ(vpnLogBuffer().entries().first().message, u"✗ Connection failed: Exception: no route"_s);
    EXPECT_EQ(state->status(), ConnectionStatus::disconnected);

    NoticeCenter::instance()->dismiss();
    vpn.startError.reset();
    connectAndReport();
    vpn.stopError = u"busy"_s;
    // The stop-failure notice uses the language set at the time of failure.
    L10n::instance().setLanguage(AppLanguage::ru);
    testsupport::runTask(ticker->togglePower(std::function<void()>()));
    EXPECT_EQ(notice(), u"Ошибка отключения: Exception: busy"_s);

    NoticeCenter::instance()->dismiss();
    Q_EMIT vpn.error(u"core exited"_s);
    // A tunnel error raised by the service shows as a notice without any tap.
    EXPECT_EQ(notice(), u"Туннель остановлен: core exited"_s);

    NoticeCenter::instance()->dismiss();
    // Notices raised by the state pass through unchanged.
    Q_EMIT state->notice(u"Switched to Amsterdam"_s);
    EXPECT_EQ(notice(), u"Switched to Amsterdam"_s);

    // Once the screen is gone nothing more is shown.
    NoticeCenter::instance()->dismiss();
    // Once the ticker is destroyed, neither the service nor the state reaches NoticeCenter.
    ticker.reset();
    Q_EMIT vpn.error(u"late"_s);
    Q_EMIT state->notice(u"late"_s);
    EXPECT_EQ(notice(), QString());
}

TEST_F(ConnectionTickerTest, RebindingFollowsTheNewStateOnly)
{
    makeState({server(u"p1"_s, kKey)}, u"p1"_s);
    AppState::Options options;
    options.service = &vpn;
    AppState replacement(options);
    ticker->bind(&replacement);
    EXPECT_EQ(ticker->appState(), &replacement);

    // Only the bound state's notices show; tunnel errors still do, once each.
    Q_EMIT state->notice(u"old"_s);
    // The old state's signal no longer reaches the ticker.
    EXPECT_EQ(notice(), QString());
    Q_EMIT replacement.notice(u"new"_s);
    EXPECT_EQ(notice(), u"new"_s);
    NoticeCenter::instance()->dismiss();
    Q_EMIT vpn.error(u"x"_s);
    EXPECT_EQ(notice(), u"Tunnel stopped: x"_s);
    // Nothing is queued behind the shown notice, so the error was raised once, not once per
    // binding.
    EXPECT_EQ(NoticeCenter::instance()->pending(), 0);
    // The ticker must go before replacement, a local destroyed at the end of this body before
    // TearDown runs.
    ticker.reset();
}
