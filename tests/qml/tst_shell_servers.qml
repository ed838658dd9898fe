import QtQuick
import QtTest
import Norv
import NorvTest

Item {
    id: root
    width: 1000
    height: 900

    ShellStateFake {
        id: state
    }

    VpnPage {
        id: page
        width: 900
        height: 900
        appState: state
    }

    NoticeHost {}

    ScriptedKeyImport { id: keys }

    TestCase {
        name: "ShellServers"
        when: windowShown

        function init() {
            state.selectedId = "";
            state.autoSelect = false;
            keys.hold();
            keys.probes = 0;
            state.probeCalls = 0;
            page.width = 900;
        }

        function panel() { return findChild(page, "serversPanel"); }

        function rowsSelected(group) {
            const ids = ["autoRow"].concat(group.profileIds.map(id => "row_" + id));
            return ids.filter(name => {
                const row = findChild(group, name);
                return row && row.visible && row.selected;
            });
        }

        function test_groupTitlesAndActions() {
            state.fill([3], 1);
            const only = findChild(panel(), "group_s0");
            verify(only);
            // A lone subscription: no title, but its actions button stays.
            compare(findChild(only, "groupTitle").text, "");
            verify(findChild(only, "groupHeader").visible);
            verify(findChild(only, "subscriptionActions").visible);
            const own = findChild(panel(), "standaloneGroup");
            verify(own.visible);
            compare(findChild(own, "groupTitle").text, L10n.s.individualKeys);
            verify(!findChild(own, "subscriptionActions").visible);
            verify(!findChild(own, "autoRow").visible);

            state.fill([3, 2], 0);
            tryVerify(() => findChild(panel(), "group_s1") !== null);
            compare(findChild(findChild(panel(), "group_s0"), "groupTitle").text, "Sub 0");
            verify(!findChild(panel(), "standaloneGroup").visible);
            verify(!findChild(panel(), "emptyCard").visible);
        }

        function test_autoRowAndSelection_data() {
            return [
                {tag: "one server: no auto row", counts: [1], selected: "s0p0", auto: false,
                 autoRow: false, marked: ["row_s0p0"]},
                {tag: "auto on: only the auto row", counts: [3], selected: "s0p1", auto: true,
                 autoRow: true, marked: ["autoRow"]},
                {tag: "auto off: the server", counts: [3], selected: "s0p1", auto: false,
                 autoRow: true, marked: ["row_s0p1"]},
                {tag: "nothing selected", counts: [2], selected: "", auto: true, autoRow: true, marked: []},
            ];
        }

        function test_autoRowAndSelection(data) {
            state.fill(data.counts, 0);
            state.selectedId = data.selected;
            state.autoSelect = data.auto;
            const group = findChild(panel(), "group_s0");
            tryVerify(() => group.profileIds.length === data.counts[0]);
            compare(findChild(group, "autoRow").visible, data.autoRow);
            compare(rowsSelected(group), data.marked);
        }

        function test_rowsActOnTheState() {
            state.fill([2], 0);
            const group = findChild(panel(), "group_s0");
            tryVerify(() => findChild(group, "row_s0p1") !== null);
            const row = findChild(group, "row_s0p1");
            compare(row.label, "Server 0.1");
            compare(row.chipCode, "DE");
            mouseClick(row);
            compare(state.switched, ["s0p1"]);
            mouseClick(findChild(group, "autoRow"));
            compare(state.autoSelected, ["s0"]);
        }

        function test_sideBySideFrom820_data() {
            return [
                {tag: "819 stacked", width: 819, columns: 1},
                {tag: "820 side by side", width: 820, columns: 2},
            ];
        }

        function test_sideBySideFrom820(data) {
            state.fill([2], 0);
            page.width = data.width;
            const grid = findChild(page, "vpnGrid");
            compare(grid.columns, data.columns);
            tryVerify(() => panel().width > 0);
            verify(panel().width <= 440);
        }

        function test_heroDetail() {
            state.fill([2], 1);
            compare(page.detail, "");
            state.selectedId = "s0p0";
            state.autoSelect = true;
            compare(page.detail, L10n.s.shellViaAuto);
            state.autoSelect = false;
            compare(page.detail, "Server 0.0");
            state.selectedId = "own0";
            state.autoSelect = true;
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
            state.fill([], 0);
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

        function test_checkPing() {
            state.fill([2], 0);
            const button = findChild(panel(), "checkPing");
            mouseClick(button);
            compare(state.probeCalls, 1);
            state.probing = true;
            verify(button.loading);
            mouseClick(button);
            compare(state.probeCalls, 1);
            state.probing = false;
        }

        function test_summary() {
            state.fill([1, 1], 0);
            compare(findChild(panel(), "summary").text, "Sub 0");
            state.selectedId = "s1p0";
            compare(findChild(panel(), "summary").text, "Sub 1");
        }

        function test_emptyCard() {
            state.fill([], 0);
            verify(findChild(panel(), "emptyCard").visible);
        }
    }
}
