import QtQuick
import QtTest
import Norv
import NorvTest

Item {
    id: root
    width: 400
    height: 300

    AppStateScope {
        id: scope
        controller: NorvTest.appState

        Item {
            id: screen
            readonly property AppState state: AppStateScope.appState
        }
    }

    // The selected server as the screens show it.
    HomeSummary {
        id: summary
        appState: NorvTest.appState
    }

    TestCase {
        id: test
        name: "AppStateFromQml"
        when: windowShown

        property var outcome: null

        function init() {
            NorvTest.reset();
            outcome = null;
        }

        function run(task) {
            outcome = null;
            task.then(result => { test.outcome = result; });
            tryVerify(() => test.outcome !== null, 2000);
            return outcome;
        }

        function test_screensFindTheStateThroughTheScope() {
            verify(screen.state !== null);
            compare(screen.state, NorvTest.appState);
            NorvTest.addKey("vless://11111111-2222-3333-4444-555555555555@a.example:443?security=tls#Alpha");
            compare(screen.state, NorvTest.appState, "a new state reaches the screen");
        }

        function test_importReportsItsMessage() {
            const added = run(NorvTest.appState.importKeyAsync(
                "vless://11111111-2222-3333-4444-555555555555@a.example:443?security=tls#Alpha"));
            compare(added.ok, true);
            compare(added.message, "Добавлен: Alpha");
            const state = NorvTest.appState;
            compare(state.profileCount, 1);
            compare(NorvTest.profileIdsOf(""), [state.selectedId]);
            compare(summary.title, "Alpha");
            compare(run(state.importKeyAsync("nonsense")).ok, false);
        }

        function test_subscriptionsAndLookups() {
            const id = NorvTest.addSubscription("Family", [
                "vless://11111111-2222-3333-4444-555555555555@a.example:443?security=tls#A",
                "vless://11111111-2222-3333-4444-555555555555@b.example:443?security=tls#B"
            ], { totalBytes: 1000, select: true, hideUrl: true });
            const state = NorvTest.appState;
            compare(NorvTest.subscriptionIds(), [id]);
            compare(state.activeSubscriptionId, id);
            const shown = ServerSheets.describeSubscription(state, id);
            compare(shown.title, "Family");
            compare(shown.serverCount, 2);
            compare(NorvTest.profileIdsOf(id).length, 2);
            compare(summary.pingMs, undefined);
            NorvTest.setLatency(state.selectedId, 120);
            compare(NorvTest.latencyOf(state.selectedId), 120);
            compare(summary.pingMs, 120);
        }

        function test_connectionFollowsTheService() {
            NorvTest.addKey("vless://11111111-2222-3333-4444-555555555555@a.example:443?security=tls#Alpha");
            const state = NorvTest.appState;
            compare(state.status, AppState.Disconnected);
            compare(run(state.connectAsync()).ok, true);
            tryCompare(state, "status", AppState.Connected);
            compare(NorvTest.vpnCalls.indexOf("start") >= 0, true);
            NorvTest.setVpnStatus("stopped");
            compare(state.status, AppState.Disconnected);
        }

        function test_failuresReachQmlAsText() {
            const state = NorvTest.appState;
            const nothing = run(state.connectAsync());
            compare(nothing.ok, false);
            compare(nothing.message, "Нет выбранного сервера");
            NorvTest.addKey("vless://11111111-2222-3333-4444-555555555555@a.example:443?security=tls#Alpha");
            NorvTest.failNext("start", "no tunnel today");
            const failed = run(NorvTest.appState.connectAsync());
            compare(failed.ok, false);
            compare(failed.message, "Exception: no tunnel today");
            compare(NorvTest.appState.status, AppState.Disconnected);
        }

        function test_routingChangesFromQml() {
            const state = NorvTest.appState;
            compare(state.routing.mode, "subscription");
            compare(run(state.setRoutingAsync({ mode: "ruDirect", blockAds: true })).ok, true);
            compare(state.routingMode, "ruDirect");
            compare(state.routing.blockAds, true);
            compare(state.routing.bypassLan, true, "untouched switches keep their value");
            compare(run(state.setRoutingAsync({ mode: "sideways" })).ok, false);
        }
    }
}
