/*
 * Exercises Corelink, the static client for the tunnel plug-in's method and status channels,
 * against FakeCorelink on a private messenger pair. Each test builds a FakeCorelink (one uses an
 * unpaired messenger instead), so that Corelink's calls reach scripted answers, and runTask drives
 * each returned task to its value or its exception. The tests pin down how answers are read
 * (booleans, traffic counters, log text) and how plug-in errors and a missing plug-in surface.
 * They also fix the exact key order of the start request, how status events are decoded, and that
 * two listeners share one subscription on the status stream.
 */
#include <gtest/gtest.h>

#include <QSignalSpy>

#include "fake_corelink.h"
#include "services/corelink.h"
#include "utils/defaults.h"

using namespace Qt::StringLiterals;
using namespace toolkit;
using norv::Corelink;
using norv::XrayStatus;
using testsupport::FakeCorelink;
using testsupport::runTask;

// A none answer reads as false, the same as an explicit false; each answer call replaces the
// previous one, so each runTask sees the latest.
TEST(Corelink, PrepareReadsTheAnswerWithNoneAsFalse)
{
    FakeCorelink fake;
    fake.answer("prepare", true);
    EXPECT_TRUE(runTask(Corelink::prepare()));
    fake.answer("prepare", false);
    EXPECT_FALSE(runTask(Corelink::prepare()));
    fake.answer("prepare", EncodableValue());
    EXPECT_FALSE(runTask(Corelink::prepare()));
}

TEST(Corelink, PluginErrorsReachTheCallerUnchanged)
{
    FakeCorelink fake;
    // Both code and message must pass through unchanged as a PlatformException; FAIL() after each
    // runTask catches a call that returns instead of throwing.
    fake.fail("prepare", "NEEDS_APPROVAL", "approve it");
    fake.fail("start", "START_FAILED", "no start");
    try {
        runTask(Corelink::prepare());
        FAIL();
    } catch (const PlatformException& e) {
        EXPECT_EQ(e.code(), u"NEEDS_APPROVAL"_s);
        EXPECT_EQ(e.message(), u"approve it"_s);
    }
    try {
        // start takes all five arguments even though only its error matters here; std::nullopt
        // leaves the mobile config path empty.
        runTask(Corelink::start(u"all"_s, {}, u"/a"_s, u"/c"_s, std::nullopt));
        FAIL();
    } catch (const PlatformException& e) {
        EXPECT_EQ(e.code(), u"START_FAILED"_s);
    }
}

TEST(Corelink, EveryCallFailsWithoutAPlugin)
{
    // This messenger is never paired with connectPair, so no handler answers and each method call
    // throws MissingPluginException.
    BinaryMessenger lonely;
    Corelink::useMessenger(&lonely);
    EXPECT_THROW(runTask(Corelink::prepare()), MissingPluginException);
    EXPECT_THROW(runTask(Corelink::stop()), MissingPluginException);
    EXPECT_THROW(runTask(Corelink::stats()), MissingPluginException);
    EXPECT_THROW(runTask(Corelink::coreLog()), MissingPluginException);
    // The status stream simply stays silent.
    QSignalSpy events(&Corelink::statusStream(), &norv::CorelinkStatusStream::event);
    QSignalSpy errors(&Corelink::statusStream(), &norv::CorelinkStatusStream::error);
    // Two event-loop passes give any queued event or error a chance to arrive before the count is
    // checked.
    QCoreApplication::processEvents();
    QCoreApplication::processEvents();
    EXPECT_EQ(events.size() + errors.size(), 0);
    // Resets the messenger, because lonely is destroyed at the end of this test and later tests in
    // the same process must not reach it.
    Corelink::useMessenger(nullptr);
}

