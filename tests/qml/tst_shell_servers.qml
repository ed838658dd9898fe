import QtQuick
import QtTest
import Norv
import NorvTest

// The desktop's connection page over a real application state.
Item {
    id: root
    width: 1000
    height: 900

    VpnPage {
        id: page
        width: 900
        height: 900
        appState: NorvTest.appState
    }

    NoticeHost {}

    ScriptedKeyImport { id: keys }

    TestCase {
        id: test
        name: "ShellServers"
        when: windowShown

        property var outcome: null
        property KeyImport panelImport: null

        function init() {
            if (!panelImport)
                panelImport = panel().keyImport;
            NorvTest.reset();
            keys.hold();
            keys.probes = 0;
            page.width = 900;
        }

        function cleanup() {
            NorvTest.holdProbes = false;
            panel().keyImport = panelImport;
        }

        function panel() { return findChild(page, "serversPanel"); }

        function run(task) {
            outcome = null;
            task.then(result => { test.outcome = result; });
            tryVerify(() => test.outcome !== null, 2000);
            return outcome;
        }

        function link(host, name) {
            return "vless://11111111-2222-3333-4444-555555555555@" + host + ":443?security=tls#"
                + encodeURIComponent(name);
        }

        // `counts[i]` servers "🇩🇪 Server i.k" in subscription "Sub i", then
        // `standalone` keys "Own k"; answers the subscriptions' ids.
        function fill(counts, standalone) {
            const ids = counts.map((n, i) => {
                const links = [];
                for (let k = 0; k < n; ++k)
                    links.push(link("h" + i + "-" + k + ".example", "🇩🇪 Server " + i + "." + k));
                return NorvTest.addSubscription("Sub " + i, links);
            });
            for (let k = 0; k < standalone; ++k)
                NorvTest.addKey(link("own" + k + ".example", "Own " + k));
            return ids;
        }

        // A row once it is laid out.
        function shownRow(name) {
            tryVerify(() => {
                const row = findChild(panel(), name);
                return row !== null && row.width > 0;
            });
            return findChild(panel(), name);
        }

        // The marked rows of a subscription: "auto", or the servers' positions.
        function rowsSelected(subscriptionId) {
            const marked = [];
            const auto = findChild(panel(), "autoRow_" + subscriptionId);
            if (auto && auto.visible && auto.selected)
                marked.push("auto");
            NorvTest.profileIdsOf(subscriptionId).forEach((id, i) => {
                const row = findChild(panel(), "row_" + id);
                if (row && row.visible && row.selected)
                    marked.push(i);
            });
            return marked;
        }

        function test_groupTitlesAndActions() {
            let subs = fill([3], 1);
            const only = findChild(panel(), "group_" + subs[0]);
            verify(only);
            // A lone subscription: no title, but its actions button stays.
            compare(findChild(only, "groupTitle").text, "");
            verify(findChild(only, "groupHeader").visible);
            verify(findChild(only, "subscriptionActions").visible);
            const own = findChild(panel(), "standaloneGroup");
            verify(own.visible);
            compare(findChild(own, "groupTitle").text, L10n.s.individualKeys);
            verify(!findChild(own, "subscriptionActions").visible);
            compare(findChild(panel(), "autoRow_"), null);

            NorvTest.reset();
            subs = fill([3, 2], 0);
            tryVerify(() => findChild(panel(), "group_" + subs[1]) !== null);
            compare(findChild(findChild(panel(), "group_" + subs[0]), "groupTitle").text, "Sub 0");
            compare(findChild(panel(), "standaloneGroup"), null);
            verify(!findChild(panel(), "emptyCard").visible);
        }

        function test_autoRowAndSelection_data() {
            return [
                {tag: "one server: no auto row", count: 1, pick: 0, auto: false, autoRow: false, marked: [0]},
                {tag: "auto on: only the auto row", count: 3, pick: 1, auto: true, autoRow: true, marked: ["auto"]},
                {tag: "auto off: the server", count: 3, pick: 1, auto: false, autoRow: true, marked: [1]},
            ];
        }

        function test_autoRowAndSelection(data) {
            const sub = fill([data.count], 0)[0];
            const ids = NorvTest.profileIdsOf(sub);
            if (data.auto)
                verify(run(NorvTest.appState.selectAutoAsync(sub)).ok);
            else
                verify(run(NorvTest.appState.switchToProfileAsync(ids[data.pick])).ok);
            tryVerify(() => findChild(panel(), "row_" + ids[data.count - 1]) !== null);
            const auto = findChild(panel(), "autoRow_" + sub);
            compare(auto !== null && auto.visible, data.autoRow);
            compare(rowsSelected(sub), data.marked);
        }

        function test_rowsActOnTheState() {
            const sub = fill([2], 0)[0];
            const ids = NorvTest.profileIdsOf(sub);
            const row = shownRow("row_" + ids[1]);
            compare(row.label, "Server 0.1");
            compare(row.chipCode, "DE");
            mouseClick(row);
            tryCompare(NorvTest.appState, "selectedId", ids[1]);
            verify(!NorvTest.appState.autoSelect);
            mouseClick(shownRow("autoRow_" + sub));
            tryVerify(() => NorvTest.appState.autoSelect);
            compare(NorvTest.appState.activeSubscriptionId, sub);
        }

        function test_rowsFollowLatencies() {
            const sub = fill([2], 0)[0];
            const ids = NorvTest.profileIdsOf(sub);
            tryVerify(() => findChild(panel(), "row_" + ids[0]) !== null);
            const row = findChild(panel(), "row_" + ids[0]);
            compare(row.latency, null);
            NorvTest.setLatency(ids[0], 120);
            tryCompare(row, "latency", 120);
        }

        function test_sideBySideFrom820_data() {
            return [
                {tag: "819 stacked", width: 819, columns: 1},
                {tag: "820 side by side", width: 820, columns: 2},
            ];
        }

        function test_sideBySideFrom820(data) {
            fill([2], 0);
            page.width = data.width;
            const grid = findChild(page, "vpnGrid");
            compare(grid.columns, data.columns);
            tryVerify(() => panel().width > 0);
            verify(panel().width <= 440);
        }

        function test_heroDetail() {
            compare(page.detail, "");
            const sub = fill([2], 0)[0];
            verify(run(NorvTest.appState.selectAutoAsync(sub)).ok);
            compare(page.detail, L10n.s.shellViaAuto);
            verify(run(NorvTest.appState.switchToProfileAsync(NorvTest.profileIdsOf(sub)[0])).ok);
            compare(page.detail, "Server 0.0");
            NorvTest.addKey(link("own0.example", "Own 0"));
            compare(page.detail, "Own 0");
        }

        function test_addProcedure_data() {
            return [
                {tag: "added", result: {ok: true, message: "Added"}, notice: "Added", added: true, probes: 1},
                {tag: "refused", result: {ok: false, message: "Bad key"}, notice: "Bad key", added: false,
                 probes: 0},
                {tag: "the import fails", result: {error: "boom"}, notice: L10n.s.importFailed("boom"),
                 added: false, probes: 0},
            ];
        }

        function test_addProcedure(data) {
            panel().keyImport = keys;
            keys.answer(data.result);
            const field = findChild(panel(), "manualKeyInput");
            field.text = "vless://x";
            mouseClick(findChild(panel(), "manualKeyAdd"));
            tryCompare(NoticeCenter, "current", data.notice);
            compare(keys.imported[keys.imported.length - 1], "vless://x");
            compare(field.text, data.added ? "" : "vless://x");
            compare(keys.probes, data.probes);
            verify(!keys.busy);
            NoticeCenter.dismiss();
        }

        function test_addedKeyJoinsTheList() {
            const field = findChild(panel(), "manualKeyInput");
            field.text = link("new.example", "Fresh");
            mouseClick(findChild(panel(), "manualKeyAdd"));
            tryCompare(field, "text", "");
            const ids = NorvTest.profileIdsOf("");
            compare(ids.length, 1);
            compare(shownRow("row_" + ids[0]).label, "Fresh");
            NoticeCenter.dismiss();
        }

        function test_checkPing() {
            fill([2], 0);
            NorvTest.holdProbes = true;
            const button = findChild(panel(), "checkPing");
            mouseClick(button);
            compare(NorvTest.probes, 2);
            verify(NorvTest.appState.probing);
            verify(button.loading);
            mouseClick(button);
            compare(NorvTest.probes, 2);
            NorvTest.holdProbes = false;
            tryVerify(() => !NorvTest.appState.probing);
            verify(!button.loading);
        }

        function test_summary() {
            const subs = fill([1, 1], 0);
            verify(run(NorvTest.appState.switchToProfileAsync(NorvTest.profileIdsOf(subs[0])[0])).ok);
            compare(findChild(panel(), "summary").text, "Sub 0");
            verify(run(NorvTest.appState.switchToProfileAsync(NorvTest.profileIdsOf(subs[1])[0])).ok);
            compare(findChild(panel(), "summary").text, "Sub 1");
        }

        // A language switch redraws what the model wrote: the summary's date,
        // the Auto row; the title takes the family that has its letters.
        function test_followsALanguageSwitch() {
            L10n.setLanguage("en");
            const sub = NorvTest.addSubscription("Family", [link("a.example", "A"), link("b.example", "B")],
                                                 {select: true, expiresAt: new Date(2027, 0, 16, 12)});
            const summary = findChild(panel(), "summary");
            const title = findChild(panel(), "panelTitle");
            const auto = shownRow("autoRow_" + sub);
            compare(summary.text, "Family · until Jan 16, 2027");
            compare(auto.label, "Auto");
            L10n.setLanguage("ru");
            compare(summary.text, "Family · до 16.01.2027");
            compare(auto.label, "Авто");
            compare(title.font.family, AppTheme.displayFamilyFor("Серверы"));
            L10n.setLanguage("en");
            compare(summary.text, "Family · until Jan 16, 2027");
            compare(title.font.family, AppTheme.displayFamily);
        }

        function test_emptyCard() {
            verify(findChild(panel(), "emptyCard").visible);
            fill([1], 0);
            verify(!findChild(panel(), "emptyCard").visible);
        }
    }
}
