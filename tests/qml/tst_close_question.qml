import QtQuick
import QtTest
import Norv
import NorvTest

// Closing the window without a tray while the VPN is on: the question and
// what each answer does; Ctrl+Q quits through the same exit.
Item {
    id: root
    width: 420
    height: 760

    Component {
        id: hookComponent
        FakeTrayHook {}
    }
    Component {
        id: exitsComponent
        WindowExit { anchors.fill: parent }
    }

    TestCase {
        name: "CloseQuestion"
        when: windowShown

        property var hook
        property var exits

        function init() {
            L10n.setLanguage("en");
            hook = createTemporaryObject(hookComponent, root);
            exits = createTemporaryObject(exitsComponent, root, { tray: hook.tray });
        }

        function ask() {
            hook.askToClose();
            const question = findChild(exits, "closeQuestion");
            tryVerify(() => question.opened);
            return question;
        }

        function test_asksInBothLanguages() {
            const question = ask();
            compare(question.title, "Close Norv VPN?");
            compare(findChild(question.footer, "closeKeepVpn").text, "Keep VPN on and close");
            compare(findChild(question.footer, "closeDisconnect").text, "Disconnect and close");
            L10n.setLanguage("ru");
            compare(question.title, "Закрыть Norv VPN?");
            compare(findChild(question.footer, "closeKeepVpn").text, "Оставить VPN и закрыть");
            compare(findChild(question.footer, "closeDisconnect").text, "Отключить и закрыть");
        }

        function test_eachAnswer_data() {
            return [
                { tag: "keep the VPN on", button: "closeKeepVpn", stops: 0, destroyed: 1 },
                { tag: "disconnect", button: "closeDisconnect", stops: 1, destroyed: 1 },
                { tag: "cancel", button: "closeCancel", stops: 0, destroyed: 0 },
            ];
        }

        function test_eachAnswer(data) {
            const question = ask();
            mouseClick(findChild(question.footer, data.button));
            tryVerify(() => !question.visible);
            tryCompare(hook, "destroyed", data.destroyed);
            compare(hook.stops, data.stops);
            wait(50);
            compare(hook.destroyed, data.destroyed, "the exit runs once");
        }

        function test_ctrlQQuitsStoppingTheVpn() {
            exits.forceActiveFocus();
            keyClick(Qt.Key_Q, Qt.ControlModifier);
            tryCompare(hook, "destroyed", 1);
            compare(hook.stops, 1);
        }
    }
}
