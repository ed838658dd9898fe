import QtQuick
import QtTest
import Norv
import NorvTest

// The add-server sheet over a scripted key import: imports answer when the
// test says so.
Item {
    id: root
    width: 420
    height: 760

    property Item sheet: null
    // Outlives each sheet, so that what happens after closing is seen.
    property ScriptedKeyImport keys: ScriptedKeyImport {}

    NoticeHost {}

    ScriptedAccount { id: account }

    // Where the sheet is opened from: its scopes lead to the account.
    AccountScope {
        controller: account.controller

        Item { id: opener }
    }

    Component {
        id: sheetComponent
        AddServerSheet {
            id: self
            Component.onCompleted: root.sheet = self
            keyImport: root.keys
        }
    }

    TestCase {
        id: test
        name: "AddServerSheet"
        when: windowShown

        property bool closed: false

        function init() {
            L10n.setLanguage("en");
            Testing.setClipboardText("");
            root.keys.hold();
            root.keys.pose(false, "");
            root.keys.imported = [];
            root.keys.probes = 0;
            while (NoticeCenter.current.length > 0)
                NoticeCenter.dismiss();
            closed = false;
            root.sheet = null;
            AppSheets.show(root, sheetComponent, { context: opener }).then(() => { test.closed = true; });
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
            compare(root.keys.error, "");
            compare(input().text, "");
            compare(message().text, "vless://, hysteria2://, trojan:// keys and subscription links are supported");
        }

        function test_emptyClipboardAsksToTypeAndFocusesTheField() {
            Testing.setClipboardText("  \n ");
            mouseClick(findChild(root.sheet, "pasteTile"));
            compare(message().text, "Clipboard is empty – paste or type a key in the field");
            compare(message().color, AppTheme.colors.negativeText);
            verify(input().activeFocus);
            compare(root.keys.imported.length, 0);
        }

        function test_pasteImportsTheTrimmedClipboard() {
            Testing.setClipboardText("\n  vless://id@host:443#Home \n");
            root.keys.answer({ ok: true, message: "Server added: Home" });
            mouseClick(findChild(root.sheet, "pasteTile"));
            compare(root.keys.imported, ["vless://id@host:443#Home"]);
            tryVerify(() => test.closed, 2000);
        }

        function test_aRejectedImportKeepsTheTextAndShowsWhy() {
            typeKey("  hello world ");
            root.keys.answer({ ok: false, message: "Unsupported key format" });
            keyClick(Qt.Key_Return);
            compare(root.keys.imported, ["hello world"]);
            tryCompare(message(), "text", "Unsupported key format");
            compare(input().text, "  hello world ");
            verify(!root.sheet.busy);
            verify(root.sheet.popup.opened);
            compare(root.keys.probes, 0);

            // The next successful attempt clears the error line and closes.
            root.keys.answer({ ok: true, message: "Server added: Home" });
            mouseClick(findChild(root.sheet, "manualKeyAdd"));
            tryVerify(() => test.closed, 2000);
        }

        function test_aFailingImportShowsTheFailureText() {
            typeKey("vless://x");
            root.keys.answer({ error: "Exception: store is read-only" });
            mouseClick(findChild(root.sheet, "manualKeyAdd"));
            tryCompare(message(), "text", "Error: Exception: store is read-only");
            L10n.setLanguage("ru");
            root.keys.answer({ error: "boom" });
            mouseClick(findChild(root.sheet, "manualKeyAdd"));
            tryCompare(message(), "text", "Ошибка: boom");
        }

        function test_successClosesProbesAndAnnouncesAfterClosing() {
            typeKey("vless://id@host:443#Home");
            mouseClick(findChild(root.sheet, "manualKeyAdd"));
            verify(root.sheet.busy);
            verify(!input().enabled);
            // Busy, the field fades like the disabled tile.
            compare(input().opacity, findChild(root.sheet, "pasteTile").opacity);
            verify(input().opacity < 1);
            verify(!findChild(root.sheet, "pasteTile").enabled);
            // A second attempt while the first runs does nothing.
            keyClick(Qt.Key_Return);
            Testing.setClipboardText("vless://other");
            mouseClick(findChild(root.sheet, "pasteTile"));
            compare(root.keys.imported.length, 1);

            root.keys.answer({ ok: true, message: "Server added: Home" });
            tryVerify(() => test.closed, 2000);
            compare(root.keys.probes, 1);
            tryCompare(NoticeCenter, "current", "Server added: Home");
        }

        function test_anEmptyFieldDoesNothing() {
            typeKey("   ");
            mouseClick(findChild(root.sheet, "manualKeyAdd"));
            compare(root.keys.imported.length, 0);
            verify(!root.sheet.busy);
        }

        function test_buyClosesFirstAndOpensFromTheOpener() {
            mouseClick(findChild(root.sheet, "buyKeyButton"));
            tryCompare(account, "opened", ["https://console.test/keys?create=1"]);
            tryVerify(() => test.closed, 2000);
        }
    }
}
