// Connecting builds the core configuration for every server of a session and
// encodes it; with 1,000 servers that must stay under 20 ms.
#include <benchmark/benchmark.h>

#include "services/xray/xray_config_builder.h"

using namespace Qt::StringLiterals;

namespace {

// Links of every protocol, shaped like those subscriptions deliver.
QString link(int i)
{
    const QString host = u"node%1.edge.example.com"_s.arg(i);
    switch (i % 6) {
    case 0:
        return u"vless://0b9a3c55-6f1e-4f7a-9d2c-7e41c0a1b2c3@%1:443?encryption=none&security=reality"
               "&sni=www.example.com&fp=chrome&pbk=Gk2cKzT7mXr0Qz9v3YwJ8a1bN5sD4eF6gH7iJ8kL9mM&sid=6ba85179"
               "&type=tcp&flow=xtls-rprx-vision#Node%20%2"_s.arg(host).arg(i);
    case 1:
        return u"vless://0b9a3c55-6f1e-4f7a-9d2c-7e41c0a1b2c3@%1:443?security=tls&type=xhttp&path=%2Fx"
               "&host=cdn.example.com&mode=auto#Node%20%2"_s.arg(host).arg(i);
    case 2:
        return u"trojan://secret-password@%1:443?type=ws&path=%2Fws&sni=cdn.example.com#Node%20%2"_s.arg(host).arg(i);
    case 3:
        return u"ss://YWVzLTI1Ni1nY206c2VjcmV0LXBhc3N3b3Jk@%1:8388#Node%20%2"_s.arg(host).arg(i);
    case 4:
        return u"hy2://auth-secret@%1:8443?sni=%1&obfs=salamander&obfs-password=mask#Node%20%2"_s.arg(host).arg(i);
    default: {
        const QByteArray json = uR"({"v":"2","ps":"Node","add":"%1","port":"443","id":"0b9a3c55-6f1e-4f7a-9d2c-7e41c0a1b2c3","net":"grpc","serviceName":"svc","tls":"tls"})"_s.arg(host).toUtf8();
        return u"vmess://"_s + QString::fromLatin1(json.toBase64());
    }
    }
}

QList<norv::Profile> servers(int count)
{
    QList<norv::Profile> list;
    for (int i = 0; i < count; ++i) {
        norv::Profile profile;
        profile.id = u"server-%1"_s.arg(i);
        profile.name = u"Node %1"_s.arg(i);
        profile.rawKey = link(i);
        list.append(std::move(profile));
    }
    return list;
}

void BM_BuildAndEncode1000Servers(benchmark::State& state)
{
    const QList<norv::Profile> session = servers(1000);
    norv::RoutingSettings routing;
    routing.mode = norv::RoutingMode::ruDirect;
    routing.blockAds = true;
    size_t bytes = 0;
    for (auto _ : state) {
        norv::XrayConfigBuilder builder(session, std::nullopt, std::nullopt, routing);
        const std::string text = builder.build().dump();
        bytes = text.size();
        benchmark::DoNotOptimize(text.data());
    }
    state.counters["config_bytes"] = double(bytes);
}

} // namespace

BENCHMARK(BM_BuildAndEncode1000Servers)->Unit(benchmark::kMillisecond)->UseRealTime();
