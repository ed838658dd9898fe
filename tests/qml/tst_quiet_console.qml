import QtQuick
import QtQuick.Controls
import QtTest
import Norv
import NorvTest

// What the user does every day leaves no QML warning in the console: each
// one is a binding that read something gone or never there.
Item {
    id: root
    width: 1000
    height: 760

    NoticeHost {}

    AppStateScope {
        width: 1000
        height: 760
        controller: NorvTest.appState

        AppShell {
            id: shell
            width: 420
            height: 760
        }
    }

    TestCase {
        name: "QuietConsole"
        when: windowShown

        function init() {
            NorvTest.reset();
            L10n.setLanguage("en");
            shell.width = 420;
            NorvTest.addSubscription("Family", [
                "vless://11111111-2222-3333-4444-555555555555@a.example:443?security=tls#Alpha",
                "trojan://secret@c.example:443#Gamma"
            ], {select: true, expiresAt: new Date(Date.now() + 40 * 86400000)});
            NorvTest.addKey("trojan://secret@k.example:443#Own");
            failOnWarning(/.?/);
        }

        function cleanup() {
            L10n.setLanguage("en");
            shell.width = 420;
        }

        // Every tab built, so that a switch reaches all of them.
        function showAllTabs() {
            tryVerify(() => shell.shell !== null && shell.shell.selectTab !== undefined);
            for (const tab of [1, 2, 0]) {
                shell.shell.selectTab(tab);
                wait(50);
            }
        }

        function test_shellAndLanguageSwitches() {
            showAllTabs();
            L10n.setLanguage("ru");
            wait(50);
            shell.width = 1000;
            tryVerify(() => findChild(shell.shell, "sidebar") !== null);
            for (const section of [1, 2, 0]) {
                shell.shell.selectSection(section);
                wait(50);
            }
            L10n.setLanguage("en");
            wait(50);
            shell.width = 420;
            tryVerify(() => findChild(shell.shell, "tabBar") !== null);
            showAllTabs();
            L10n.setLanguage("ru");
            wait(100);
        }

        // The language picked in its sheet, as the user does it.
        function test_languageFromItsSheet() {
            showAllTabs();
            shell.shell.selectTab(2);
            let row = null;
            tryVerify(() => (row = findChild(shell.shell, "languageRow")) !== null && row.visible, 2000);
            const overlay = root.Overlay.overlay;
            for (const language of ["ru", "en"]) {
                mouseClick(row);
                let choice = null;
                tryVerify(() => (choice = findChild(overlay, "language_" + language)) !== null && choice.width > 0,
                          2000);
                wait(300);
                mouseClick(choice);
                tryCompare(L10n, "language", language);
                tryVerify(() => findChild(overlay, "languageSheet") === null, 2000);
                wait(100);
            }
        }

        function test_deletingASubscriptionFromItsSheet() {
            showAllTabs();
            shell.shell.selectTab(1);
            tryVerify(() => findChild(shell.shell, "serversList") !== null, 2000);
            const screen = findChild(shell.shell, "serversList").parent;
            const sub = NorvTest.subscriptionIds()[0];
            screen.openSubscription(sub);
            const overlay = root.Overlay.overlay;
            tryVerify(() => findChild(overlay, "deleteAction") !== null && findChild(overlay, "deleteAction").visible, 2000);
            mouseClick(findChild(overlay, "deleteAction"));
            let sheet = findChild(overlay, "deleteAction");
            while (sheet.confirmRemove === undefined)
                sheet = sheet.parent;
            const dialog = findChild(sheet, "deleteSubscriptionDialog");
            tryVerify(() => dialog.opened, 1000);
            dialog.accept();
            tryVerify(() => NorvTest.subscriptionIds().length === 0, 2000);
            tryVerify(() => findChild(overlay, "deleteAction") === null, 2000);
            wait(100);
        }
    }
}
