/*
 * Tests XrayVpnEngine directly: how it completes a config's log section and writes the config
 * privately under support/xray. Further tests cover how it asks for permission before starting,
 * passes paths and app split settings to the plug-in, and turns status events into statuses and
 * errors. The last test covers how cumulative byte counters become per-second speeds.
 * EngineFixture gives the engine a clock that reads its now field, so tests move time by hand and
 * call sampleTraffic themselves. create builds a fresh engine over the same directory to model an
 * application restart.
 */
#include <gtest/gtest.h>

#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>

#include "fake_corelink.h"
#include "l10n/l10n.h"
#include "services/xray/xray_vpn_engine.h"
#include "utils/exception.h"
#include "utils/logger.h"

using namespace Qt::StringLiterals;
using namespace toolkit;
using norv::VpnConnectionStatus;
using norv::VpnTraffic;
using norv::XrayVpnEngine;
using testsupport::FakeCorelink;
using testsupport::runTask;
using testsupport::waitUntil;

namespace {

// Two server outbounds plus direct, block and dns-out; only srv-a and srv-b count as running
// servers.
const QString kTwoServers
    = uR"({"log":{"loglevel":"warning"},"outbounds":[{"tag":"srv-a"},{"tag":"srv-b"},{"tag":"direct"},{"tag":"block"},{"tag":"dns-out"}]})"_s;

// An engine over a temporary support directory with a hand-moved clock.
struct EngineFixture {
    FakeCorelink fake;
    QTemporaryDir support;
    QDateTime now = QDateTime::fromMSecsSinceEpoch(1'700'000'000'000);
    std::unique_ptr<XrayVpnEngine> engine;
    QList<VpnConnectionStatus> statuses;
    QList<VpnTraffic> traffic;
    QStringList errors;

    EngineFixture() { create(); }
    void create()
    {
        engine = std::make_unique<XrayVpnEngine>(
            XrayVpnEngine::Options{support.path(), [this] { return now; }, std::chrono::hours(1)});
        QObject::connect(engine.get(), &norv::VpnEngine::status, [this](VpnConnectionStatus s) { statuses << s; });
        QObject::connect(engine.get(), &norv::VpnEngine::traffic, [this](VpnTraffic t) { traffic << t; });
        QObject::connect(engine.get(), &norv::VpnEngine::tunnelError, [this](const QString& e) { errors << e; });
    }
    QString file(const QString& name) const { return support.path() + u"/xray/"_s + name; }
    // Replaces the stats answer with cumulative counters for the next sample.
    void stats(std::int64_t tx, std::int64_t rx)
    {
        fake.answer("stats", EncodableMap{{"txBytes", tx}, {"rxBytes", rx}});
    }
};

// Returns empty text when the file cannot be opened.
QString readAll(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
}

} // namespace

TEST(XrayVpnEngine, LogSectionIsCompleted)
{
    struct Case {
        const char* name;
        QString input;
        QString expected;
    };
    // A missing log is appended at the end, and an existing loglevel keeps its place before the
    // added keys. Existing access and error keep their positions but get access none and the given
    // error path, and a non-object log is replaced.
    const Case cases[] = {
        {"no log", uR"({"dns":{}})"_s, uR"({"dns":{},"log":{"error":"/w/xray-error.log","access":"none"}})"_s},
        {"loglevel kept first", uR"({"log":{"loglevel":"warning"},"dns":{}})"_s,
         uR"({"log":{"loglevel":"warning","error":"/w/xray-error.log","access":"none"},"dns":{}})"_s},
        {"own paths replaced", uR"({"log":{"access":"/tmp/a","error":"/tmp/e"}})"_s,
         uR"({"log":{"access":"none","error":"/w/xray-error.log"}})"_s},
        {"log not an object", uR"({"log":5})"_s, uR"({"log":{"error":"/w/xray-error.log","access":"none"}})"_s},
    };
    for (const auto& c : cases)
        EXPECT_EQ(XrayVpnEngine::completeLogSection(c.input, u"/w/xray-error.log"_s), c.expected) << c.name;
    // A top-level array or unparsable text throws norv::Exception.
    EXPECT_THROW(XrayVpnEngine::completeLogSection(u"[1]"_s, u"/e"_s), norv::Exception);
    EXPECT_THROW(XrayVpnEngine::completeLogSection(u"{broken"_s, u"/e"_s), norv::Exception);
}

