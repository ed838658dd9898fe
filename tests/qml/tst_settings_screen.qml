import QtQuick
import QtTest
import Norv
import NorvTest

Item {
    id: root
    width: 480
    height: 1000

    ScriptedUpdateController { id: updates }
    NoticeHost {}

    AppStateScope {
        anchors.fill: parent
        controller: NorvTest.appState

        UpdateScope {
            anchors.fill: parent
            controller: updates

            SettingsScreen { id: screen; anchors.fill: parent }
        }
    }

    TestCase {
        name: "SettingsScreen"
        when: windowShown

        function init() {
            L10n.setLanguage("en");
            updates.set({ channel: "site", phase: "idle", busy: false, info: null });
        }

        function test_accountCardOnlyOnMobile() {
            screen.showAccount = false;
            verify(!findChild(screen, "accountCard").visible);
            screen.showAccount = true;
            verify(findChild(screen, "accountCard").visible);
            const card = findChild(screen, "accountCard");
            const routing = findChild(screen, "routingRow");
            verify(card.mapToItem(screen, 0, 0).y < routing.mapToItem(screen, 0, 0).y);
            screen.showAccount = false;
        }

        function test_routingRowShowsTheModeAfterAChange() {
            NorvTest.reset();
            let opened = null;
            screen.openPage = (component, properties) => { opened = component.createObject(screen.parent, properties); };
            const value = () => findChild(screen, "routingRow").trailing.text;
            compare(value(), "From subscription");

            // Changed on the routing page the row opens.
            findChild(screen, "routingRow").activate();
            verify(opened !== null);
            findChild(opened, "routingMode_ruDirect").activate();
            tryCompare(NorvTest.appState, "routingMode", "ruDirect", 2000);
            compare(value(), "Russian sites direct");
            opened.destroy();

            // Changed elsewhere, and in the other language.
            NorvTest.appState.setRoutingAsync({ "mode": "subscription" });
            tryVerify(() => value() === "From subscription", 2000);
            L10n.setLanguage("ru");
            compare(value(), "Как в подписке");
            screen.openPage = null;
        }

        function test_versionRowIgnoresTapsWhileCheckingAndNotifies_data() {
            return [
                { tag: "failed", outcome: "failed", notice: "Couldn't check for updates – no connection to the server" },
                { tag: "latest", outcome: "latest", notice: "You have the latest version" },
            ];
        }
        function test_versionRowIgnoresTapsWhileCheckingAndNotifies(data) {
            const row = findChild(screen, "versionRow");
            compare(row.subtitle, "Check for updates");
            updates.checkOutcome = data.outcome;
            updates.checkDelay = 300;
            const before = updates.checks;
            row.activate();
            compare(updates.checks, before + 1);
            compare(row.subtitle, "Checking…");
            verify(row.handler === null);
            row.activate();
            compare(updates.checks, before + 1);
            tryCompare(NoticeCenter, "current", data.notice, 3000);
            NoticeCenter.dismiss();
        }

        function test_currentLanguageChangesNothing() {
            const spy = createTemporaryQmlObject("import QtTest; SignalSpy { signalName: 'changed' }", root);
            spy.target = L10n;
            findChild(screen, "languageRow").activate();
            tryVerify(() => findChild(root.Window.window.contentItem, "language_en") !== null, 2000);
            const choice = findChild(root.Window.window.contentItem, "language_en");
            verify(choice.selected);
            choice.activate();
            compare(spy.count, 0);
            compare(L10n.language, "en");
        }

        function test_colorSchemeIsChosenAndKept() {
            const row = findChild(screen, "colorSchemeRow");
            compare(row.trailing.text, "System default");
            row.activate();
            tryVerify(() => findChild(root.Window.window.contentItem, "colorScheme_dark") !== null, 2000);
            verify(findChild(root.Window.window.contentItem, "colorScheme_system").selected);
            findChild(root.Window.window.contentItem, "colorScheme_dark").activate();
            compare(AppTheme.mode, AppTheme.Dark);
            verify(AppTheme.dark);
            compare(Testing.stored("color_scheme"), "dark");
            L10n.setLanguage("ru");
            compare(row.trailing.text, "Тёмная");

            // Light forces the light theme; System forgets the choice.
            AppTheme.chooseMode(AppTheme.Light);
            verify(!AppTheme.dark);
            compare(row.trailing.text, "Светлая");
            AppTheme.chooseMode(AppTheme.System);
            compare(Testing.stored("color_scheme"), "");
            compare(row.trailing.text, "Как в системе");
        }
    }
}
