import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import QtTest
import Norv
import NorvTest

Item {
    id: root
    width: 420
    height: 900

    property int chosen: 0

    NoticeHost {}

    AppStateScope {
        id: scope
        anchors.fill: parent
        controller: NorvTest.appState

        ServersScreen {
            id: screen
            anchors.fill: parent
            onServerChosen: () => root.chosen++
        }
    }

    Component {
        id: homeComponent
        AppStateScope {
            anchors.fill: parent
            controller: NorvTest.appState
            HomeScreen { anchors.fill: parent }
        }
    }

    // The screen as the second tab of the shell, built behind the first.
    Component {
        id: backgroundTab
        StackLayout {
            anchors.fill: parent
            currentIndex: 0
            Item {}
            AppStateScope {
                controller: NorvTest.appState
                // Built in the background, as the shell builds it.
                Loader {
                    anchors.fill: parent
                    asynchronous: true
                    sourceComponent: ServersScreen {}
                }
            }
        }
    }

    TestCase {
        id: test
        name: "ServersScreen"
        when: windowShown

        readonly property string alpha: "vless://11111111-2222-3333-4444-555555555555@a.example:443?security=tls#Alpha"
        readonly property string beta: "vless://11111111-2222-3333-4444-555555555555@b.example:443?security=tls#Beta"
        readonly property string gamma: "trojan://secret@c.example:443#Gamma"

        function init() {
            NorvTest.reset();
            L10n.setLanguage("en");
            root.chosen = 0;
            while (NoticeCenter.current.length > 0)
                NoticeCenter.dismiss();
        }

        function row(key) {
            return findChild(screen, "row_" + key);
        }

        // The sheet shown over the window, found by a part only it has.
        function openSheetPart(name) {
            return findChild(root.Overlay.overlay, name);
        }

        function closeSheets() {
            const overlay = root.Overlay.overlay;
            keyClick(Qt.Key_Escape);
            tryVerify(() => findChild(overlay, "manualKeyInput") === null, 2000);
        }

        // A finger drag in small steps, as a swipe needs.
        function swipe(item, fromX, dx) {
            const y = item.height / 2;
            mousePress(item, fromX, y);
            for (let step = 1; step <= 10; ++step)
                mouseMove(item, fromX + dx * step / 10, y, 16);
            mouseRelease(item, fromX + dx, y, Qt.LeftButton, Qt.NoModifier, 16);
        }

        function test_aServerTheCoreWouldRefuseShowsWhyAndIsNotPicked() {
            const refused = "ss://none:secret@d.example:8388#Delta";
            const cases = [
                { language: "en", reason: "Cipher not supported",
                  notice: "This server can't be used with the installed core: Cipher not supported" },
                { language: "ru", reason: "Шифр не поддерживается",
                  notice: "Этот сервер не работает с установленным ядром: Шифр не поддерживается" },
            ];
            for (const c of cases) {
                init();
                L10n.setLanguage(c.language);
                const group = NorvTest.addSubscription("Mixed", [alpha, refused]);
                const [good, bad] = NorvTest.profileIdsOf(group);
                tryVerify(() => row("p:" + bad) !== null);
                const label = () => findChild(row("p:" + bad), "unusableLabel");
                tryVerify(() => label() !== null && label().visible, 2000, c.language);
                compare(label().text, c.reason);
                const goodLabel = findChild(row("p:" + good), "unusableLabel");
                verify(goodLabel === null || !goodLabel.visible);

                mouseClick(row("p:" + bad));
                tryCompare(NoticeCenter, "current", c.notice);
                wait(100);
                compare(root.chosen, 0);
                verify(!row("p:" + bad).selected);
            }
        }

        function test_autoRowOnlyForTwoOrMoreServersAndItsCheckMark() {
            const family = NorvTest.addSubscription("Family", [alpha, beta], { select: true });
            const solo = NorvTest.addSubscription("Solo", [gamma]);
            tryVerify(() => row("a:" + family) !== null);
            compare(row("a:" + solo), null);
            const [first, second] = NorvTest.profileIdsOf(family);
            tryVerify(() => row("p:" + first).selected);
            verify(!row("a:" + family).selected);

            mouseClick(row("a:" + family));
            tryVerify(() => row("a:" + family).selected);
            compare(row("a:" + family).accent, true);
            verify(!row("p:" + first).selected && !row("p:" + second).selected);
            tryCompare(root, "chosen", 1);

            // Picking a server ends automatic choice and marks that server alone.
            mouseClick(row("p:" + second));
            tryVerify(() => row("p:" + second).selected);
            verify(!row("a:" + family).selected);
            tryCompare(root, "chosen", 2);
        }

        function test_keysSwipeOnlyFromTheTrailingEdge() {
            NorvTest.addKey(alpha);
            NorvTest.addKey(beta);
            const ids = NorvTest.profileIdsOf("");
            const key = NorvTest.profileName(ids[0]);
            tryVerify(() => row("p:" + ids[0]) !== null);
            const slot = row("p:" + ids[0]);
            const swipeRow = findChild(slot, "dismissibleServer");
            const dialog = findChild(swipeRow, "deleteKeyDialog");

            // Towards the trailing edge: nothing moves, nothing asks.
            swipe(swipeRow, 40, swipeRow.width * 0.8);
            wait(300);
            compare(swipeRow.swipe.position, 0);
            verify(!dialog.visible);

            // From the trailing edge: asks first; cancel slides the row back.
            swipe(swipeRow, swipeRow.width - 20, -swipeRow.width * 0.8);
            tryVerify(() => dialog.opened, 2000);
            compare(dialog.text, "“" + key + "” will be removed from this device.");
            dialog.reject();
            tryCompare(swipeRow.swipe, "position", 0, 2000);
            tryVerify(() => !dialog.visible && !swipeRow.swipe.complete, 2000);
            compare(NorvTest.profileIdsOf("").length, 2);

            // Delete: the row collapses, the key goes, the message names it.
            swipe(swipeRow, swipeRow.width - 20, -swipeRow.width * 0.8);
            tryVerify(() => dialog.opened, 2000);
            dialog.accept();
            tryVerify(() => NorvTest.profileIdsOf("").join() === ids[1], 3000);
            compare(NoticeCenter.current, "Deleted: " + key);
        }

        // A lone key is its card's top and bottom: the red behind a swipe
        // keeps to the card's rounded corners, and is gone after Cancel.
        function test_deleteRedKeepsInsideTheRoundedCard() {
            NorvTest.addKey(alpha);
            const id = NorvTest.profileIdsOf("")[0];
            tryVerify(() => row("p:" + id) !== null);
            const swipeRow = findChild(row("p:" + id), "dismissibleServer");
            const dialog = findChild(swipeRow, "deleteKeyDialog");
            // Whether the row's point (x, y) shows red, a scrim over it or not.
            const red = (image, x, y) => {
                const at = swipeRow.mapToItem(root, x, y);
                const c = image.pixel(at.x, at.y);
                return c.r - c.g > 0.25 && c.r - c.b > 0.25;
            };
            const redCorners = () => {
                const image = grabImage(root);
                const w = swipeRow.width, h = swipeRow.height;
                return [[2, 2], [w - 3, 2], [2, h - 3], [w - 3, h - 3]]
                    .filter(([x, y]) => red(image, x, y)).map(p => p.join(","));
            };

            swipe(swipeRow, swipeRow.width - 20, -swipeRow.width * 0.8);
            tryVerify(() => dialog.opened, 2000);
            wait(300);
            verify(red(grabImage(root), swipeRow.width - 40, swipeRow.height / 2), "the delete fill shows");
            compare(redCorners(), []);
            dialog.reject();
            tryCompare(swipeRow.swipe, "position", 0, 2000);
            tryVerify(() => !dialog.visible, 2000);
            wait(100);
            compare(redCorners(), []);
        }

        // The first import made from the home tab: the header's buttons
        // appear while the servers tab is hidden, and must fit once it shows.
        function test_headerButtonsFitAfterAnImportFromAnotherTab() {
            const tabs = createTemporaryObject(backgroundTab, root);
            tryVerify(() => findChild(tabs, "serversList") !== null);
            wait(100);
            NorvTest.addKey(alpha);
            wait(100);
            tabs.currentIndex = 1;
            const list = findChild(tabs, "serversList");
            let add = null;
            tryVerify(() => (add = findChild(list, "addServerButton")) !== null && add.visible);
            wait(100);
            const right = add.mapToItem(list, add.width, 0).x;
            verify(right <= list.width - 20, "the add button ends at " + right + " of " + list.width);
        }

        // A later start: a long list is stored when the hidden tab is built.
        function test_opensAtTheTopWithItsHeaderWhole() {
            const links = [];
            for (let i = 0; i < 25; ++i)
                links.push("vless://11111111-2222-3333-4444-555555555555@s" + i + ".example:443?security=tls#Server" + i);
            NorvTest.addSubscription("Many", links, {select: true});
            const tabs = createTemporaryObject(backgroundTab, root);
            tryVerify(() => findChild(tabs, "serversList") !== null);
            wait(100);
            tabs.currentIndex = 1;
            const list = findChild(tabs, "serversList");
            tryVerify(() => list.headerItem !== null && findChild(list.headerItem, "addServerButton") !== null);
            wait(100);
            compare(list.headerItem.mapToItem(list, 0, 0).y, list.topMargin);
            // A list longer than the window has its scroll bar, as other pages do.
            const bar = findChild(list, "serversScrollBar");
            verify(bar !== null && bar.visible && bar.size < 1);
        }

        function test_everyAddButtonOpensTheAddServerSheet() {
            // Without servers: the empty state's button.
            tryVerify(() => screen.empty);
            mouseClick(findChild(screen, "emptyAddButton"));
            tryVerify(() => openSheetPart("manualKeyInput") !== null, 2000);
            closeSheets();

            // With servers: the header's button.
            NorvTest.addKey(alpha);
            tryVerify(() => !screen.empty);
            let add = null;
            tryVerify(() => (add = findChild(findChild(screen, "serversList"), "addServerButton")) !== null);
            mouseClick(add);
            tryVerify(() => openSheetPart("manualKeyInput") !== null, 2000);
            closeSheets();

            // The home screen's empty actions open the same sheet.
            NorvTest.reset();
            const home = createTemporaryObject(homeComponent, root);
            let homeAdd = null;
            tryVerify(() => (homeAdd = findChild(findChild(home, "emptyActions"), "addServerButton")) !== null
                      && homeAdd.visible, 2000);
            mouseClick(homeAdd);
            tryVerify(() => openSheetPart("manualKeyInput") !== null, 2000);
            closeSheets();
        }
    }
}
