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

    SubscriptionLine { id: line; y: 700; width: 380; text: "Until Apr 30, 2026" }
    SignalSpy { id: renewals; target: line; signalName: "renew" }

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