TEST(XrayVpnEngine, InitWritesAPrivateConfigAndARestartReadsItBack)
{
    EngineFixture f;
    runTask(f.engine->init(kTwoServers));
    EXPECT_EQ(f.engine->configPath(), f.file(u"config.json"_s));
    EXPECT_EQ(f.engine->geo().dir.path(), f.file(u"assets"_s));
    EXPECT_EQ(readAll(f.engine->configPath()), f.engine->lastConfig());
    // The written config already has its log section completed with the error log file.
    EXPECT_TRUE(f.engine->lastConfig().contains(u"xray-error.log"_s));
    // Owner only: the file holds server credentials.
    constexpr auto kGroupOther = 0x0077;
    EXPECT_EQ(QFile::permissions(f.engine->configPath()) & kGroupOther, 0);
    EXPECT_EQ(QFile::permissions(f.engine->workDir()) & kGroupOther, 0);
    // With Qt's QFile::Permission values, 0x7000 selects the owner bits, which must be read and
    // write without execute.
    EXPECT_EQ(QFile::permissions(f.engine->configPath()) & 0x7000, QFile::ReadOwner | QFile::WriteOwner);
    // The log reports the UTF-8 byte size of the text, not its character count.
    EXPECT_EQ(norv::vpnLogBuffer().entries().last().message,
              u"ℹ XrayVpnEngine.init: конфиг записан, %1 байт"_s.arg(f.engine->lastConfig().toUtf8().size()));
    EXPECT_EQ(f.engine->runningServerTags(), (QSet<QString>{u"srv-a"_s, u"srv-b"_s}));

    f.create(); // the application restarted
    // The new engine reads the tags back from the config file on disk.
    EXPECT_EQ(f.engine->runningServerTags(), (QSet<QString>{u"srv-a"_s, u"srv-b"_s}));
}

TEST(XrayVpnEngine, StartAsksPermissionFirst)
{
    EngineFixture f;
    runTask(f.engine->init(kTwoServers));
    // Both false and a none answer count as refusal and throw the localized permission-denied
    // message.
    for (const EncodableValue& refusal : {EncodableValue(false), EncodableValue()}) {
        f.fake.answer("prepare", refusal);
        try {
            runTask(f.engine->start());
            FAIL();
        } catch (const norv::Exception& e) {
            EXPECT_EQ(e.message(), norv::L10n::instance().s().vpnPermissionDenied());
        }
    }
    // A refusal never leads to a plug-in start.
    EXPECT_EQ(f.fake.callCount("start"), 0);

    f.fake.fail("prepare", "NEEDS_APPROVAL", "approve");
    // A plug-in error from prepare passes through as PlatformException, and no status is emitted
    // before permission.
    EXPECT_THROW(runTask(f.engine->start()), PlatformException);
    EXPECT_TRUE(f.statuses.isEmpty());

    f.fake.answer("prepare", true);
    f.fake.fail("start", "START_FAILED", "no");
    EXPECT_THROW(runTask(f.engine->start()), PlatformException);
    // starting is emitted after permission and before the plug-in start, so a failed start leaves
    // it as the only status.
    EXPECT_EQ(f.statuses, QList{VpnConnectionStatus::starting});
}

TEST(XrayVpnEngine, StartPassesPathsAndRemovesAStaleMobileFile)
{
    EngineFixture f;
    runTask(f.engine->init(kTwoServers));
    {
        // A leftover mobile config; start must delete it and send a null mobile path.
        QFile stale(f.file(u"config_mobile.json"_s));
        ASSERT_TRUE(stale.open(QIODevice::WriteOnly));
        stale.write("{}");
    }
    f.fake.answer("prepare", true);
    f.fake.answer("start", EncodableValue());
    // configureApps before start decides appMode and apps in the request.
    f.engine->configureApps(norv::AppSplitMode::only, {u"firefox"_s});
    runTask(f.engine->start());
    EXPECT_FALSE(QFile::exists(f.file(u"config_mobile.json"_s)));
    const auto& args = *f.fake.calls.last().arguments.get<EncodableMap>();
    EXPECT_EQ(*args.find("configPath"), EncodableValue(f.file(u"config.json"_s)));
    EXPECT_EQ(*args.find("assetsDir"), EncodableValue(f.file(u"assets"_s)));
    EXPECT_EQ(*args.find("appMode"), EncodableValue("only"));
    EXPECT_EQ(*args.find("apps"), EncodableValue(EncodableList{"firefox"}));
    EXPECT_TRUE(args.find("mobileConfigPath")->isNull());
    EXPECT_EQ(f.statuses, QList{VpnConnectionStatus::starting});
}

