import QtQuick
import QtTest
import Norv
import NorvTest

Item {
    id: root
    width: 420
    height: 860

    HomeScreen {
        id: home
        anchors.fill: parent
    }

    SignalSpy { id: openServers; target: home; signalName: "openServers" }

    SubscriptionLine { id: line; y: 700; width: 380; text: "Until Apr 30, 2026" }
    SignalSpy { id: renewals; target: line; signalName: "renew" }

    Component {
        id: shellComponent
        AppStateScope {
            controller: NorvTest.appState
            MobileShell { anchors.fill: parent; appState: NorvTest.appState }
        }
    }

    TestCase {
        name: "HomeScreen"
        when: windowShown

        function test_withoutStateShowsTheChooserAndOpensTheServers() {
            L10n.setLanguage("en");
            const summary = findChild(home, "serverSummary");
            verify(summary);
            tryCompare(summary, "title", "Choose a server");
            compare(summary.subtitle, "Tap to open the list");
            verify(!findChild(home, "emptyActions"));
            verify(!findChild(home, "subscriptionLine").visible);
            compare(findChild(home, "heroTitle").text, "Not connected");
            mouseClick(summary);
            compare(openServers.count, 1);
        }
    }

    // Short windows: the home tab ends above the floating tab bar, and what
    // does not fit scrolls into view.
    TestCase {
        name: "HomeAboveTheTabBar"
        when: windowShown

        function test_contentEndsAboveTheBar_data() {
            const soon = new Date(Date.now() + 2 * 86400000);
            const later = new Date(Date.now() + 200 * 86400000);
            return [
                {tag: "360x600 renew banner", height: 600, expiresAt: soon},
                {tag: "360x600 until line", height: 600, expiresAt: later},
                {tag: "360x640 renew banner", height: 640, expiresAt: soon},
                {tag: "360x640 until line", height: 640, expiresAt: later},
            ];
        }

        function test_contentEndsAboveTheBar(data) {
            NorvTest.reset();
            L10n.setLanguage("ru");
            NorvTest.addSubscription("Family", ["trojan://secret@c.example:443#Gamma"],
                                     {select: true, expiresAt: data.expiresAt});
            const shell = createTemporaryObject(shellComponent, root, {width: 360, height: data.height});
            const line = () => findChild(shell, "subscriptionLine");
            tryVerify(() => line() !== null && line().visible && line().height > 0, 2000);
            wait(100);
            const flick = findChild(shell, "homeLayout");
            const bar = findChild(shell, "tabBar");
            const viewEnd = flick.mapToItem(shell, 0, flick.height).y;
            verify(viewEnd <= bar.y, "the view ends at " + viewEnd + ", the bar starts at " + bar.y);
            flick.contentY = Math.max(0, flick.contentHeight - flick.height);
            const bottom = line().mapToItem(shell, 0, line().height).y;
            verify(bottom <= viewEnd, "the content ends at " + bottom + ", the view at " + viewEnd);
            L10n.setLanguage("en");
        }

        // What a short window shows before any scrolling: the first-run
        // "Add server" (a click on its centre once reached the tab bar), or
        // the chosen server's card.
        function test_firstThingsShowUnscrolled_data() {
            return [
                {tag: "360x600 ru, no servers", height: 600, language: "ru", servers: false, item: "addServerButton"},
                {tag: "360x600 en, no servers", height: 600, language: "en", servers: false, item: "addServerButton"},
                {tag: "360x600 ru, a server", height: 600, language: "ru", servers: true, item: "serverSummary"},
                {tag: "360x640 ru, a server", height: 640, language: "ru", servers: true, item: "serverSummary"},
            ];
        }

        function test_firstThingsShowUnscrolled(data) {
            NorvTest.reset();
            L10n.setLanguage(data.language);
            if (data.servers)
                NorvTest.addSubscription("Family", ["trojan://secret@c.example:443#Gamma"], {select: true});
            const shell = createTemporaryObject(shellComponent, root, {width: 360, height: data.height});
            const item = () => findChild(shell, data.item);
            tryVerify(() => item() !== null && item().visible && item().height > 0, 2000);
            wait(100);
            const flick = findChild(shell, "homeLayout");
            compare(flick.contentY, 0);
            const viewEnd = flick.mapToItem(shell, 0, flick.height).y;
            const bottom = item().mapToItem(shell, 0, item().height).y;
            verify(bottom <= viewEnd, data.item + " ends at " + bottom + ", the view at " + viewEnd);
            L10n.setLanguage("en");
        }
    }

    TestCase {
        name: "SubscriptionLine"
        when: windowShown

        // Each form is built only while it shows.
        function test_eachKindShowsItsOwnForm() {
            line.kind = HomeSummary.InfoLine;
            tryVerify(() => findChild(line, "subscriptionInfoText") !== null);
            compare(findChild(line, "subscriptionInfoText").text, "Until Apr 30, 2026");
            verify(findChild(line, "renewBanner") === null);
            verify(line.visible && line.implicitHeight >= 44);
            mouseClick(findChild(line, "renewButton"));
            compare(renewals.count, 1);

            line.kind = HomeSummary.Banner;
            tryVerify(() => findChild(line, "renewBanner") !== null && findChild(line, "renewBanner").visible);
            compare(findChild(line, "renewBanner").text, "Until Apr 30, 2026");
            verify(line.implicitHeight > 44);

            line.kind = HomeSummary.NoLine;
            verify(!line.visible);
            compare(line.implicitHeight, 0);
        }
    }
}
