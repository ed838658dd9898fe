import QtQuick
import QtQuick.Layouts
import QtTest
import Norv

Item {
    id: root
    width: 420
    height: 700

    property Item sheet: null

    NoticeHost { id: notices }

    Component {
        id: content
        AppSheet {
            id: self
            title: "Title"
            subtitle: "Subtitle"
            Component.onCompleted: root.sheet = self
            AppText { text: "Body" }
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
    }
}
