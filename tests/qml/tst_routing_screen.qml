import QtQuick
import QtQuick.Controls
import QtTest
import Norv
import NorvTest

Item {
    id: root
    width: 480
    height: 900

    AppStateScope {
        anchors.fill: parent
        controller: NorvTest.appState

        RoutingScreen { id: screen; anchors.fill: parent }
    }

    SignalSpy { id: stateChanges; target: NorvTest.appState; signalName: "changed" }

    TestCase {
        name: "RoutingScreen"
        when: windowShown

        function init() {
            NorvTest.reset();
            L10n.setLanguage("en");
            stateChanges.clear();
        }

        function test_tappingTheCurrentModeStoresNothing() {
            const current = findChild(screen, "routingMode_subscription");
            verify(current.selected);
            mouseClick(current);
            wait(50);
            compare(stateChanges.count, 0);
            compare(Testing.stored("routing_settings"), "");

            mouseClick(findChild(screen, "routingMode_ruDirect"));
            tryCompare(NorvTest.appState, "routingMode", "ruDirect");
            verify(findChild(screen, "routingMode_ruDirect").selected);
            compare(JSON.parse(Testing.stored("routing_settings")).mode, "ruDirect");
        }

        function test_aSwitchFlipsOnlyItsFieldWithoutTunnelActivity() {
            const row = findChild(screen, "routingSwitch_blockAds");
            verify(!row.on);
            row.activate();
            tryVerify(() => screen.routing.blockAds === true);
            const stored = JSON.parse(Testing.stored("routing_settings"));
            compare(stored.blockAds, true);
            compare(stored.bypassLan, true);
            compare(stored.blockQuic, false);
            compare(stored.mode, "subscription");
            // Creating the state attaches to the service; nothing after that.
            compare(NorvTest.vpnCalls.filter(call => call !== "attach"), []);
            verify(row.on);
        }

        function test_killSwitchRowAndFooterInBothLanguages() {
            const cases = [
                { lang: "en", title: "Block internet without VPN",
                  footer: "While the VPN should be on, nothing leaves outside it – even if the connection drops." },
                { lang: "ru", title: "Блокировать интернет без VPN",
                  footer: "Пока VPN должен работать, ничего не уходит мимо него – даже если соединение оборвалось." }
            ];
            for (const c of cases) {
                L10n.setLanguage(c.lang);
                compare(findChild(screen, "routingSwitch_killSwitch").title, c.title, c.lang);
                compare(findChild(screen, "killSwitchFooter").text, c.footer, c.lang);
            }
            L10n.setLanguage("en");
        }

        // Its own setting: the routing settings stay as they were, and with no
        // tunnel running, turning it on asks nothing of the tunnel.
        function test_killSwitchIsOffByDefaultAndStoredApart() {
            const row = findChild(screen, "routingSwitch_killSwitch");
            verify(!row.on);
            row.activate();
            tryVerify(() => NorvTest.appState.killSwitch === true);
            verify(row.on);
            compare(Testing.stored("routing_settings"), "");
            compare(NorvTest.vpnCalls.filter(call => call !== "attach"), []);

            // Off again while the tunnel is down: the stop ends any block left behind.
            row.activate();
            tryVerify(() => NorvTest.appState.killSwitch === false);
            verify(!row.on);
            compare(NorvTest.vpnCalls.filter(call => call !== "attach"), ["stop"]);
            // The stop's status report arrives on a later turn: let it land here.
            wait(50);
        }

        function test_backControlOnlyAsPage() {
            compare(screen.pageHeader.backLabel, "");
            screen.asPage = true;
            compare(screen.pageHeader.backLabel, "Settings");
            screen.asPage = false;
        }
    }
}
