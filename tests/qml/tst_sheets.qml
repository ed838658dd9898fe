import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import QtTest
import Norv
import NorvTest

Item {
    id: root
    width: 800
    height: 700

    property Item sheet: null
    property int pageClicks: 0

    // The page under the sheets: it must get nothing while one is open.
    MouseArea {
        anchors.fill: parent
        onClicked: root.pageClicks++
    }
    AppButton {
        id: pageButton
        objectName: "pageButton"
        text: "Page"
        handler: () => root.pageClicks++
    }

    NoticeHost { id: notices }

    Component {
        id: narrowWindow
        Item {
            width: 420
            height: 760
            NoticeHost {}
        }
    }

    Component {
        id: confirm
        AppDialog { title: "Sure?"; acceptLabel: "Yes"; rejectLabel: "No" }
    }

    Component {
        id: content
        AppSheet {
            id: self
            title: "Title"
            subtitle: "Subtitle"
            Component.onCompleted: root.sheet = self
            AppText { text: "Body" }
            AppTextField { objectName: "firstField" }
            AppTextField { objectName: "secondField" }
        }
    }

    TestCase {
        id: test
        name: "Sheets"
        when: windowShown

        property bool done: false

        function open(props, dismissible) {
            done = false;
            root.sheet = null;
            AppSheets.show(root, content, props, dismissible).then(() => { test.done = true; });
            tryVerify(() => root.sheet !== null && root.sheet.popup && root.sheet.popup.opened, 2000);
        }

        function cleanup() {
            if (root.sheet && root.sheet.popup && root.sheet.popup.visible) {
                root.sheet.popup.close();
                tryVerify(() => test.done, 2000);
            }
        }

        function test_closeButtonClosesAndTheCallCompletes() {
            open({}, true);
            verify(findChild(root.sheet, "sheetGrabber").visible);
            const close = findChild(root.sheet, "sheetClose");
            verify(close.visible);
            compare(close.width, 30);
            L10n.setLanguage("en");
            compare(close.Accessible.name, "Close");
            verify(!test.done);
            mouseClick(close);
            tryVerify(() => test.done, 2000);
        }

        function test_dismissibleClosesOnEscapeAndOutside() {
            open({}, true);
            keyClick(Qt.Key_Escape);
            tryVerify(() => test.done, 2000);

            // A drag down by the grabber.
            open({}, true);
            const handle = findChild(root.sheet.popup.panel, "sheetDragHandle");
            mousePress(handle, handle.width / 2, 10);
            for (let step = 1; step <= 10; ++step)
                mouseMove(handle, handle.width / 2, 10 + 30 * step, 16);
            mouseRelease(handle, handle.width / 2, 310, Qt.LeftButton, Qt.NoModifier, 16);
            tryVerify(() => test.done, 2000);

            open({}, true);
            mouseClick(root, 10, 10);
            tryVerify(() => test.done, 2000);
        }

        function test_notDismissibleStays() {
            open({ closable: false }, false);
            verify(!findChild(root.sheet, "sheetGrabber").visible);
            verify(!findChild(root.sheet, "sheetClose").visible);
            keyClick(Qt.Key_Escape);
            mouseClick(root, 10, 10);
            wait(300);
            verify(!test.done);
            verify(root.sheet.popup.opened);
            root.sheet.close();
            tryVerify(() => test.done, 2000);
        }

        // Wider than the panel, the scrim still covers and blocks the whole
        // window, and a tap beside the panel is a tap outside.
        function test_modalAtEveryWidth() {
            open({}, false);
            const panel = root.sheet.popup.panel;
            compare(panel.width, 560);
            compare(panel.x + panel.width / 2, root.width / 2);
            const scrim = findChild(root.Overlay.overlay, "sheetScrim");
            verify(scrim.visible);
            compare(scrim.width, root.width);
            compare(scrim.height, root.height);

            pageButton.forceActiveFocus();
            mouseClick(root, 20, root.height - 20);
            mouseClick(pageButton);
            wait(100);
            compare(root.pageClicks, 0);
            verify(root.sheet.popup.opened);
            root.sheet.close();
            tryVerify(() => test.done, 2000);

            open({}, true);
            mouseClick(root, root.width - 20, root.height - 20);
            tryVerify(() => test.done, 2000);
            compare(root.pageClicks, 0);

            // A tap on the panel itself is not outside.
            open({}, true);
            mouseClick(root.sheet, 10, root.sheet.height - 10);
            wait(100);
            verify(!test.done);
        }

        function test_focusStaysInsideAndEscapeCloses() {
            open({}, true);
            findChild(root.sheet, "firstField").forceActiveFocus();
            for (let i = 0; i < 6; ++i) {
                keyClick(Qt.Key_Tab);
                let inside = false;
                for (let it = root.Window.activeFocusItem; it; it = it.parent)
                    inside = inside || it === root.sheet;
                verify(inside, "focus left the sheet after " + (i + 1) + " tabs");
            }
            keyClick(Qt.Key_Escape);
            tryVerify(() => test.done, 2000);
        }

        // A dialog over a sheet blocks input but does not darken the window
        // a second time.
        function test_oneDimmingLevel() {
            open({}, true);
            const dialog = createTemporaryObject(confirm, root);
            dialog.open();
            tryVerify(() => dialog.opened, 2000);
            const overlay = root.Overlay.overlay;
            let dimming = 0;
            for (let i = 0; i < overlay.children.length; ++i) {
                const c = overlay.children[i];
                if ((c.objectName === "sheetScrim" || c.objectName === "dialogScrim") && c.visible && c.color.a > 0)
                    ++dimming;
            }
            compare(dimming, 1);
            keyClick(Qt.Key_Escape);
            tryVerify(() => !dialog.visible, 2000);
            verify(root.sheet.popup.opened);
        }

        function test_panelKeepsItsBottomMargin() {
            open({}, true);
            compare(root.sheet.bottomMargin, 34);
            root.sheet.safeAreaBottom = 30;
            compare(root.sheet.bottomMargin, 50);
        }
    }

    TestCase {
        name: "NoticeHost"
        when: windowShown

        function cleanup() {
            while (NoticeCenter.current.length > 0)
                NoticeCenter.dismiss();
        }

        function test_showsTheCurrentNotice() {
            const bar = findChild(notices, "noticeBar");
            NoticeCenter.show("Key added");
            tryVerify(() => bar.visible && bar.opacity === 1, 1000);
            compare(findChild(notices, "noticeText").text, "Key added");
            verify(bar.y + bar.height <= root.height);
            mouseClick(bar);
            compare(NoticeCenter.current, "");
            tryVerify(() => !bar.visible, 1000);
        }

        // The bar's width once followed the wrapped text's, which followed
        // the bar's: a binding loop on the first notice of a narrow window.
        function test_aWrappedNoticeSizesWithoutALoop() {
            failOnWarning(/Binding loop/);
            const window = createTemporaryObject(narrowWindow, root);
            Testing.showStayingNotice("No proxy core was found at /usr/local/bin/xray. Install Xray-core from its "
                                      + "release archive, or name it as “core” in ~/.config/norv-vpn/norv-tunnel.conf.");
            const bar = findChild(window, "noticeBar");
            tryVerify(() => bar.visible && bar.opacity === 1, 1000);
            compare(bar.width, 420 - 32);
        }

        // A notice that asks the user to act shows all of its text, inside
        // the window, scrolling when long, with Copy and Close in reach.
        function test_aNoticeThatAsksForActionShowsWhole() {
            const bar = findChild(notices, "noticeBar");
            const text = "The Xray core is not installed: put xray in /usr/local/bin. ".repeat(60) + "THE END";
            Testing.showStayingNotice(text);
            tryVerify(() => bar.visible && bar.opacity === 1 && bar.y + bar.height <= root.height, 1000);
            verify(bar.y >= 0);
            const label = findChild(notices, "noticeText");
            compare(label.text, text);
            verify(!label.truncated);
            const scroll = findChild(notices, "noticeScroll");
            verify(scroll.interactive);
            scroll.contentY = scroll.contentHeight - scroll.height;
            const end = label.mapToItem(root, 0, label.height).y;
            verify(end <= bar.y + bar.height, "the text ends at " + end);
            for (const name of ["noticeCopy", "noticeClose"]) {
                const button = findChild(notices, name);
                verify(button.visible);
                const bottom = button.mapToItem(root, 0, button.height).y;
                verify(bottom <= bar.y + bar.height && bottom <= root.height, name);
            }
            verify(NoticeCenter.currentStays);
            mouseClick(findChild(notices, "noticeCopy"));
            compare(Testing.clipboardText(), text);
            mouseClick(findChild(notices, "noticeClose"));
            compare(NoticeCenter.current, "");
        }
    }
}
