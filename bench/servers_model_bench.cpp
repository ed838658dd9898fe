// Rebuilding the servers list for 2,000 servers in 5 subscriptions after a
// notification (one latency changed) must take under 10 ms.
#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QTemporaryDir>

#include "features/servers/servers_model.h"
#include "l10n/l10n.h"
#include "storage/kv_store.h"

using namespace Qt::StringLiterals;

namespace {

norv::ServersSnapshot snapshot()
{
    norv::ServersSnapshot s;
    s.now = QDateTime::currentDateTime();
    for (int g = 0; g < 5; ++g) {
        norv::ServersSnapshot::Group group;
        group.subscription.id = u"s%1"_s.arg(g);
        group.subscription.url = u"https://sub.example/"_s + group.subscription.id;
        group.subscription.meta.title = u"Subscription %1"_s.arg(g);
        group.subscription.meta.expiresAt = s.now.addDays(20);
        group.subscription.meta.downloadBytes = 5'000'000'000;
        group.subscription.meta.totalBytes = 100'000'000'000;
        for (int i = 0; i < 400; ++i) {
            norv::Profile p;
            p.id = u"s%1-p%2"_s.arg(g).arg(i);
            p.name = u"🇳🇱 Netherlands  %1"_s.arg(i);
            p.host = u"nl%1.edge.example.com"_s.arg(i);
            p.port = 443;
            p.subscriptionId = group.subscription.id;
            group.profiles.append(std::move(p));
            s.latencies.insert(group.profiles.last().id, 40 + i % 300);
        }
        s.groups.append(std::move(group));
    }
    s.selectedId = u"s0-p3"_s;
    s.selectedSubscriptionId = u"s0"_s;
    return s;
}

void BM_ServersModelAfterNotification(benchmark::State& state)
{
    int argc = 0;
    QCoreApplication app(argc, nullptr);
    QTemporaryDir dir;
    norv::KvStore::setInstance(norv::KvStore::open(dir.filePath(u"store.json"_s), {}));
    norv::L10n::instance().setLanguage(u"en"_s);

    norv::ServersSnapshot s = snapshot();
    norv::ServersModel model;
    model.update(s);
    int tick = 0;
    for (auto _ : state) {
        s.latencies[u"s2-p7"_s] = ++tick;
        model.update(s);
        benchmark::DoNotOptimize(model.rowCount());
    }
    norv::KvStore::setInstance(nullptr);
}
BENCHMARK(BM_ServersModelAfterNotification)->Unit(benchmark::kMillisecond);

} // namespace
