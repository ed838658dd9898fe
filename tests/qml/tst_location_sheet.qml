import QtQuick
import QtTest
import Norv
import NorvTest

// The location sheet over a scripted account.
Item {
    id: root
    width: 420
    height: 800

    property Item sheet: null

    NoticeHost {}
    ScriptedLocations { id: account }

    Component {
        id: sheetComponent
        LocationSheet {
            id: self
            Component.onCompleted: root.sheet = self
        }
    }

    TestCase {
        id: test
        name: "LocationSheet"
        when: windowShown

        property bool closed: false

        function open(locations, outcome) {
            L10n.setLanguage("en");
            while (NoticeCenter.current.length > 0)
                NoticeCenter.dismiss();
            account.locations = locations;
            account.changeOutcome = outcome || "ok";
            account.calls = [];
            closed = false;
            root.sheet = null;
            const model = account.model(7, "de", "sub-1");
            AppSheets.show(root, sheetComponent, { model: model }).then(() => { test.closed = true; });
            tryVerify(() => root.sheet !== null && root.sheet.popup && root.sheet.popup.opened, 2000);
            tryVerify(() => !root.sheet.loading, 2000);
        }

        function cleanup() {
            if (!closed && root.sheet) {
                root.sheet.close();
                tryVerify(() => test.closed, 2000);
            }
        }

        readonly property var three: [
            { key: "de", label: "Germany", country: "🇩🇪 Germany", pingHost: "de.test", latency: 40 },
            { key: "🇳🇱", label: "", country: "Netherlands", pingHost: "nl.test", latency: 25 },
            { key: "us", label: "USA", country: "🇺🇸 USA", pingHost: "us.test", latency: -1 },
        ]

        function test_fewerThanTwoSwitchableCountries_data() {
            return [
                { tag: "none", locations: [] },
                { tag: "one", locations: [{ key: "de", label: "Germany", pingHost: "de.test" }] },
                { tag: "one switchable of two", locations: [
                    { key: "de", label: "Germany", pingHost: "de.test" },
                    { key: "us", label: "USA", switchable: false }] },
            ];
        }
        function test_fewerThanTwoSwitchableCountries(data) {
            open(data.locations);
            const empty = findChild(root.sheet, "noOtherCountries");
            verify(empty.visible);
            compare(empty.text, "No other countries yet");
            verify(!findChild(root.sheet, "locationList").visible);
        }

        function test_rowsAndTheFastest() {
            open(three);
            verify(findChild(root.sheet, "locationList").visible);
            const fastest = findChild(root.sheet, "fastestRow");
            tryCompare(fastest, "subtitle", "Netherlands · By latency from this device");
            verify(fastest.tappable);
            const current = findChild(root.sheet, "location_de");
            compare(current.titleColor, AppTheme.colors.accentText);
            compare(findChild(root.sheet, "location_🇳🇱").title, "Netherlands");
            compare(findChild(root.sheet, "location_🇳🇱").leading.code, "NL");
        }

        function test_choosingTheCurrentCountryClosesWithoutACall() {
            open(three);
            mouseClick(findChild(root.sheet, "location_de"));
            tryVerify(() => test.closed, 2000);
            compare(account.calls, []);
            compare(NoticeCenter.current, "");
        }

        function test_aChangeRefreshesClosesAndSaysSo() {
            open(three);
            mouseClick(findChild(root.sheet, "location_us"));
            tryVerify(() => test.closed, 2000);
            compare(account.calls, ["change 7 us", "refresh sub-1"]);
            compare(NoticeCenter.current, "Key country: USA");
        }

        function test_anUnauthorizedChangeClosesSilently() {
            open(three, "unauthorized");
            mouseClick(findChild(root.sheet, "fastestRow"));
            tryVerify(() => test.closed, 2000);
            compare(account.calls, ["change 7 🇳🇱"]);
            compare(NoticeCenter.current, "");
        }

        function test_aFailedChangeKeepsTheSheetAndShowsTheFailure() {
            open(three, "HTTP 500");
            mouseClick(findChild(root.sheet, "location_us"));
            tryCompare(NoticeCenter, "current", "HTTP 500", 2000);
            verify(root.sheet.popup.opened);
            compare(root.sheet.model.choosing, "");
        }
    }
}
