/*
 * Serves Corelink's method channel and status event channel from the plugin end of a connected
 * BinaryMessenger pair, and points Corelink at the app end for the lifetime of the object. Each
 * incoming method call is recorded in calls, then dispatched to the Answer stored under its name;
 * answer and fail install canned replies. The stream handler counts listens and keeps the
 * EventSink, so tests can push events through sink or emitStatus; a cancel drops it. The
 * destructor detaches Corelink again.
 */
#pragma once

#include <functional>
#include <map>
#include <optional>
#include <string>

#include <QList>

#include "binary_messenger.h"
#include "event_channel.h"
#include "method_channel.h"
#include "services/corelink.h"
#include "test_support.h"

namespace testsupport {

// A stand-in for the tunnel plug-in on a private messenger pair. Corelink
// talks to it for as long as the fixture lives. Methods without an answer set
// in `answers` are answered "not implemented".
struct FakeCorelink {
    using Answer = std::function<void(const toolkit::MethodCall& call, toolkit::MethodResult result)>;

    toolkit::BinaryMessenger app;
    toolkit::BinaryMessenger plugin;
    // Keyed by method name; a later answer or fail for the same name replaces the earlier one.
    std::map<std::string, Answer> answers;
    // Every call in arrival order, including the ones answered as not implemented.
    QList<toolkit::MethodCall> calls;
    // Holds a sink while the application listens on the status channel and is empty after a
    // cancel.
    std::optional<toolkit::EventSink> sink;
    // Counts onListen calls, letting a test check that several listeners share one subscription.
    int listens = 0;

    // Handlers go onto the plugin end before Corelink is pointed at the app end, so the very first
    // call already finds them.
    FakeCorelink()
    {
        toolkit::BinaryMessenger::connectPair(app, plugin);
        toolkit::MethodChannel(norv::Corelink::kMethodChannel, &plugin)
            .setMethodCallHandler([this](const toolkit::MethodCall& call, toolkit::MethodResult result) {
                // Recorded before dispatch, so callCount also counts methods that have no answer.
                calls << call;
                auto it = answers.find(call.method);
                if (it == answers.end())
                    result.notImplemented();
                else
                    it->second(call, result);
            });
        toolkit::EventChannel(norv::Corelink::kStatusChannel, &plugin)
            .setStreamHandler({[this](const toolkit::EncodableValue&,
                                      toolkit::EventSink s) -> std::optional<toolkit::PlatformException> {
                                   ++listens;
                                   sink = s;
                                   return std::nullopt;
                               },
                               [this](const toolkit::EncodableValue&) { sink.reset(); }});
        norv::Corelink::useMessenger(&app);
    }
    // Detaches Corelink so that no later call reaches these messengers after they are destroyed.
    ~FakeCorelink() { norv::Corelink::useMessenger(nullptr); }

    void answer(const std::string& method, toolkit::EncodableValue value)
    {
        // The value is captured by copy, so every call to this method gets the same reply.
        answers[method] = [value](const toolkit::MethodCall&, toolkit::MethodResult r) { r.success(value); };
    }
    void fail(const std::string& method, std::string code, std::string message)
    {
        answers[method] = [code, message](const toolkit::MethodCall&, toolkit::MethodResult r) {
            r.error(code, message);
        };
    }
    // Adds the bool comparison as 0 or 1 for each recorded call.
    int callCount(const std::string& method) const
    {
        int n = 0;
        for (const auto& c : calls)
            n += c.method == method;
        return n;
    }
    // Sends one status event once the application listens.
    void emitStatus(const char* status, toolkit::EncodableValue error = {}, std::int64_t connectedAt = 0,
                    bool lockdown = false)
    {
        // Waiting keeps an event sent right after subscription from being lost for want of a sink.
        waitUntil([this] { return sink.has_value(); });
        // All four keys are always sent: error defaults to none, a connectedAt of 0 decodes to no
        // time, and lockdown defaults to false.
        sink->success(toolkit::EncodableMap{
            {"status", status}, {"error", error}, {"connectedAt", connectedAt}, {"lockdown", lockdown}});
    }
};

} // namespace testsupport
