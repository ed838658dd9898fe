// The settings store rewrites its whole file on every change; with 5,000
// saved profiles (a 2 MB store) one setString must stay under 20 ms.
#include <benchmark/benchmark.h>

#include <QTemporaryDir>

#include <nlohmann/json.hpp>

#include "storage/kv_store.h"

using namespace Qt::StringLiterals;

namespace {

// A "saved_profiles" text of `count` profiles shaped like real ones.
QString savedProfiles(int count)
{
    nlohmann::ordered_json profiles = nlohmann::ordered_json::array();
    for (int i = 0; i < count; ++i) {
        const std::string n = std::to_string(i);
        const std::string host = "nl" + n + ".edge.example.com";
        profiles.push_back({
            {"id", "vless-" + host + "-443"},
            {"name", "🇳🇱 Netherlands " + n},
            {"protocol", "vless"},
            {"host", host},
            {"port", 443},
            {"rawKey", "vless://0b9a3c55-6f1e-4f7a-9d2c-7e41c0a1b2c3@" + host
                           + ":443?encryption=none&security=reality&sni=www.example.com&fp=chrome"
                             "&pbk=Gk2cKzT7mXr0Qz9v3YwJ8a1bN5sD4eF6gH7iJ8kL9mM&sid=6ba85179&type=tcp#NL%20"
                           + n},
            {"addedAt", "2025-03-07T12:00:00.000"},
        });
    }
    return QString::fromStdString(profiles.dump());
}

struct Fixture {
    QTemporaryDir dir;
    std::unique_ptr<norv::KvStore> store;
    QString profiles;

    explicit Fixture(int count)
        : store(norv::KvStore::open(dir.path() + u"/norv_store.json"_s, {})), profiles(savedProfiles(count))
    {
        store->setString(u"saved_profiles"_s, profiles);
        store->setString(u"saved_subscriptions"_s, u"[]"_s);
    }
};

// A small key changes: the 2 MB file is still rewritten and synced.
void BM_SetSmallValueIn2MbStore(benchmark::State& state)
{
    Fixture fixture(5000);
    int i = 0;
    for (auto _ : state)
        fixture.store->setString(u"active_profile_id"_s, QString::number(++i));
    state.counters["file_bytes"] = double(QFileInfo(fixture.store->file()).size());
    state.counters["target_ms"] = 20;
}

// The profile list itself is saved with one profile renamed.
void BM_SetProfilesIn2MbStore(benchmark::State& state)
{
    Fixture fixture(5000);
    const QString other = QString(fixture.profiles).replace(u"Netherlands 0\""_s, u"Netherlands X\""_s);
    bool flip = false;
    for (auto _ : state) {
        flip = !flip;
        fixture.store->setString(u"saved_profiles"_s, flip ? other : fixture.profiles);
    }
    state.counters["file_bytes"] = double(QFileInfo(fixture.store->file()).size());
    state.counters["target_ms"] = 20;
}

// An unchanged value: no write at all.
void BM_SetUnchangedIn2MbStore(benchmark::State& state)
{
    Fixture fixture(5000);
    const QString same(fixture.profiles.constData(), fixture.profiles.size()); // equal, not shared
    for (auto _ : state)
        fixture.store->setString(u"saved_profiles"_s, same);
}

} // namespace

BENCHMARK(BM_SetSmallValueIn2MbStore)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_SetProfilesIn2MbStore)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_SetUnchangedIn2MbStore)->Unit(benchmark::kMillisecond)->UseRealTime();