TEST(Corelink, StartSendsTheRequestMapInOrder)
{
    FakeCorelink fake;
    fake.answer("start", EncodableValue());
    runTask(Corelink::start(u"bypass"_s, {u"org.a"_s, u"org.b"_s}, u"/w/assets"_s, u"/w/config.json"_s, std::nullopt));
    ASSERT_EQ(fake.calls.size(), 1);
    // The plug-in receives the map in insertion order, so keys are collected by iterating rather
    // than by lookup.
    const auto* map = fake.calls[0].arguments.get<EncodableMap>();
    ASSERT_TRUE(map);
    std::vector<std::string> keys;
    for (const auto& [key, value] : *map)
        keys.push_back(*key.get<std::string>());
    EXPECT_EQ(keys, (std::vector<std::string>{"configPath", "assetsDir", "dnsServer", "socksPort", "title", "appMode",
                                              "apps", "mobileConfigPath", "killSwitch", "bypassLocalNetwork"}));
    EXPECT_EQ(*map->find("configPath"), EncodableValue("/w/config.json"));
    EXPECT_EQ(*map->find("assetsDir"), EncodableValue("/w/assets"));
    // The DNS server is the domestic resolver from defaults with port 53 appended.
    EXPECT_EQ(*map->find("dnsServer"), EncodableValue(norv::defaults::domesticResolver() + u":53"_s));
    EXPECT_EQ(*map->find("socksPort"), EncodableValue(10808));
    EXPECT_EQ(*map->find("title"), EncodableValue("Norv VPN"));
    EXPECT_EQ(*map->find("appMode"), EncodableValue("bypass"));
    EXPECT_EQ(*map->find("apps"), EncodableValue(EncodableList{"org.a", "org.b"}));
    // A nullopt mobile path is sent as a present key with a null value, not left out of the map.
    EXPECT_TRUE(map->find("mobileConfigPath")->isNull());
    EXPECT_EQ(*map->find("killSwitch"), EncodableValue(false)) << "off unless asked";
    EXPECT_EQ(*map->find("bypassLocalNetwork"), EncodableValue(false));

    // startArguments builds the same map without sending it; the final pair of flags turns both
    // killSwitch and bypassLocalNetwork on.
    const auto guarded = Corelink::startArguments(u"all"_s, {}, u"/a"_s, u"/c"_s, std::nullopt, {true, true});
    EXPECT_EQ(*guarded.get<EncodableMap>()->find("killSwitch"), EncodableValue(true));
    EXPECT_EQ(*guarded.get<EncodableMap>()->find("bypassLocalNetwork"), EncodableValue(true));

    const auto withMobile = Corelink::startArguments(u"all"_s, {}, u"/a"_s, u"/c"_s, u"/w/config_mobile.json"_s);
    EXPECT_EQ(*withMobile.get<EncodableMap>()->find("mobileConfigPath"), EncodableValue("/w/config_mobile.json"));
}

