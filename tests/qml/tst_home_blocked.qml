import QtQuick
import QtTest
import Norv
import NorvTest

// The home screen while the kill switch blocks a tunnel that is down.
Item {
    id: root
    width: 420
    height: 860

    AppStateScope {
        anchors.fill: parent
        controller: NorvTest.appState

        HomeScreen { id: home; anchors.fill: parent }
    }

    TestCase {
        name: "HomeBlocked"
        when: windowShown

        function init() {
            NorvTest.reset();
            L10n.setLanguage("en");
            NorvTest.addKey("vless://11111111-2222-3333-4444-555555555555@a.example:443?security=tls#Alpha");
            NorvTest.appState.setKillSwitchAsync(true);
            tryVerify(() => NorvTest.appState.killSwitch);
        }

        function banner() {
            return findChild(home, "blockedBanner");
        }

        function test_saysSoInBothLanguagesOnlyWhileDownAndBlocking() {
            verify(!banner(), "not blocking: no banner");
            NorvTest.setBlocking(true);
            tryVerify(() => banner() !== null && banner().visible);
            compare(findChild(banner(), "blockedText").text, "Internet blocked – VPN is off");
            compare(findChild(banner(), "blockedReconnect").text, "Reconnect");
            compare(findChild(banner(), "blockedTurnOff").text, "Turn off blocking");
            L10n.setLanguage("ru");
            compare(findChild(banner(), "blockedText").text, "Интернет заблокирован – VPN выключен");
            compare(findChild(banner(), "blockedReconnect").text, "Переподключить");
            compare(findChild(banner(), "blockedTurnOff").text, "Отключить блокировку");

            // Connected, the block is the tunnel's own guard: nothing to say.
            NorvTest.setVpnStatus("started");
            tryVerify(() => banner() === null);
        }

        function test_reconnectStartsTheTunnel() {
            NorvTest.setBlocking(true);
            tryVerify(() => banner() !== null);
            mouseClick(findChild(banner(), "blockedReconnect"));
            tryVerify(() => NorvTest.vpnCalls.includes("start"));
            tryCompare(NorvTest.appState, "status", AppState.Connected);
            tryVerify(() => banner() === null);
            verify(NorvTest.appState.killSwitch, "the switch stays on");
        }

        function test_turnOffEndsTheBlockAndStoresTheSwitch() {
            NorvTest.setBlocking(true);
            tryVerify(() => banner() !== null);
            mouseClick(findChild(banner(), "blockedTurnOff"));
            tryVerify(() => !NorvTest.appState.killSwitch);
            tryVerify(() => NorvTest.vpnCalls.includes("stop"));
            tryVerify(() => banner() === null);
            verify(!NorvTest.vpnCalls.includes("start"));
        }
    }
}
