// Runs one tests/qml/tst_*.qml file. Each file gets a private settings store
// and the `NorvTest` singleton, which gives screens a real application state
// over that store and a fake VPN service:
//
//   import NorvTest
//   AppStateScope { id: scope; controller: NorvTest.appState; MyScreen { ... } }
//   TestCase {
//       function init() { NorvTest.reset() }             // empty store, new state
//       function test_x() {
//           NorvTest.addKey("vless://...#Name")            // like pasting a key
//           const sub = NorvTest.addSubscription("Family", ["vless://...", "trojan://..."],
//                                                {expiresAt: new Date(2027, 0, 1), totalBytes: 1e9})
//           NorvTest.setVpnStatus("started")              // the tunnel came up
//           NorvTest.setLatency(NorvTest.appState.selectedId, 120)
//           NorvTest.failNext("start", "no tunnel")       // the next start fails
//           compare(NorvTest.vpnCalls, ["start"])
//       }
//   }
//
// addSubscription writes the store and builds a new state (appState changes),
// so bind to NorvTest.appState rather than keeping the old object. Operations
// run by screens (connect, switchToProfile, ...) reach the fake service, which
// reports `started`/`stopped` on the next turn of the event loop as the real
// one does; use tryCompare for what follows from them. The fixture lives in
// qml_fakes/app_state_fixture.h; the screenshot scenes use it too.

#include <memory>

#include <QJSValue>
#include <QQmlEngine>
#include <QTemporaryDir>
#include <QtQuickTest>

#include "app_state_fixture.h"
#include "qml_fakes.h"
#include "storage/kv_store.h"

namespace {

// Components read the interface language, and choosing one writes the
// settings store: each test file gets a private one.
class QmlTestSetup : public QObject {
    Q_OBJECT

public Q_SLOTS:
    void applicationAvailable()
    {
        norv::KvStore::setInstance(norv::KvStore::open(m_dir.filePath(QStringLiteral("store.json")), {}));
        norvtest::registerQmlFakes();
    }

    void qmlEngineAvailable(QQmlEngine*)
    {
        if (!m_fixture)
            m_fixture = std::make_unique<norvtest::AppStateFixture>(m_dir.path());
        QQmlEngine::setObjectOwnership(m_fixture.get(), QQmlEngine::CppOwnership);
        qmlRegisterSingletonInstance("NorvTest", 1, 0, "NorvTest", m_fixture.get());
    }

private:
    QTemporaryDir m_dir;
    std::unique_ptr<norvtest::AppStateFixture> m_fixture;
};

} // namespace

QUICK_TEST_MAIN_WITH_SETUP(norv_qml, QmlTestSetup)

#include "qml_test_runner.moc"
