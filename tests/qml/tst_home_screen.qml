import QtQuick
import QtTest
import Norv

Item {
    id: root
    width: 420
    height: 860

    HomeScreen {
        id: home
        anchors.fill: parent
    }

    SignalSpy { id: openServers; target: home; signalName: "openServers" }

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
}
