/*
 * Tests MethodChannel, EventChannel and EventStream over a BinaryMessenger pair: the app end makes
 * calls and listens, and the plugin end registers handlers under a channel name. A call's result
 * comes back as a value, or as a PlatformException or MissingPluginException thrown from the
 * awaited task. A handler answers through the MethodResult it is given, possibly later, and only
 * the first answer counts. An EventStream shares one plugin subscription among all its listeners,
 * so the stream handler's listen runs once and its cancel runs only when the last listener handle
 * is released.
 */
#include <gtest/gtest.h>

#include "event_channel.h"
#include "method_channel.h"
#include "test_support.h"

using namespace toolkit;
using testsupport::runTask;

namespace {

// A private pair of messenger ends, so tests do not share handlers.
struct Pair {
    BinaryMessenger app;
    BinaryMessenger plugin;
    // Each test builds its own Pair, so handlers registered on one plugin end are never seen by
    // another test.
    Pair() { BinaryMessenger::connectPair(app, plugin); }
};

} // namespace

TEST(MethodChannel, AnswersSuccessErrorAndNotImplemented)
{
    Pair pair;
    // The temporary MethodChannel is destroyed at the end of the statement, but its handler stays
    // registered on the messenger.
    MethodChannel(QStringLiteral("test"), &pair.plugin)
        .setMethodCallHandler([](const MethodCall& call, MethodResult result) {
            if (call.method == "echo")
                result.success(call.arguments);
            else if (call.method == "fail")
                result.error("BROKEN", "it broke", "details");
            else
                result.notImplemented();
        });
    MethodChannel channel(QStringLiteral("test"), &pair.app);

    // A map holding a list of mixed types checks that echo returns nested arguments intact.
    const EncodableValue args = EncodableMap{{"a", EncodableList{1, "two"}}};
    EXPECT_EQ(runTask(channel.invokeMethod("echo", args)), args);

    try {
        runTask(channel.invokeMethod("fail"));
        FAIL() << "expected an error";
    } catch (const PlatformException& e) {
        EXPECT_EQ(e.code(), QStringLiteral("BROKEN"));
        EXPECT_EQ(e.message(), QStringLiteral("it broke"));
        EXPECT_EQ(e.details(), EncodableValue("details"));
    }

    try {
        runTask(channel.invokeMethod("nothing"));
        FAIL() << "expected a missing implementation";
    } catch (const MissingPluginException& e) {
        // The message names both the method and the channel.
        EXPECT_STREQ(e.what(), "No implementation found for method nothing on channel test");
    }
}

TEST(MethodChannel, FailsWithoutHandlerOrAnswer)
{
    Pair pair;
    MethodChannel channel(QStringLiteral("nobody"), &pair.app);
    EXPECT_THROW(runTask(channel.invokeMethod("prepare")), MissingPluginException);

    // A handler that drops its result without answering does not hang the caller.
    MethodChannel(QStringLiteral("silent"), &pair.plugin).setMethodCallHandler([](const MethodCall&, MethodResult) {});
    EXPECT_THROW(runTask(MethodChannel(QStringLiteral("silent"), &pair.app).invokeMethod("x")), MissingPluginException);
}

TEST(MethodChannel, AnswersLaterAndOnlyOnce)
{
    Pair pair;
    // The handler stores the MethodResult so the test can answer later, after the handler has
    // returned.
    std::optional<MethodResult> pending;
    MethodChannel(QStringLiteral("late"), &pair.plugin)
        .setMethodCallHandler([&](const MethodCall&, MethodResult result) { pending = result; });
    bool done = false;
    EncodableValue answer;
    // The coroutine takes the channel by value and its outputs by pointer, because a lambda's
    // captures would be gone once the lambda temporary is destroyed while the coroutine is still
    // suspended.
    auto task = [](MethodChannel channel, bool* done, EncodableValue* answer) -> QCoro::Task<void> {
        *answer = co_await channel.invokeMethod("wait");
        *done = true;
    }(MethodChannel(QStringLiteral("late"), &pair.app), &done, &answer);
    ASSERT_TRUE(testsupport::waitUntil([&] { return pending.has_value(); }));
    EXPECT_FALSE(done);
    pending->success(1);
    // The second success is ignored, and the caller keeps the first value.
    pending->success(2);
    ASSERT_TRUE(testsupport::waitUntil([&] { return done; }));
    EXPECT_EQ(answer, EncodableValue(1));
}

TEST(EventChannel, ShareOneSubscriptionAmongListeners)
{
    Pair pair;
    int listens = 0;
    int cancels = 0;
    std::optional<EventSink> sink;
    EventChannel(QStringLiteral("status"), &pair.plugin)
        .setStreamHandler({[&](const EncodableValue&, EventSink s) -> std::optional<PlatformException> {
                               ++listens;
                               sink = s;
                               return std::nullopt;
                           },
                           [&](const EncodableValue&) { ++cancels; }});

    EventStream stream(QStringLiteral("status"), &pair.app);
    QList<EncodableValue> first;
    QList<EncodableValue> second;
    QObject::connect(&stream, &EventStream::event, [&](const EncodableValue& v) { first << v; });
    QObject::connect(&stream, &EventStream::event, [&](const EncodableValue& v) { second << v; });
    QStringList errors;
    QObject::connect(&stream, &EventStream::error, [&](const QString& code, const QString&) { errors << code; });

    // There are two listener handles on one stream, yet the plugin's listen must run only once for
    // both.
    auto a = stream.listen();
    auto b = stream.listen();
    ASSERT_TRUE(testsupport::waitUntil([&] { return sink.has_value(); }));
    sink->success(EncodableMap{{"status", "started"}});
    sink->error("BAD", "bad event");
    ASSERT_TRUE(testsupport::waitUntil([&] { return !first.isEmpty() && !errors.isEmpty(); }));
    EXPECT_EQ(listens, 1);
    EXPECT_EQ(first, second);
    EXPECT_EQ(errors, QStringList{QStringLiteral("BAD")});

    // Releasing one handle keeps the subscription alive while the other handle remains.
    a.reset();
    QCoreApplication::processEvents();
    EXPECT_EQ(cancels, 0);
    b.reset();
    ASSERT_TRUE(testsupport::waitUntil([&] { return cancels == 1; }));

    // After the cancel, events no longer reach the stream.
    sink->success("late");
    QCoreApplication::processEvents();
    // Two event-loop passes give a late event time to arrive if it were still being routed.
    QCoreApplication::processEvents();
    EXPECT_EQ(first.size(), 1);
}

TEST(EventChannel, StaysSilentWithoutPlugin)
{
    Pair pair;
    EventStream stream(QStringLiteral("absent"), &pair.app);
    int events = 0;
    int errors = 0;
    QObject::connect(&stream, &EventStream::event, [&] { ++events; });
    QObject::connect(&stream, &EventStream::error, [&] { ++errors; });
    // Listening on a channel that nobody serves produces neither events nor an error signal.
    auto listener = stream.listen();
    QCoreApplication::processEvents();
    QCoreApplication::processEvents();
    EXPECT_EQ(events + errors, 0);
}
