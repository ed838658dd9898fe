import QtQuick
import QtTest
import Norv
import NorvTest

Item {
    id: root
    width: 480
    height: 720

    FakeCorelink { id: core }
    NoticeHost {}

    Component {
        id: screenComponent
        LogsScreen { anchors.fill: parent }
    }

    TestCase {
        name: "LogsScreen"
        when: windowShown

        function lines(first, last, mark) {
            const out = [];
            for (let i = first; i <= last; ++i)
                out.push("01:00:00 " + mark + " line " + i);
            return out.join("\n");
        }

        function openScreen() {
            return createTemporaryObject(screenComponent, root);
        }

        function init() {
            core.present = true;
            core.coreLog = "";
            Testing.clearLog();
            L10n.setLanguage("en");
        }

        function test_coreLogKeepsTheLast200AfterTheApplicationEntries() {
            Testing.log("info", "ℹ Подключено");
            Testing.log("error", "✗ Ошибка");
            core.coreLog = lines(1, 450, "[Info]");
            const screen = openScreen();
            tryCompare(screen.logs, "count", 202);
            const list = findChild(screen, "logsList");
            verify(list.visible);
            list.positionViewAtBeginning();
            compare(list.itemAtIndex(0).message, "ℹ Подключено");
            compare(list.itemAtIndex(1).levelWord, "ERROR");
            compare(list.itemAtIndex(2).message, "ядро: 01:00:00 [Info] line 251");
            list.positionViewAtEnd();
            tryVerify(() => list.itemAtIndex(201) !== null);
            compare(list.itemAtIndex(201).message, "ядро: 01:00:00 [Info] line 450");
        }

        function test_levelWords_data() {
            return [
                { tag: "core warning", line: "[Warning] slow", word: "WARN" },
                { tag: "core error", line: "[Error] dial", word: "ERROR" },
                { tag: "core info", line: "[Info] ok", word: "INFO" },
            ];
        }
        function test_levelWords(data) {
            core.coreLog = data.line;
            const screen = openScreen();
            tryCompare(screen.logs, "count", 1);
            const list = findChild(screen, "logsList");
            tryVerify(() => list.itemAtIndex(0) !== null);
            compare(list.itemAtIndex(0).levelWord, data.word);
            verify(list.itemAtIndex(0).text.indexOf(data.word + " ") >= 0);
        }

        function test_clearThenRefreshShowsOnlyCoreLines() {
            Testing.log("info", "ℹ app");
            core.coreLog = "a\nb";
            const screen = openScreen();
            tryCompare(screen.logs, "count", 3);
            mouseClick(findChild(screen, "logsClear"));
            compare(screen.logs.count, 0);
            compare(Testing.logSize(), 0);
            verify(findChild(screen, "logsEmpty").visible);
            compare(findChild(screen, "logsEmpty").text, "No logs");
            verify(!findChild(screen, "logsClear").enabled);
            verify(!findChild(screen, "logsCopyAll").enabled);
            mouseClick(findChild(screen, "logsRefresh"));
            tryCompare(screen.logs, "count", 2);
            compare(screen.logs.allText().indexOf("ℹ app"), -1);
        }

        function test_copyAllGivesOneBracketedLinePerEntryAndANotice() {
            Testing.log("info", "ℹ one");
            Testing.log("info", "ℹ two");
            core.coreLog = "three";
            const screen = openScreen();
            tryCompare(screen.logs, "count", 3);
            mouseClick(findChild(screen, "logsCopyAll"));
            const copied = Testing.clipboardText().split("\n");
            compare(copied.length, 3);
            for (const line of copied)
                verify(/^\[\d\d:\d\d:\d\d\] /.test(line), line);
            tryCompare(NoticeCenter, "current", "Logs copied to clipboard");
            NoticeCenter.dismiss();
        }

        function test_withoutABridgeShowsTheApplicationLog() {
            core.present = false;
            Testing.log("info", "ℹ alone");
            const screen = openScreen();
            compare(screen.logs.count, 1);
            wait(50);
            compare(screen.logs.count, 1);
        }
    }
}
