import QtQuick
import QtTest
import Norv
import NorvTest

// The subscription sheet over a scripted subscription.
Item {
    id: root
    width: 420
    height: 760

    property Item sheet: null

    // Outlives each sheet, so that what happens after closing is seen.
    ScriptedSubscription {
        id: scripted
        subscriptionId: "s1"
    }

    function describe(rows, extra) {
        const view = {
            title: "Family", subtitle: "Subscription · 3 servers", serverCount: 3,
            rows: rows, errorLine: "", siteUrl: "", refreshing: false
        };
        for (const key in extra)
            view[key] = extra[key];
        return view;
    }

    Component {
        id: sheetComponent
        SubscriptionSheet {
            id: self
            Component.onCompleted: root.sheet = self
            model: scripted
        }
    }

    TestCase {
        id: test
        name: "SubscriptionSheet"
        when: windowShown

        property bool closed: false

        function open(view) {
            L10n.setLanguage("en");
            scripted.shown = view;
            scripted.refreshed = [];
            scripted.removed = [];
            scripted.opened = [];
            closed = false;
            root.sheet = null;
            AppSheets.show(root, sheetComponent, { subscriptionId: "s1" }).then(() => { test.closed = true; });
            tryVerify(() => root.sheet !== null && root.sheet.popup && root.sheet.popup.opened, 2000);
        }

        function cleanup() {
            if (!closed && root.sheet) {
                root.sheet.close();
                tryVerify(() => test.closed, 2000);
            }
        }

        function test_withoutDetailsOnlyHeadingAndActions() {
            open(root.describe([], {}));
            compare(root.sheet.title, "Family");
            compare(root.sheet.subtitle, "Subscription · 3 servers");
            verify(!findChild(root.sheet, "detailsBlock").visible);
            verify(!findChild(root.sheet, "subscriptionError").visible);
            verify(findChild(root.sheet, "refreshAction").visible);
            verify(!findChild(root.sheet, "siteAction").visible);
            verify(findChild(root.sheet, "deleteAction").visible);
        }

        function test_fullBarWithItsValueAndErrorLine() {
            open(root.describe([
                { label: "Valid until", value: "Mar 7, 2026", warning: true, share: undefined, percent: "" },
                { label: "Traffic", value: "30 of 20 GB", warning: false, share: 1.0, percent: "100%" },
            ], { errorLine: "Update failed: HTTP 404", siteUrl: "https://site.test" }));
            verify(findChild(root.sheet, "detailsBlock").visible);
            const bar = findChild(root.sheet, "trafficBar");
            verify(bar.visible);
            compare(bar.value, 1.0);
            compare(bar.Accessible.name, "Traffic used");
            compare(bar.Accessible.description, "100%");
            const error = findChild(root.sheet, "subscriptionError");
            verify(error.visible);
            compare(error.text, "Update failed: HTTP 404");
            compare(error.color, AppTheme.colors.negativeText);

            mouseClick(findChild(root.sheet, "siteAction"));
            compare(scripted.opened, ["https://site.test"]);
        }

        function test_refreshSpinnerFollowsTheState() {
            open(root.describe([], {}));
            const refresh = findChild(root.sheet, "refreshAction");
            mouseClick(refresh);
            compare(scripted.refreshed, ["s1"]);
            scripted.shown = root.describe([], { refreshing: true });
            verify(refresh.loading);
            mouseClick(refresh);
            compare(scripted.refreshed, ["s1"]);
            verify(root.sheet.popup.opened);
        }

        function test_aVanishedSubscriptionEmptiesTheSheet() {
            open(root.describe([], {}));
            scripted.shown = null;
            compare(root.sheet.title, "");
            verify(!findChild(root.sheet, "refreshAction").parent.visible);
        }

        function test_deleteDialogCancelKeepsEverything() {
            open(root.describe([], {}));
            mouseClick(findChild(root.sheet, "deleteAction"));
            const dialog = findChild(root.sheet, "deleteSubscriptionDialog");
            tryVerify(() => dialog.opened, 1000);
            compare(dialog.title, "Delete subscription?");
            compare(dialog.text, "“Family” and all its servers (3) will be removed from this device.");
            dialog.reject();
            tryVerify(() => !dialog.visible, 1000);
            verify(root.sheet.popup.opened);
            compare(scripted.removed, []);
        }

        function test_deleteDialogConfirmClosesThenRemoves() {
            open(root.describe([], {}));
            mouseClick(findChild(root.sheet, "deleteAction"));
            const dialog = findChild(root.sheet, "deleteSubscriptionDialog");
            tryVerify(() => dialog.opened, 1000);
            dialog.accept();
            compare(scripted.removed, ["s1"]);
            tryVerify(() => test.closed, 2000);
        }
    }
}
