import QtQuick
import QtTest
import Norv

// The add-server sheet against a scripted application state: imports answer
// when the test says so.
Item {
    id: root
    width: 420
    height: 760

    property Item sheet: null
    property var imported: []
    property var pendingImport: null
    property var answer: null
    property int probes: 0
    property var boughtFrom: undefined
    property string clipboard: ""

    NoticeHost {}

    Component {
        id: sheetComponent
        AddServerSheet {
            id: self
            Component.onCompleted: root.sheet = self
            importKey: text => {
                root.imported.push(text);
                return { then: done => { if (root.answer) done(root.answer); else root.pendingImport = done; } };
            }
            probeAll: () => root.probes++
            readClipboard: () => root.clipboard
            buyKey: context => root.boughtFrom = context
        }
    }

    TestCase {
        id: test
        name: "AddServerSheet"
        when: windowShown

        property bool closed: false

        function init() {
            L10n.setLanguage("en");
            root.imported = [];
            root.pendingImport = null;
            root.answer = null;
            root.probes = 0;
            root.boughtFrom = undefined;
            root.clipboard = "";
            while (NoticeCenter.current.length > 0)
                NoticeCenter.dismiss();
            closed = false;
            root.sheet = null;
            AppSheets.show(root, sheetComponent, { context: root }).then(() => { test.closed = true; });
            tryVerify(() => root.sheet !== null && root.sheet.popup && root.sheet.popup.opened, 2000);
        }

        function cleanup() {
            if (!closed) {
                root.sheet.close();
                tryVerify(() => test.closed, 2000);
            }
        }

        function message() { return findChild(root.sheet, "addServerMessage"); }
        function input() { return findChild(root.sheet, "manualKeyInput"); }

        function typeKey(text) {
            const field = input();
            field.forceActiveFocus();
            field.text = text;
        }

        function test_startsClean() {
            verify(!root.sheet.busy);
            compare(root.sheet.error, null);
            compare(input().text, "");
            compare(message().text, "vless://, hysteria2://, trojan:// keys and subscription links are supported");
        }

        function test_emptyClipboardAsksToTypeAndFocusesTheField() {
            root.clipboard = "  \n ";
            mouseClick(findChild(root.sheet, "pasteTile"));
            compare(message().text, "Clipboard is empty – paste or type a key in the field");
            compare(message().color, AppTheme.colors.negativeText);
            verify(input().activeFocus);
            compare(root.imported.length, 0);
        }

        function test_pasteImportsTheTrimmedClipboard() {
            root.clipboard = "\n  vless://id@host:443#Home \n";
            root.answer = { success: true, message: "Server added: Home" };
            mouseClick(findChild(root.sheet, "pasteTile"));
            compare(root.imported, ["vless://id@host:443#Home"]);
            tryVerify(() => test.closed, 2000);
        }

        function test_aRejectedImportKeepsTheTextAndShowsWhy() {
            typeKey("  hello world ");
            root.answer = { success: false, message: "Unsupported key format" };
            keyClick(Qt.Key_Return);
            compare(root.imported, ["hello world"]);
            tryCompare(message(), "text", "Unsupported key format");
            compare(input().text, "  hello world ");
            verify(!root.sheet.busy);
            verify(root.sheet.popup.opened);
            compare(root.probes, 0);

            // The next successful attempt clears the error line and closes.
            root.answer = { success: true, message: "Server added: Home" };
            mouseClick(findChild(root.sheet, "manualKeyAdd"));
            tryVerify(() => test.closed, 2000);
        }

        function test_aFailingImportShowsTheFailureText() {
            typeKey("vless://x");
            root.answer = { error: "Exception: store is read-only" };
            mouseClick(findChild(root.sheet, "manualKeyAdd"));
            tryCompare(message(), "text", "Error: Exception: store is read-only");
            L10n.setLanguage("ru");
            root.answer = { error: "boom" };
            mouseClick(findChild(root.sheet, "manualKeyAdd"));
            tryCompare(message(), "text", "Ошибка: boom");
        }

        function test_successClosesProbesAndAnnouncesAfterClosing() {
            typeKey("vless://id@host:443#Home");
            mouseClick(findChild(root.sheet, "manualKeyAdd"));
            verify(root.sheet.busy);
            verify(!input().enabled);
            verify(!findChild(root.sheet, "pasteTile").enabled);
            // A second attempt while the first runs does nothing.
            keyClick(Qt.Key_Return);
            root.clipboard = "vless://other";
            mouseClick(findChild(root.sheet, "pasteTile"));
            compare(root.imported.length, 1);

            root.pendingImport({ success: true, message: "Server added: Home" });
            tryVerify(() => test.closed, 2000);
            compare(root.probes, 1);
            tryCompare(NoticeCenter, "current", "Server added: Home");
        }

        function test_anEmptyFieldDoesNothing() {
            typeKey("   ");
            mouseClick(findChild(root.sheet, "manualKeyAdd"));
            compare(root.imported.length, 0);
            verify(!root.sheet.busy);
        }

        function test_buyClosesFirstAndOpensFromTheOpener() {
            mouseClick(findChild(root.sheet, "buyKeyButton"));
            compare(root.boughtFrom, root);
            tryVerify(() => test.closed, 2000);
        }
    }
}
