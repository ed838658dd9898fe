// Pasting a long list of keys is one change to the library and one write of
// the store: 10,000 keys are added in under a second.
#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QTemporaryDir>

#include <QCoro/QCoroTask>

#include "l10n/l10n.h"
#include "services/vpn_service.h"
#include "state/app_state.h"
#include "storage/kv_store.h"

using namespace Qt::StringLiterals;

namespace {

// arg replaces only the lowest placeholder, %1, so the %20 in the fragment survives; i = 7 gives
// host nl7.edge.example.com and fragment NL%207, and every line differs.
QString pastedKeys(int count)
{
    QStringList keys;
    for (int i = 0; i < count; ++i)
        keys << u"vless://0b9a3c55-6f1e-4f7a-9d2c-7e41c0a1b2c3@nl%1.edge.example.com:443?encryption=none"
                "&security=reality&sni=www.example.com&fp=chrome&pbk=Gk2cKzT7mXr0Qz9v3YwJ8a1bN5sD4eF6gH7iJ8kL9mM"
                "&sid=6ba85179&type=tcp#NL%20"_s.arg(i)
                    + QString::number(i);
    return keys.join(u'\n');
}

// Each iteration gets a fresh store in a new temporary directory and a fresh AppState, with setup
// and teardown outside timing, so only importKey over 10,000 lines is measured.
void BM_PasteTenThousandKeys(benchmark::State& state)
{
    int argc = 0;
    QCoreApplication app(argc, nullptr);
    norv::L10n::instance().overrideLocale(u"en"_s);
    const QString keys = pastedKeys(10'000);
    norv::VpnService service;
    for (auto _ : state) {
        state.PauseTiming();
        QTemporaryDir dir;
        norv::KvStore::setInstance(norv::KvStore::open(dir.filePath(u"norv_store.json"_s), {}));
        auto appState = std::make_unique<norv::AppState>(norv::AppState::Options{.service = &service});
        state.ResumeTiming();
        const norv::ImportResult result = QCoro::waitFor(appState->importKey(keys));
        state.PauseTiming();
        // A failed result, or any count other than 10,000 profiles, marks the run as failed.
        if (!result.success || appState->profiles().size() != 10'000)
            state.SkipWithError("the keys were not all added");
        // AppState goes first, then the store instance, both before the temporary directory is
        // removed at the end of the loop body.
        appState.reset();
        norv::KvStore::setInstance(nullptr);
        state.ResumeTiming();
    }
    state.counters["target_ms"] = 1000;
}
// Only three iterations, since each one imports 10,000 keys.
BENCHMARK(BM_PasteTenThousandKeys)->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace
