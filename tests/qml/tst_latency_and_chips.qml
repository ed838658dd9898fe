import QtQuick
import QtTest
import Norv

Item {
    id: root
    width: 400
    height: 300

    PingText { id: ping }
    CountryChip { id: chip; y: 60 }

    TestCase {
        name: "PingText"
        when: windowShown

        function initTestCase() {
            L10n.setLanguage("en");
        }

        function label() {
            return findChild(ping, "pingLabel");
        }

        function test_thresholds_data() {
            return [
                { tag: "0", ms: 0, text: "0 ms", role: "positiveText" },
                { tag: "149", ms: 149, text: "149 ms", role: "positiveText" },
                { tag: "150", ms: 150, text: "150 ms", role: "warningText" },
                { tag: "399", ms: 399, text: "399 ms", role: "warningText" },
                { tag: "400", ms: 400, text: "400 ms", role: "negativeText" },
                { tag: "-1", ms: -1, text: "no response", role: "negativeText" },
            ];
        }

        function test_thresholds(data) {
            ping.probing = false;
            ping.latency = data.ms;
            verify(label().visible);
            compare(label().text, data.text);
            verify(Qt.colorEqual(label().color, AppTheme.colors[data.role]),
                   label().color + " is not " + data.role);
            verify(ping.implicitWidth > 0);
        }

        function test_nothingWithoutValueAndSpinnerWhileProbing() {
            ping.latency = null;
            ping.probing = false;
            verify(!label().visible);
            compare(ping.implicitWidth, 0);

            ping.probing = true;
            ping.latency = 42;
            const spinner = findChild(ping, "pingSpinner");
            verify(spinner.visible);
            compare(spinner.width, 14);
            verify(!label().visible);
        }

        function test_russianLabels() {
            ping.probing = false;
            L10n.setLanguage("ru");
            ping.latency = 42;
            compare(label().text, "42 мс");
            ping.latency = -1;
            compare(label().text, "нет ответа");
            L10n.setLanguage("en");
            compare(label().text, "no response");
        }
    }

    TestCase {
        name: "CountryChip"
        when: windowShown

        function shown() {
            // A replaced form is hidden at once and deleted later.
            return ["flag", "code", "globe"].filter(name => {
                const item = findChild(chip, name);
                return item !== null && item.visible;
            });
        }

        function test_content_data() {
            return [
                { tag: "DE", code: "DE", shown: "flag", text: "🇩🇪" },
                { tag: "de", code: "de", shown: "code", text: "de" },
                { tag: "DEU", code: "DEU", shown: "code", text: "DEU" },
                { tag: "none", code: "", shown: "globe" },
            ];
        }

        function test_content(data) {
            chip.code = data.code;
            compare(shown(), [data.shown]);
            if (data.text !== undefined)
                compare(findChild(chip, data.shown).text, data.text);
        }

        function test_sizesAndHighlight() {
            chip.code = "USA";
            chip.diameter = 40;
            compare(findChild(chip, "code").font.pixelSize, 12);
            chip.diameter = 32;
            compare(findChild(chip, "code").font.pixelSize, 11);
            chip.code = "DE";
            compare(findChild(chip, "flag").font.pixelSize, 16);
            verify(Qt.colorEqual(chip.color, AppTheme.colors.surfaceRaised));
            chip.highlighted = true;
            verify(Qt.colorEqual(chip.color, AppTheme.colors.accentSoft));
        }
    }
}
