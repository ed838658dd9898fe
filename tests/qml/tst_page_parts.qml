import QtQuick
import QtQuick.Layouts
import QtQuick.Templates as T
import QtTest
import Norv

Item {
    id: root
    width: 420
    height: 700

    property int opened: 0

    T.StackView {
        id: stack
        anchors.fill: parent
        initialItem: Item {}
    }

    Component {
        id: detailPage
        TabPage {
            title: "Detail"
            backLabel: "Back"
            AppList {
                objectName: "list"
                Layout.fillWidth: true
                inset: 70
                AppRow { title: "One"; handler: () => root.opened++ }
                AppRow { title: "Hidden"; visible: false }
                AppRow { title: "Two"; subtitle: "With a subtitle" }
                AppRow { title: "Three" }
            }
        }
    }

    Component {
        id: pingRow
        AppRow {
            width: 360
            handler: () => {}
            chevron: false
            leading: CountryChip { code: "JP" }
            trailing: PingText { latency: -1 }
        }
    }

    Component {
        id: valueRow
        AppRow {
            width: 360
            handler: () => {}
            trailing: RowValue {}
        }
    }

    Component {
        id: keyField
        AppTextField {
            placeholderText: L10n.s.manualKeyHint
        }
    }

    TestCase {
        name: "PageParts"
        when: windowShown

        function separators(list) {
            const lines = [];
            for (let i = 0; i < list.children.length; ++i) {
                const child = list.children[i];
                if (child.height === 1 && child.visible)
                    lines.push(child);
            }
            return lines;
        }

        function test_theValueGivesWayBeforeTheTitle_data() {
            return [
                { tag: "en", title: "Routing", value: "Russian sites direct, the rest through the VPN" },
                { tag: "ru", title: "Маршрутизация", value: "Рунет напрямую, остальное через VPN" },
                { tag: "short", title: "Routing", value: "All" },
            ];
        }

        function test_theValueGivesWayBeforeTheTitle(data) {
            const row = createTemporaryObject(valueRow, root, { title: data.title });
            row.trailing.text = data.value;
            waitForRendering(row);
            const title = findChild(row, "rowTitle");
            verify(!title.truncated, "the title is whole");
            verify(row.trailing.width > 0);
            if (data.tag === "short")
                compare(row.trailing.width, row.trailing.implicitWidth);
            else
                verify(row.trailing.width < row.trailing.implicitWidth, "the value is cut");
            verify(title.x + title.width <= row.trailing.parent.x + 1, "no overlap");
        }

        // A latency cannot be cut: a long title gives way to it instead.
        function test_aLatencyIsNeverCut() {
            const row = createTemporaryObject(pingRow, root,
                                              { title: "Tokyo — a long server name that does not fit in one line" });
            waitForRendering(row);
            const title = findChild(row, "rowTitle");
            compare(row.trailing.width, row.trailing.implicitWidth);
            verify(title.truncated, "the title is cut");
            verify(title.x + title.width <= row.trailing.parent.x + 1, "no overlap");
        }

        function test_listHairlinesAndRows() {
            const page = stack.push(detailPage, {}, T.StackView.Immediate);
            const list = findChild(page, "list");
            tryVerify(() => list.height > 0);
            // Between the three shown rows only, starting at the inset.
            const lines = separators(list);
            compare(lines.length, 2);
            compare(lines[0].x, 70);
            compare(lines[0].width, list.width - 70);

            const rows = list.children[0].children;
            compare(rows[0].height, 56);
            compare(rows[2].height, 64);
            mouseClick(rows[0]);
            compare(root.opened, 1);
            // Rows without a handler ignore taps and take no focus.
            mouseClick(rows[3]);
            compare(root.opened, 1);
            verify(!rows[3].activeFocus);
            stack.pop(null, T.StackView.Immediate);
        }

        function test_backLinkGoesBackOneScreen() {
            stack.push(detailPage, {}, T.StackView.Immediate);
            compare(stack.depth, 2);
            const header = stack.currentItem.pageHeader;
            const link = header.children[0];
            verify(link.visible);
            mouseClick(link);
            tryCompare(stack, "depth", 1);
        }

        // The add field beside its button at the narrowest window: the hint
        // is read whole in both languages.
        function test_aLongHintIsShownWhole_data() {
            return [
                { tag: "en 208", language: "en", width: 208 },
                { tag: "ru 208", language: "ru", width: 208 },
                { tag: "ru 300", language: "ru", width: 300 },
            ];
        }

        function test_aLongHintIsShownWhole(data) {
            L10n.setLanguage(data.language);
            const field = createTemporaryObject(keyField, root, { width: data.width });
            const hint = findChild(field, "placeholder");
            verify(hint.visible);
            verify(!hint.truncated, "the hint is cut");
            verify(hint.contentWidth <= hint.width + 0.5, hint.contentWidth + " wide in " + hint.width);
            verify(hint.y + hint.contentHeight <= field.height, "the hint runs below the field");
            verify(field.height >= 44);
            L10n.setLanguage("en");
        }
    }
}
