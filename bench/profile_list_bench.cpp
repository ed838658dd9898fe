// Writing and reading back the saved list of 10,000 profiles must take
// under 50 ms together.
#include <benchmark/benchmark.h>

#include "features/profiles/profile.h"

using namespace Qt::StringLiterals;

namespace {

// Every profile gets a distinct host, id, name and rawKey from its index, and all of them share
// the user id, expiry and subscription fields.
QList<norv::Profile> profiles(int count)
{
    QList<norv::Profile> list;
    list.reserve(count);
    for (int i = 0; i < count; ++i) {
        const QString n = QString::number(i);
        norv::Profile p;
        p.host = u"nl"_s + n + u".edge.example.com"_s;
        p.id = u"s1a47e90b3-vless-"_s + p.host + u"-443-0b9a3c55-6f1e-4f7a-9d2c-7e41c0a1b2c3-security-reality"_s;
        p.name = u"🇳🇱 Netherlands "_s + n;
        p.serverName = p.name;
        p.port = 443;
        p.userId = u"0b9a3c55-6f1e-4f7a-9d2c-7e41c0a1b2c3"_s;
        p.rawKey = u"vless://0b9a3c55-6f1e-4f7a-9d2c-7e41c0a1b2c3@"_s + p.host
                   + u":443?encryption=none&security=reality&sni=www.example.com&fp=chrome"
                     "&pbk=Gk2cKzT7mXr0Qz9v3YwJ8a1bN5sD4eF6gH7iJ8kL9mM&sid=6ba85179&type=tcp#NL%20"_s
                   + n;
        p.expiresAt = QDateTime(QDate(2030, 1, 1), QTime(0, 0));
        p.subscriptionUrl = u"https://sub.example/s/token"_s;
        p.subscriptionId = u"s1a47e90b3"_s;
        list.append(std::move(p));
    }
    return list;
}

// Serialising and parsing back are timed together. A size mismatch is reported as a failure, but
// the fields are not compared.
void BM_ProfileListRoundTrip(benchmark::State& state)
{
    const QList<norv::Profile> list = profiles(10'000);
    for (auto _ : state) {
        const QString text = norv::Profile::listToJson(list);
        const QList<norv::Profile> back = norv::Profile::listFromJson(text);
        if (back.size() != list.size())
            state.SkipWithError("the list did not come back whole");
        // Keeps the parsed list live, so the parse cannot be optimised away.
        benchmark::DoNotOptimize(back.data());
    }
    state.counters["target_ms"] = 50;
}
BENCHMARK(BM_ProfileListRoundTrip)->Unit(benchmark::kMillisecond);

} // namespace
