import QtQuick
import QtTest
import Norv

Item {
    id: root
    width: 1020
    height: 700

    property int taps: 0

    ConnectionHero {
        id: hero
        y: 40
        anchors.horizontalCenter: parent.horizontalCenter
        onPowerTap: root.taps++
    }

    // Centred as the home screen centres it between the header and the body.
    Item {
        x: 600
        width: 420
        height: 700
        ConnectionHero {
            id: centred
            anchors.centerIn: parent
            detail: "Frankfurt"
        }
    }

    TestCase {
        name: "PowerButton"
        when: windowShown

        property var button: findChild(hero, "powerButton")

        function init() {
            root.taps = 0;
            button.reduceMotion = false;
            hero.powerState = Power.Off;
            L10n.setLanguage("en");
        }

        function test_looks_data() {
            return [
                { tag: "off", state: Power.Off, label: "Connect VPN", title: "Not connected", arc: false, halo: false },
                { tag: "connecting", state: Power.Connecting, label: "Connecting", title: "Connecting…", arc: true, halo: false },
                { tag: "on", state: Power.On, label: "Disconnect VPN", title: "Protected", arc: false, halo: true },
                { tag: "empty", state: Power.Empty, label: "Add server", title: "Add a server", arc: false, halo: false },
            ];
        }

        function test_looks(data) {
            hero.powerState = data.state;
            compare(button.Accessible.name, data.label);
            compare(findChild(hero, "heroTitle").text, data.title);
            // The arc is built only while connecting.
            const arc = findChild(button, "arc");
            compare(arc !== null && arc.visible, data.arc);
            compare(arc !== null && findChild(arc, "spin").running, data.arc);
            compare(findChild(button, "halo").visible, data.halo);
            compare(findChild(button, "breathe").running, data.halo);
            compare(findChild(hero, "heroSubtitle").visible, data.state !== Power.On);
            compare(findChild(hero, "heroElapsed").visible, data.state === Power.On);
            // Taps reach the caller in every look.
            mouseClick(button);
            compare(root.taps, 1);
        }

        function test_reducedMotionHoldsStill() {
            hero.powerState = Power.Connecting;
            const arc = findChild(button, "arc");
            tryVerify(() => arc.rotation > 0, 2000);
            button.reduceMotion = true;
            verify(!findChild(button, "spin").running);
            tryCompare(arc, "rotation", 0);

            hero.powerState = Power.On;
            verify(!findChild(button, "breathe").running);
            tryCompare(findChild(button, "halo"), "opacity", 1);
        }

        function test_keyboardAndAssistiveActivation() {
            button.forceActiveFocus(Qt.TabFocusReason);
            keyClick(Qt.Key_Space);
            keyClick(Qt.Key_Return);
            compare(root.taps, 2);
        }

        function test_connectedReadout() {
            hero.powerState = Power.On;
            hero.elapsedSeconds = 100 * 3600;
            hero.downMbps = 1.0;
            hero.upMbps = 12.34;
            hero.detail = "Frankfurt";
            compare(findChild(hero, "heroElapsed").text, "100:00:00 · Frankfurt");
            compare(findChild(findChild(hero, "downSpeed"), "speedValue").text, "1.0");
            L10n.setLanguage("ru");
            compare(findChild(findChild(hero, "upSpeed"), "speedValue").text, "12,3");
            compare(button.Accessible.name, "Отключить VPN");
        }

        // The hero is as tall in every state, so the button it centres with
        // stays put when the connection changes.
        function test_theButtonHoldsItsPlace_data() {
            return [{tag: "en", language: "en"}, {tag: "ru", language: "ru"}];
        }

        function test_theButtonHoldsItsPlace(data) {
            L10n.setLanguage(data.language);
            const power = findChild(centred, "powerButton");
            const places = [Power.Off, Power.Connecting, Power.On, Power.Off, Power.Empty].map(state => {
                centred.powerState = state;
                wait(50);
                return Math.round(power.mapToItem(root, 0, 0).y);
            });
            compare(places.filter(y => y !== places[0]), [], "the button's top by state: " + places.join(", "));
        }
    }
}
