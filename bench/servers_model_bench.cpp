// The servers list with 2,000 servers in 5 subscriptions, on the servers
// screen and in the desktop panel: what one notification of the application
// state costs must stay under 10 ms.
#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QTemporaryDir>

#include "features/profiles/profile_repository.h"
#include "features/servers/servers_model.h"
#include "features/subscriptions/subscription_repository.h"
#include "l10n/l10n.h"
#include "state/app_state.h"
#include "storage/kv_store.h"

using namespace Qt::StringLiterals;

namespace {

// 5 × 400 = 2,000 profiles, the count the notification benchmark checks profileCount against.
constexpr int kSubscriptions = 5;
constexpr int kPerSubscription = 400;

struct Library {
    QList<norv::Subscription> subscriptions;
    QList<QList<norv::Profile>> profiles;
};

// Names and hosts repeat across subscriptions by index: s0-p7 and s3-p7 both have host
// nl7.edge.example.com, and only the id prefix tells them apart.
Library library()
{
    Library library;
    const QDateTime now = QDateTime::currentDateTime();
    for (int g = 0; g < kSubscriptions; ++g) {
        norv::Subscription subscription;
        subscription.id = u"s%1"_s.arg(g);
        subscription.url = u"https://sub.example/"_s + subscription.id;
        subscription.meta.title = u"Subscription %1"_s.arg(g);
        subscription.meta.expiresAt = now.addDays(20);
        subscription.meta.downloadBytes = 5'000'000'000;
        subscription.meta.totalBytes = 100'000'000'000;
        QList<norv::Profile> profiles;
        for (int i = 0; i < kPerSubscription; ++i) {
            norv::Profile p;
            p.id = u"s%1-p%2"_s.arg(g).arg(i);
            p.name = u"🇳🇱 Netherlands  %1"_s.arg(i);
            p.host = u"nl%1.edge.example.com"_s.arg(i);
            p.port = 443;
            p.subscriptionId = subscription.id;
            p.subscriptionUrl = subscription.url;
            profiles.append(std::move(p));
        }
        library.subscriptions.append(std::move(subscription));
        library.profiles.append(std::move(profiles));
    }
    return library;
}

// A private settings store for one benchmark run.
class Store {
public:
    // Installs a fresh store under the temporary directory as the process-wide instance and sets
    // English for the run.
    Store()
    {
        norv::KvStore::setInstance(norv::KvStore::open(m_dir.filePath(u"store.json"_s), {}));
        norv::L10n::instance().setLanguage(u"en"_s);
    }
    // The instance is cleared in the destructor body, which runs before m_dir is destroyed.
    ~Store() { norv::KvStore::setInstance(nullptr); }

private:
    QTemporaryDir m_dir;
};

// The rows alone: a snapshot whose one latency changed, diffed against the
// rows on screen.
void BM_ServersRowsAfterLatencyChange(benchmark::State& state)
{
    int argc = 0;
    QCoreApplication app(argc, nullptr);
    Store store;

    const Library lib = library();
    norv::ServersSnapshot s;
    s.now = QDateTime::currentDateTime();
    for (qsizetype g = 0; g < lib.subscriptions.size(); ++g) {
        s.groups.append({lib.subscriptions[g], lib.profiles[g], false, {}, {}});
        // % binds tighter than +, so latencies run 40 + (count so far % 300): the first profile
        // gets 40, the 300th gets 339, and the 301st gets 40 again.
        for (const norv::Profile& p : lib.profiles[g])
            s.latencies.insert(p.id, 40 + int(s.latencies.size()) % 300);
    }
    s.selectedId = u"s0-p3"_s;
    s.selectedSubscriptionId = u"s0"_s;

    norv::ServersModel model;
    // The first update fills the model outside timing, so each timed update diffs against full
    // rows with only one latency changed.
    model.update(s);
    int tick = 0;
    for (auto _ : state) {
        // s2-p7 starts at 247 (its index 807 gives 807 % 300 = 207, plus 40), and ++tick starts at
        // 1, so every timed update sees a real change.
        s.latencies[u"s2-p7"_s] = ++tick;
        model.update(s);
        benchmark::DoNotOptimize(model.rowCount());
    }
    state.counters["target_ms"] = 10;
}
BENCHMARK(BM_ServersRowsAfterLatencyChange)->Unit(benchmark::kMillisecond);

// The whole path the screen takes: the application state notifies, the
// model reads the state again and updates its rows.
void modelAfterNotification(benchmark::State& state, bool compact)
{
    int argc = 0;
    QCoreApplication app(argc, nullptr);
    Store store;
    {
        const Library lib = library();
        norv::SubscriptionRepository subscriptions(norv::KvStore::instance());
        norv::ProfileRepository profiles(norv::KvStore::instance());
        for (qsizetype g = 0; g < lib.subscriptions.size(); ++g) {
            subscriptions.upsert(lib.subscriptions[g]);
            profiles.replaceForSubscription(lib.subscriptions[g].id, lib.profiles[g]);
        }
        profiles.setActiveId(u"s0-p3"_s);
    }
    norv::AppState appState(norv::AppState::Options{});
    norv::ServersModel model;
    model.setCompact(compact);
    model.setAppState(&appState);
    // Any count other than 2,000 means the state did not read the seeded library.
    if (model.profileCount() != kSubscriptions * kPerSubscription)
        state.SkipWithError("the state did not load the servers");
    for (auto _ : state) {
        // Emitting changed directly stands in for a state notification; each iteration, the model
        // attached by setAppState reads the state again and updates its rows.
        Q_EMIT appState.changed();
        benchmark::DoNotOptimize(model.rowCount());
    }
    state.counters["target_ms"] = 10;
}

void BM_ServersModelAfterNotification(benchmark::State& state)
{
    modelAfterNotification(state, false);
}
BENCHMARK(BM_ServersModelAfterNotification)->Unit(benchmark::kMillisecond);

// The same for the desktop panel's compact rows.
void BM_CompactServersModelAfterNotification(benchmark::State& state)
{
    modelAfterNotification(state, true);
}
BENCHMARK(BM_CompactServersModelAfterNotification)->Unit(benchmark::kMillisecond);

} // namespace