TEST(Corelink, StatsAndCoreLogAnswersAreRead)
{
    struct Case {
        const char* name;
        EncodableValue answer;
        norv::XrayStats expected;
    };
    // Each case pins one reading rule: a fraction truncates (1234.9 gives 1234), a missing or none
    // counter gives 0, a counter beyond 32 bits survives, the double 7.0 becomes 7, and a none
    // answer gives all-zero stats.
    const Case cases[] = {
        {"whole numbers", EncodableMap{{"txBytes", 12}, {"rxBytes", 34}}, {12, 34}},
        {"fractional tx, missing rx", EncodableMap{{"txBytes", 1234.9}}, {1234, 0}},
        {"none values", EncodableMap{{"txBytes", EncodableValue()}, {"rxBytes", EncodableValue()}}, {0, 0}},
        {"large counters",
         EncodableMap{{"txBytes", std::int64_t{5'000'000'000}}, {"rxBytes", 7.0}},
         {5'000'000'000, 7}},
        {"none answer", EncodableValue(), {0, 0}},
    };
    FakeCorelink fake;
    // One fixture serves every case; answer replaces the stats reply before each call.
    for (const auto& c : cases) {
        fake.answer("stats", c.answer);
        EXPECT_EQ(runTask(Corelink::stats()), c.expected) << c.name;
    }

    // Text comes back with its newline intact, while a none answer becomes std::nullopt rather
    // than an empty string.
    fake.answer("coreLog", "line 1\nline 2");
    EXPECT_EQ(runTask(Corelink::coreLog()), std::optional<QString>(u"line 1\nline 2"_s));
    fake.answer("coreLog", EncodableValue());
    EXPECT_EQ(runTask(Corelink::coreLog()), std::nullopt);
}

TEST(Corelink, StatusEventsAreDecoded)
{
    struct Case {
        const char* name;
        EncodableValue event;
        norv::XrayStatusEvent expected;
    };
    // Both the int64 case and the fractional 1'700'000'000'123.7 case must decode to this moment,
    // so fractional milliseconds are dropped, not rounded up.
    const auto at = QDateTime::fromMSecsSinceEpoch(1'700'000'000'123);
    // A connectedAt of 0, or below one (0.5), means no time. An unknown status word, a missing
    // status, a non-text status or a non-bool blocking yields a default-constructed event, while a
    // non-bool lockdown only falls back to false.
    const Case cases[] = {
        {"started with a time",
         EncodableMap{{"status", "started"}, {"connectedAt", std::int64_t{1'700'000'000'123}}},
         {XrayStatus::started, std::nullopt, at, false}},
        {"started at 0 has no time",
         EncodableMap{{"status", "started"}, {"connectedAt", 0}},
         {XrayStatus::started, std::nullopt, std::nullopt, false}},
        {"fractional time",
         EncodableMap{{"status", "starting"}, {"connectedAt", 1'700'000'000'123.7}},
         {XrayStatus::starting, std::nullopt, at, false}},
        {"below one",
         EncodableMap{{"status", "stopping"}, {"connectedAt", 0.5}},
         {XrayStatus::stopping, std::nullopt, std::nullopt, false}},
        {"unknown word", EncodableMap{{"status", "connected"}}, {}},
        {"no status", EncodableMap{}, {}},
        {"status not a text", EncodableMap{{"status", 3}}, {}},
        {"stopped with error",
         EncodableMap{{"status", "stopped"}, {"error", "core died"}, {"lockdown", false}},
         {XrayStatus::stopped, u"core died"_s, std::nullopt, false}},
        {"lockdown true",
         EncodableMap{{"status", "started"}, {"lockdown", true}},
         {XrayStatus::started, std::nullopt, std::nullopt, true}},
        {"lockdown not a bool",
         EncodableMap{{"status", "started"}, {"lockdown", "true"}},
         {XrayStatus::started, std::nullopt, std::nullopt, false}},
        {"blocking while down",
         EncodableMap{{"status", "stopped"}, {"blocking", true}},
         {XrayStatus::stopped, std::nullopt, std::nullopt, false, true}},
        {"blocking not a bool", EncodableMap{{"status", "stopped"}, {"blocking", 1}}, {}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(norv::CorelinkStatusStream::decode(c.event), c.expected) << c.name;

    // Even with no status at all, a wrongly typed error or connectedAt throws
    // std::invalid_argument instead of giving a default event.
    EXPECT_THROW(norv::CorelinkStatusStream::decode(EncodableMap{{"error", 5}}), std::invalid_argument);
    EXPECT_THROW(norv::CorelinkStatusStream::decode(EncodableMap{{"connectedAt", "soon"}}), std::invalid_argument);
}

TEST(Corelink, ListenersShareOneSubscriptionAndWronglyTypedEventsAreErrors)
{
    FakeCorelink fake;
    // statusStream hands out one shared object; the address check below confirms that a second
    // call returns the same instance.
    auto& stream = Corelink::statusStream();
    QList<XrayStatus> first;
    QList<XrayStatus> second;
    QStringList errors;
    QObject::connect(&stream, &norv::CorelinkStatusStream::event,
                     [&](const norv::XrayStatusEvent& e) { first << e.status; });
    QObject::connect(&stream, &norv::CorelinkStatusStream::event,
                     [&](const norv::XrayStatusEvent& e) { second << e.status; });
    QObject::connect(&stream, &norv::CorelinkStatusStream::error, [&](const QString& m) { errors << m; });
    EXPECT_EQ(&Corelink::statusStream(), &stream);

    // emitStatus blocks until the plug-in side holds a sink, that is, until Corelink has listened
    // on the status channel.
    fake.emitStatus("starting");
    fake.emitStatus("started", EncodableValue(), 1000);
    // A non-text error makes decode throw, so this event reaches the error signal instead of
    // event; the plug-in error below is the second error.
    fake.sink->success(EncodableMap{{"status", "stopped"}, {"error", 42}});
    fake.sink->error("BROKEN", "plug-in broke");
    // The stopped event never reaches the lists because its decode failed, so two events and two
    // errors are the whole expected outcome.
    ASSERT_TRUE(testsupport::waitUntil([&] { return first.size() == 2 && errors.size() == 2; }));
    // Two connected slots and four deliveries, yet the plug-in saw a single listen.
    EXPECT_EQ(fake.listens, 1);
    EXPECT_EQ(first, (QList<XrayStatus>{XrayStatus::starting, XrayStatus::started}));
    EXPECT_EQ(second, first);
    // The error text is the plug-in's message alone; the code BROKEN is not part of it.
    EXPECT_EQ(errors[1], u"plug-in broke"_s);
}
