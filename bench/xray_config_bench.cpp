// Connecting builds the core configuration for every server of a session and
// encodes it; with 1,000 servers that must stay under 20 ms, and the whole
// step up to the tunnel plug-in receiving its start call under 50 ms.
#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QTemporaryDir>

#include "binary_messenger.h"
#include "method_channel.h"
#include "services/corelink.h"
#include "services/vpn_service.h"
#include "services/xray/xray_config_builder.h"
#include "services/xray/xray_vpn_engine.h"

using namespace Qt::StringLiterals;

namespace {

// Links of every protocol, shaped like those subscriptions deliver.
QString link(int i, const QString& host)
{
    // The index picks one of six link shapes, so 1,000 servers give 167 each of the first four and
    // 166 each of the last two.
    switch (i % 6) {
    case 0:
        return u"vless://0b9a3c55-6f1e-4f7a-9d2c-7e41c0a1b2c3@%1:443?encryption=none&security=reality"
               "&sni=www.example.com&fp=chrome&pbk=Gk2cKzT7mXr0Qz9v3YwJ8a1bN5sD4eF6gH7iJ8kL9mM&sid=6ba85179"
               "&type=tcp&flow=xtls-rprx-vision#Node%20%2"_s.arg(host)
                   .arg(i);
    case 1:
        return u"vless://0b9a3c55-6f1e-4f7a-9d2c-7e41c0a1b2c3@%1:443?security=tls&type=xhttp&path=%2Fx"
               "&host=cdn.example.com&mode=auto#Node%20%2"_s.arg(host)
                   .arg(i);
    case 2:
        return u"trojan://secret-password@%1:443?type=ws&path=%2Fws&sni=cdn.example.com#Node%20%2"_s.arg(host).arg(i);
    case 3: return u"ss://YWVzLTI1Ni1nY206c2VjcmV0LXBhc3N3b3Jk@%1:8388#Node%20%2"_s.arg(host).arg(i);
    // The sni parameter repeats %1, so both places receive the host.
    case 4: return u"hy2://auth-secret@%1:8443?sni=%1&obfs=salamander&obfs-password=mask#Node%20%2"_s.arg(host).arg(i);
    default: {
        const QByteArray json
            = uR"({"v":"2","ps":"Node","add":"%1","port":"443","id":"0b9a3c55-6f1e-4f7a-9d2c-7e41c0a1b2c3","net":"grpc","serviceName":"svc","tls":"tls"})"_s
                  .arg(host)
                  .toUtf8();
        // The vmess shape carries JSON text encoded as base64 after the scheme, built here from
        // the host.
        return u"vmess://"_s + QString::fromLatin1(json.toBase64());
    }
    }
}

// Host names, or addresses where no name may be looked up.
QList<norv::Profile> servers(int count, bool addresses = false)
{
    QList<norv::Profile> list;
    for (int i = 0; i < count; ++i) {
        norv::Profile profile;
        profile.id = u"server-%1"_s.arg(i);
        profile.name = u"Node %1"_s.arg(i);
        profile.rawKey = link(i, addresses ? u"10.%1.%2.%3"_s.arg(i / 65536).arg(i / 256 % 256).arg(i % 256)
                                           : u"node%1.edge.example.com"_s.arg(i));
        list.append(std::move(profile));
    }
    return list;
}

void BM_BuildAndEncode1000Servers(benchmark::State& state)
{
    // The session is built once, outside the timed loop, so only building and encoding are
    // measured.
    const QList<norv::Profile> session = servers(1000);
    norv::RoutingSettings routing;
    routing.mode = norv::RoutingMode::ruDirect;
    routing.blockAds = true;
    size_t bytes = 0;
    for (auto _ : state) {
        // A fresh builder on every iteration, with no selected id and no routing profile.
        norv::XrayConfigBuilder builder(session, std::nullopt, std::nullopt, routing);
        const std::string text = builder.build().dump();
        bytes = text.size();
        // Keeps the encoded text from being discarded as unused, which would empty the measured
        // work.
        benchmark::DoNotOptimize(text.data());
    }
    // Only the last iteration's size is reported. The target is printed next to the timing, and
    // nothing here compares against it.
    state.counters["config_bytes"] = double(bytes);
    state.counters["target_ms"] = 20;
}

// The service's start: built, encoded, written to disk and handed to a
// stand-in plug-in that grants and starts at once.
void BM_SessionOf1000ServersToPlugin(benchmark::State& state)
{
    int argc = 0;
    // QCoro::waitFor and the Qt objects of the service need an application object to exist for the
    // whole run.
    QCoreApplication app(argc, nullptr);
    QTemporaryDir support;
    toolkit::BinaryMessenger appSide;
    toolkit::BinaryMessenger pluginSide;
    // Linked messengers deliver what the app side sends to the handler on the plug-in side, so no
    // real plug-in is involved.
    toolkit::BinaryMessenger::connectPair(appSide, pluginSide);
    int starts = 0;
    toolkit::MethodChannel(norv::Corelink::kMethodChannel, &pluginSide)
        .setMethodCallHandler([&starts](const toolkit::MethodCall& call, toolkit::MethodResult result) {
            // Answering prepare with true grants the request at once, letting the start call
            // follow.
            if (call.method == "prepare")
                return result.success(true);
            // Adds 1 only for a start call. Every other method succeeds with no value.
            starts += call.method == "start";
            result.success();
        });
    norv::Corelink::useMessenger(&appSide);
    // Each engine the service creates writes into the temporary directory, which is removed when
    // it goes out of scope at the end.
    norv::VpnService service([&support] {
        norv::XrayVpnEngine::Options options;
        options.supportDir = support.path();
        return std::make_unique<norv::XrayVpnEngine>(options);
    });
    norv::VpnSession session;
    // Addresses instead of names, so no lookup time enters the measurement.
    session.servers = servers(1000, true);
    session.routing.mode = norv::RoutingMode::ruDirect;
    session.routing.blockAds = true;
    for (auto _ : state) {
        QCoro::Task<void> start = service.startSession(session);
        // Blocks until the whole start has run, so each iteration covers building through the
        // plug-in's start call.
        QCoro::waitFor(start);
    }
    // Detached before the plug-in-side messenger and channel are destroyed.
    norv::Corelink::useMessenger(nullptr);
    // Exactly one start per iteration is required. Fewer or more marks the run as failed.
    if (starts != int(state.iterations()))
        state.SkipWithError("the plug-in did not receive every start");
    state.counters["target_ms"] = 50;
}

} // namespace

// Wall-clock time, since much of the work waits on the event loop rather than using this thread's
// CPU.
BENCHMARK(BM_BuildAndEncode1000Servers)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_SessionOf1000ServersToPlugin)->Unit(benchmark::kMillisecond)->UseRealTime();
