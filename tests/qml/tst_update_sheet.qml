import QtQuick
import QtTest
import Norv
import NorvTest

Item {
    id: root
    width: 480
    height: 760

    ScriptedUpdateController { id: controller }

    TestCase {
        id: test
        name: "UpdateSheet"
        when: windowShown

        property bool closed: false
        property Item sheet: null

        function open(state) {
            controller.set(Object.assign({
                channel: "site", phase: "idle", progress: null, busy: false, error: null,
                settingsOpened: true, playAvailable: false, storeName: null,
                info: { latest: "1.6.0", notes: "Faster connects", mandatory: false, updateAvailable: true }
            }, state));
            closed = false;
            UpdateSheets.show(root, controller).then(() => { test.closed = true; });
            tryVerify(() => findSheet() !== null && findSheet().popup && findSheet().popup.opened, 2000);
            sheet = findSheet();
            return sheet;
        }

        function findSheet() {
            const overlay = root.Window.window ? root.Window.window.contentItem : null;
            return overlay ? findChild(overlay, "updateSheet") : null;
        }

        function child(name) {
            return findChild(sheet, name);
        }

        function cleanup() {
            if (sheet && sheet.popup && sheet.popup.visible) {
                sheet.popup.close();
                tryVerify(() => test.closed, 2000);
            }
            sheet = null;
        }

        function init() {
            L10n.setLanguage("en");
        }

        function test_mandatoryRefusesEveryWayOfClosing() {
            open({ info: { latest: "1.6.0", notes: "", mandatory: true, updateAvailable: true } });
            compare(sheet.title, "Update required");
            verify(child("updateUnsupported").visible);
            verify(!child("updateLater").visible);
            verify(!findChild(sheet, "sheetClose").visible);
            verify(!findChild(sheet, "sheetGrabber").visible);
            keyClick(Qt.Key_Escape);
            keyClick(Qt.Key_Back);
            mouseClick(root, 10, 10);
            mouseDrag(sheet, sheet.width / 2, 4, 0, 300);
            wait(300);
            verify(!test.closed);
            verify(sheet.popup.opened);
        }

        function test_laterStoresTheDismissalAndCloses() {
            open({});
            compare(sheet.title, "Version 1.6.0 is available");
            compare(sheet.subtitle, "You have " + controller.version);
            verify(child("updateNotes").visible);
            mouseClick(child("updateLater"));
            tryVerify(() => test.closed, 2000);
            verify(!controller.shouldPrompt());
        }

        function test_notMandatoryClosesOnEscapeWithoutADismissal() {
            open({ info: { latest: "1.7.0", notes: "", mandatory: false, updateAvailable: true } });
            keyClick(Qt.Key_Escape);
            tryVerify(() => test.closed, 2000);
            verify(controller.shouldPrompt());
        }

        function test_downloadingLabel_data() {
            return [
                { tag: "en", language: "en", progress: 0.456, label: "Downloading… 46%" },
                { tag: "ru", language: "ru", progress: 0.456, label: "Скачиваем… 46%" },
                { tag: "no progress", language: "en", progress: null, label: "Starting download…" },
            ];
        }
        function test_downloadingLabel(data) {
            L10n.setLanguage(data.language);
            open({ phase: "downloading", busy: true, progress: data.progress });
            const primary = child("updatePrimary");
            compare(primary.text, data.label);
            verify(primary.loading);
            const bar = child("updateProgress");
            verify(bar.visible);
            compare(bar.indeterminate, data.progress === null);
            const before = controller.updates;
            mouseClick(primary);
            compare(controller.updates, before);
        }

        function test_primaryLabel_data() {
            return [
                { tag: "play", state: { channel: "play" }, label: "Update" },
                { tag: "store", state: { channel: "store" }, label: "Open app store" },
                { tag: "named store", state: { channel: "store", storeName: "Shop" }, label: "Open Shop" },
                { tag: "desktop link", state: { channel: "desktopLink" }, label: "Download" },
                { tag: "site installing", state: { phase: "installing" }, label: "Install" },
                { tag: "installing busy", state: { phase: "installing", busy: true }, label: "Installing…" },
                { tag: "windows", state: { channel: "windows" }, label: "Update" },
                { tag: "failed", state: { phase: "failed", error: "download: HTTP 500" }, label: "Update" },
            ];
        }
        function test_primaryLabel(data) {
            open(data.state);
            compare(child("updatePrimary").text, data.label);
        }

        function test_bodyFollowsChannelAndPhase() {
            open({ channel: "play", playAvailable: true });
            compare(sheet.title, "Update available");
            verify(!child("updateNotes").visible);
            cleanup();

            open({ phase: "failed", error: "download: HTTP 500" });
            verify(child("updateError").visible);
            compare(child("updateError").text, "Failed: download: HTTP 500");
            const before = controller.updates;
            mouseClick(child("updatePrimary"));
            compare(controller.updates, before + 1);
            controller.set({ phase: "installing", error: null });
            verify(!child("updateError").visible);
            verify(child("updateConfirmInstall").visible);
            controller.set({ phase: "needsPermission", settingsOpened: false });
            compare(child("updatePermission").text.indexOf("Allow installation manually"), 0);
            cleanup();

            open({ channel: "windows" });
            verify(child("updateWindowsNote").visible);
            controller.set({ busy: true, phase: "downloading" });
            verify(!child("updateWindowsNote").visible);
        }
    }
}