TEST(XrayVpnEngine, ReloadRewritesWithoutPermissionOrStarting)
{
    EngineFixture f;
    f.fake.answer("start", EncodableValue());
    // reload on an engine without init writes the config and calls start, skipping prepare and
    // emitting no status.
    runTask(f.engine->reload(uR"({"outbounds":[{"tag":"srv-c"}]})"_s));
    EXPECT_EQ(f.fake.callCount("prepare"), 0);
    EXPECT_EQ(f.fake.callCount("start"), 1);
    EXPECT_TRUE(f.statuses.isEmpty());
    EXPECT_EQ(f.engine->runningServerTags(), QSet<QString>{u"srv-c"_s});
}

TEST(XrayVpnEngine, BridgeEventsBecomeStatusesAndErrors)
{
    EngineFixture f;
    f.fake.emitStatus("started", EncodableValue(), 1'700'000'000'500);
    ASSERT_TRUE(waitUntil([&] { return f.statuses.size() == 1; }));
    // started turns sampling on and sets connectedAt from the event.
    EXPECT_TRUE(f.engine->isSampling());
    EXPECT_EQ(f.engine->connectedAt(), QDateTime::fromMSecsSinceEpoch(1'700'000'000'500));

    f.fake.emitStatus("stopping");
    f.fake.emitStatus("stopped", "core exited");
    ASSERT_TRUE(waitUntil([&] { return f.statuses.size() == 3; }));
    EXPECT_EQ(f.statuses,
              (QList{VpnConnectionStatus::started, VpnConnectionStatus::stopping, VpnConnectionStatus::stopped}));
    // stopped turns sampling off and clears connectedAt; its error goes to tunnelError and to the
    // log.
    EXPECT_FALSE(f.engine->isSampling());
    EXPECT_FALSE(f.engine->connectedAt());
    EXPECT_EQ(f.errors, QStringList{u"core exited"_s});
    EXPECT_EQ(norv::vpnLogBuffer().entries().last().message, u"✗ Туннель: core exited"_s);
}

TEST(XrayVpnEngine, TrafficSamplesBecomeSpeeds)
{
    EngineFixture f;
    f.fake.emitStatus("started");
    ASSERT_TRUE(waitUntil([&] { return f.engine->isSampling(); }));

    f.stats(1'000'000, 10);
    runTask(f.engine->sampleTraffic()); // the first tick only records
    EXPECT_TRUE(f.traffic.isEmpty());

    // 1'500'000 tx bytes over one second gives 1'500'000 per second, and rx stays at 0.
    f.now = f.now.addMSecs(1000);
    f.stats(2'500'000, 10);
    runTask(f.engine->sampleTraffic());
    // 1'500'000 bytes over 1.5 seconds gives 1'000'000 per second; 3 rx bytes over 1.5 seconds
    // gives 2.
    f.now = f.now.addMSecs(1500);
    f.stats(4'000'000, 13);
    runTask(f.engine->sampleTraffic());
    // The same instant: no interval, nothing emitted.
    runTask(f.engine->sampleTraffic());
    // 1 byte over 2 seconds is a half: away from zero.
    f.now = f.now.addMSecs(2000);
    f.stats(4'000'001, 13);
    runTask(f.engine->sampleTraffic());
    // A failed request skips one sample.
    f.fake.fail("stats", "X", "y");
    runTask(f.engine->sampleTraffic());
    // Three speeds only: the same-instant sample and the failed one emit nothing.
    EXPECT_EQ(f.traffic, (QList<VpnTraffic>{{1'500'000, 0}, {1'000'000, 2}, {1, 0}}));

    // A second "started" restarts sampling: the next tick records only.
    f.fake.emitStatus("started");
    // Lets the queued event reach the engine before the wait.
    QCoreApplication::processEvents();
    ASSERT_TRUE(waitUntil([&] { return f.statuses.size() == 2; }));
    f.now = f.now.addMSecs(1000);
    f.stats(9'000'000, 13);
    runTask(f.engine->sampleTraffic());
    // The count stays at 3 because after the new started the first sample only records, even
    // though counters and time moved.
    EXPECT_EQ(f.traffic.size(), 3);
}
