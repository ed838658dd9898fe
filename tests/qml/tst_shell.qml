import QtQuick
import QtQuick.Templates as T
import QtTest
import Norv
import NorvTest

Item {
    id: root
    width: 1000
    height: 700

    AppShell {
        id: shell
        width: 420
        height: 700
        appState: NorvTest.appState
    }

    Component {
        id: scopedShell
        AppStateScope {
            width: 420
            height: 700
            controller: NorvTest.appState
            AppShell { objectName: "scopedShell"; anchors.fill: parent }
        }
    }

    // Bold text under where a tab bar floats.
    Component {
        id: barOverText
        Rectangle {
            property alias text: under
            width: 420
            height: 200
            color: AppTheme.colors.background
            Text {
                id: under
                y: 100
                width: parent.width
                text: "WWWWWWWWWWWWWWWWWWWW\nWWWWWWWWWWWWWWWWWWWW\nWWWWWWWWWWWWWWWWWWWW"
                font.pixelSize: 24
                font.weight: Font.Black
                color: AppTheme.colors.textPrimary
            }
            FloatingTabBar {
                objectName: "bar"
                items: [{iconData: AppIcons.power, label: "One"}, {iconData: AppIcons.globe, label: "Two"}]
            }
        }
    }

    Component {
        id: logsPage
        Item { objectName: "logs" }
    }

    TestCase {
        name: "Shell"
        when: windowShown

        function init() {
            NorvTest.reset();
            NorvTest.addSubscription("Sub", [
                "vless://11111111-2222-3333-4444-555555555555@a.example:443?security=tls#A",
                "vless://11111111-2222-3333-4444-555555555555@b.example:443?security=tls#B"
            ]);
            shell.width = 420;
        }

        // Each probe of every server measures both of them.
        function probeRounds() { return NorvTest.probes / 2; }

        function test_shellChoiceByWidth_data() {
            return [
                {tag: "899 mobile", width: 899, desktop: false},
                {tag: "900 desktop", width: 900, desktop: true},
                {tag: "420 mobile", width: 420, desktop: false},
            ];
        }

        function test_shellChoiceByWidth(data) {
            shell.width = data.width;
            tryVerify(() => shell.shell !== null);
            compare(shell.desktop, data.desktop);
            compare(findChild(shell.shell, "sidebar") !== null, data.desktop);
            compare(findChild(shell.shell, "tabBar") !== null, !data.desktop);
        }

        function test_newShellStartsInItsInitialState() {
            shell.shell.selectTab(2);
            shell.width = 950;
            shell.width = 420;
            tryVerify(() => shell.shell && shell.shell.currentTab !== undefined);
            compare(shell.shell.currentTab, 0);
        }

        function test_mobileServersProbesOnceAndTabsStayAlive() {
            const mobile = shell.shell;
            const servers = findChild(mobile, "tab1");
            mouseClick(servers);
            compare(mobile.currentTab, 1);
            compare(probeRounds(), 1);
            mouseClick(servers);
            compare(probeRounds(), 1);
            // Other tabs never probe.
            mouseClick(findChild(mobile, "tab2"));
            mouseClick(findChild(mobile, "tab0"));
            compare(probeRounds(), 1);
            // The settings pages survive a trip to another tab...
            mobile.selectTab(2);
            mobile.settingsStack.push(logsPage, {}, T.StackView.Immediate);
            mobile.selectTab(0);
            mobile.selectTab(2);
            compare(mobile.settingsStack.depth, 2);
            // ...and selecting Settings again returns to its first page.
            mouseClick(findChild(mobile, "tab2"));
            compare(mobile.settingsStack.depth, 1);
        }

        function test_tabButtonsAreAccessibleButtons() {
            const tab = findChild(shell.shell, "tab1");
            compare(tab.Accessible.role, Accessible.Button);
            compare(tab.Accessible.name, L10n.s.serversTitle);
            verify(!tab.Accessible.checked);
            shell.shell.selectTab(1);
            verify(tab.Accessible.checked);
            const bar = findChild(shell.shell, "tabBar");
            compare(bar.height, 64);
            compare(bar.width, 420 - 32);
            shell.width = 800;
            compare(bar.width, 480);
            compare(shell.height - (bar.y + bar.height), 28);
        }

        function test_backActionOnSettingsThenTabs_data() {
            return [
                {tag: "escape", press: () => keyClick(Qt.Key_Escape)},
                {tag: "alt+left", press: () => keyClick(Qt.Key_Left, Qt.AltModifier)},
                {tag: "mouse back", press: () => mouseClick(shell, 200, 300, Qt.BackButton)},
            ];
        }

        function test_backActionOnSettingsThenTabs(data) {
            const mobile = shell.shell;
            mobile.selectTab(2);
            mobile.settingsStack.push(logsPage, {}, T.StackView.Immediate);
            root.forceActiveFocus();
            data.press();
            tryCompare(mobile.settingsStack, "depth", 1);
            compare(mobile.currentTab, 2);
            data.press();
            compare(mobile.currentTab, 0);
            // On the first tab the action is left to the system.
            verify(!mobile.back());
        }

        function test_desktopProbesAfterFirstFrameAndOnThemeChange() {
            shell.width = 1000;
            tryVerify(() => findChild(shell.shell, "sidebar") !== null);
            tryVerify(() => probeRounds() === 1);
            const desktop = shell.shell;
            const wasMode = AppTheme.mode;
            AppTheme.mode = AppTheme.dark ? AppTheme.Light : AppTheme.Dark;
            tryVerify(() => probeRounds() === 2);
            // Away from the VPN page the theme change does not probe.
            mouseClick(findChild(desktop, "nav1"));
            compare(desktop.currentSection, 1);
            AppTheme.mode = AppTheme.dark ? AppTheme.Light : AppTheme.Dark;
            wait(50);
            compare(probeRounds(), 2);
            // Coming back does.
            mouseClick(findChild(desktop, "nav0"));
            tryVerify(() => probeRounds() === 3);
            AppTheme.mode = wasMode;
        }

        function test_desktopNavigation() {
            shell.width = 1000;
            tryVerify(() => findChild(shell.shell, "sidebar") !== null);
            const desktop = shell.shell;
            const settings = findChild(desktop, "nav2");
            mouseClick(settings);
            compare(desktop.currentSection, 2);
            verify(settings.Accessible.checked);
            desktop.settingsStack.push(logsPage, {}, T.StackView.Immediate);
            keyClick(Qt.Key_Escape);
            tryCompare(desktop.settingsStack, "depth", 1);
            desktop.settingsStack.push(logsPage, {}, T.StackView.Immediate);
            mouseClick(settings);
            compare(desktop.settingsStack.depth, 1);
            // The account item opens the browser, never a section.
            verify(!findChild(desktop, "navAccount").Accessible.checked);
            const line = findChild(desktop, "sidebarLine");
            compare(line.x, 232);
            compare(line.width, 1);
        }
    }

    TestCase {
        name: "TabBarLooks"
        when: windowShown

        // Nothing under the bar reads through it: with the text beneath it
        // or without, the bar looks the same.
        function test_nothingReadsThroughTheBar() {
            const stage = createTemporaryObject(barOverText, root, {x: 500});
            const bar = findChild(stage, "bar");
            waitForRendering(stage);
            const over = grabImage(bar);
            stage.text.visible = false;
            waitForRendering(stage);
            const bare = grabImage(bar);
            let worst = 0;
            for (let y = 4; y < bar.height - 4; y += 2) {
                for (let x = 4; x < bar.width - 4; x += 2) {
                    const a = over.pixel(x, y), b = bare.pixel(x, y);
                    worst = Math.max(worst, Math.abs(a.r - b.r), Math.abs(a.g - b.g), Math.abs(a.b - b.b));
                }
            }
            verify(worst < 0.02, "the text shows through by " + Math.round(worst * 255) + " levels");
        }
    }

    TestCase {
        name: "PointingHand"
        when: windowShown

        function init() {
            NorvTest.reset();
            NorvTest.addSubscription("Sub", [
                "vless://11111111-2222-3333-4444-555555555555@a.example:443?security=tls#A",
                "vless://11111111-2222-3333-4444-555555555555@b.example:443?security=tls#B"
            ], {select: true});
            NorvTest.addKey("trojan://secret@k.example:443#Own");
        }

        // What a click acts on shows the pointing hand; the page around it does not.
        function test_overWhatClicks_data() {
            const key = () => "row_p:" + NorvTest.profileIdsOf("")[0];
            const server = () => "row_p:" + NorvTest.profileIdsOf(NorvTest.subscriptionIds()[0])[0];
            const compact = () => "row_" + NorvTest.profileIdsOf(NorvTest.subscriptionIds()[0])[0];
            return [
                {tag: "tab", width: 420, tab: 0, name: () => "tab1"},
                {tag: "power button", width: 420, tab: 0, name: () => "powerButton"},
                {tag: "header button", width: 420, tab: 1, name: () => "addServerButton"},
                {tag: "server row", width: 420, tab: 1, name: server},
                {tag: "key row", width: 420, tab: 1, name: key},
                {tag: "settings row", width: 420, tab: 2, name: () => "routingRow"},
                {tag: "sidebar item", width: 1000, tab: 0, name: () => "nav2"},
                {tag: "compact row", width: 1000, tab: 0, name: compact},
                {tag: "check ping", width: 1000, tab: 0, name: () => "checkPing"},
            ];
        }

        function test_overWhatClicks(data) {
            const scope = createTemporaryObject(scopedShell, root, {width: data.width});
            const appShell = findChild(scope, "scopedShell");
            tryVerify(() => appShell.shell !== null && appShell.shell.width === data.width);
            if (!appShell.desktop)
                appShell.shell.selectTab(data.tab);
            let item = null;
            tryVerify(() => (item = findChild(appShell.shell, data.name())) !== null && item.visible
                      && item.width > 0, 2000);
            wait(50);
            mouseMove(item, item.width / 2, item.height / 2);
            tryVerify(() => Testing.cursorShape(item) === Qt.PointingHandCursor, 1000, "no pointing hand");
            mouseMove(appShell, 2, 300);
            compare(Testing.cursorShape(appShell), Qt.ArrowCursor);
        }
    }

    TestCase {
        name: "FocusInView"
        when: windowShown

        function init() {
            NorvTest.reset();
            const links = [];
            for (let i = 0; i < 14; ++i)
                links.push("vless://11111111-2222-3333-4444-555555555555@s" + i + ".example:443?security=tls#Server" + i);
            NorvTest.addSubscription("Many", links, {select: true});
            for (let k = 0; k < 3; ++k)
                NorvTest.addKey("trojan://secret@k" + k + ".example:443#Own" + k);
            // Only the shell under test takes focus.
            shell.visible = false;
        }

        function cleanup() {
            shell.visible = true;
        }

        function within(item, outer) {
            for (let it = item; it; it = it.parent) {
                if (it === outer)
                    return true;
            }
            return false;
        }

        // Tab walks every page of both shells; each row or button it
        // reaches shows whole, above the floating tab bar.
        function test_tabbingScrollsTheFocusIntoView_data() {
            return [
                {tag: "home", width: 360, height: 600, tab: 0},
                {tag: "servers", width: 360, height: 600, tab: 1},
                {tag: "settings", width: 360, height: 600, tab: 2},
                {tag: "desktop", width: 1000, height: 600, tab: 0},
            ];
        }

        function test_tabbingScrollsTheFocusIntoView(data) {
            const scope = createTemporaryObject(scopedShell, root, {width: data.width, height: data.height});
            const appShell = findChild(scope, "scopedShell");
            tryVerify(() => appShell.shell !== null && appShell.shell.width === data.width);
            if (!appShell.desktop)
                appShell.shell.selectTab(data.tab);
            wait(300);
            const bar = findChild(appShell.shell, "tabBar");
            const end = bar ? bar.y : appShell.height;
            const window = root.Window.window;
            let reached = 0;
            for (let i = 0; i < 45; ++i) {
                keyClick(Qt.Key_Tab);
                const item = window.activeFocusItem;
                if (!item || !within(item, appShell) || (bar && within(item, bar)))
                    continue;
                const box = item.mapToItem(appShell, 0, 0, item.width, item.height);
                verify(box.y >= -0.5 && box.y + box.height <= end + 0.5,
                       item + " at " + Math.round(box.y) + "–" + Math.round(box.y + box.height)
                       + ", the view ends at " + end);
                ++reached;
            }
            verify(reached >= 10, "only " + reached + " stops on the page");
        }
    }
}
