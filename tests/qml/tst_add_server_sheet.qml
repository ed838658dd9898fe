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

        // Keys in QR codes take the same way as a pasted key, one import each.
        function test_qrCodesFromTheScreenImportEachKey() {
            root.keys.showOnScreen(["vless://id@home:443#Home", "trojan://pw@work:443#Work"]);
            root.keys.answer({ ok: true, message: "Server added" });
            mouseClick(findChild(root.sheet, "screenTile"));
            tryVerify(() => test.closed, 3000);
            compare(root.keys.imported.length, 2);
            verify(root.keys.imported.includes("vless://id@home:443#Home"));
            verify(root.keys.imported.includes("trojan://pw@work:443#Work"));
            compare(root.keys.probes, 1);
        }

        function test_aScreenWithoutACodeSaysSo() {
            root.keys.showOnScreen([]);
            mouseClick(findChild(root.sheet, "screenTile"));
            tryCompare(message(), "text", "No QR code found in the picture", 3000);
            compare(root.keys.imported.length, 0);
            verify(root.sheet.popup.opened);
        }

        function test_aPictureOnTheClipboardIsScanned() {
            Testing.setClipboardQrCodes(["vless://id@clip:443#Clip"]);
            root.keys.answer({ ok: true, message: "Server added: Clip" });
            mouseClick(findChild(root.sheet, "pasteTile"));
            tryCompare(root.keys, "imported", ["vless://id@clip:443#Clip"], 3000);
            tryVerify(() => test.closed, 3000);
        }

        // What a chosen or dropped file brings is checked in the C++ tests.
        function test_fromImageOpensAFileDialogForPictures() {
            const dialog = findChild(root.sheet, "imageDialog");
            mouseClick(findChild(root.sheet, "imageTile"));
            tryVerify(() => dialog.visible, 2000);
            compare(dialog.title, "Choose a picture with a QR code");
            compare(dialog.nameFilters, ["Pictures (*.png *.jpg *.jpeg *.webp *.bmp *.gif)"]);
            dialog.reject();
            tryVerify(() => !dialog.visible, 2000);
            compare(root.keys.imported.length, 0);
            verify(root.sheet.popup.opened);
        }

        function test_qrTilesAreDisabledWhileBusyAndNamedInRussian() {
            typeKey("vless://x");
            mouseClick(findChild(root.sheet, "manualKeyAdd"));
            verify(!findChild(root.sheet, "screenTile").enabled);
            verify(!findChild(root.sheet, "imageTile").enabled);
            L10n.setLanguage("ru");
            compare(findChild(root.sheet, "screenTile").label, "С экрана");
            compare(findChild(root.sheet, "imageTile").label, "Из картинки");
            root.keys.answer({ ok: false, message: "Unsupported key format" });
            tryVerify(() => !root.sheet.busy, 2000);
            verify(findChild(root.sheet, "screenTile").enabled);
        }
    }
}
