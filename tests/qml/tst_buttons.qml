import QtQuick
import QtQuick.Layouts
import QtTest
import Norv

Item {
    id: root
    width: 500
    height: 300

    property int taps: 0
    property bool switchValue: false

    Column {
        x: 20
        y: 20
        spacing: 20

        Row {
            spacing: 20
            AppButton { id: first; text: "First"; handler: () => root.taps++ }
            AppButton { id: second; text: "Second"; handler: () => root.taps++ }
            AppButton { id: inert; text: "Inert" }
            AppButton { id: busy; text: "Busy"; loading: true; handler: () => root.taps++ }
        }
        Row {
            spacing: 20
            AppButton { id: round; iconData: AppIcons.plus; tooltip: "Add server"; handler: () => {} }
            AppButton { id: large; text: "Large"; size: AppButton.Lg; handler: () => {} }
            AppSwitch { id: toggle; value: root.switchValue; handler: v => root.switchValue = v }
            AppSwitch { id: fixedSwitch; value: true }
        }
    }

    Item {
        property color iconColor: "#123456"
        AppIcon { id: inherited; icon: AppIcons.check }
    }
    AppIcon { id: plainIcon; icon: AppIcons.check }

    SignalSpy { id: inertClicks; target: inert; signalName: "clicked" }

    TestCase {
        name: "AppButton"
        when: windowShown

        function init() {
            root.taps = 0;
        }

        function test_tapCallsTheHandler() {
            mouseClick(first);
            compare(root.taps, 1);
            first.forceActiveFocus();
            keyClick(Qt.Key_Space);
            keyClick(Qt.Key_Return);
            compare(root.taps, 3);
        }

        function test_withoutHandlerHalfTransparentAndInert() {
            verify(!inert.enabled);
            compare(inert.opacity, 0.5);
            mouseClick(inert);
            compare(inertClicks.count, 0);
        }

        function test_loadingIgnoresTapsWithoutFading() {
            verify(busy.enabled);
            compare(busy.opacity, 1);
            mouseClick(busy);
            busy.forceActiveFocus();
            keyClick(Qt.Key_Space);
            compare(root.taps, 0);
            // No press shrink while loading.
            mousePress(busy);
            wait(200);
            compare(busy.scale, 1);
            mouseRelease(busy);
        }

        function test_tooltipIsMadeOnHoverAndFollowsIt() {
            mouseMove(round);
            tryVerify(() => round.tip !== null);
            compare(round.tip.text, "Add server");
            tryVerify(() => round.tip.opened, 2000);
            mouseMove(root, root.width - 1, root.height - 1);
            tryVerify(() => !round.tip.visible, 2000);
        }

        function test_pressShrinks() {
            mousePress(first);
            tryCompare(first, "scale", 0.97, 1000);
            mouseRelease(first);
            tryCompare(first, "scale", 1, 1000);
        }

        function test_iconsTakeTheColourAroundThem() {
            verify(Qt.colorEqual(inherited.color, "#123456"));
            verify(Qt.colorEqual(plainIcon.color, AppTheme.colors.textPrimary));
            const danger = Qt.createQmlObject('import Norv; AppButton { text: "x"; variant: AppButton.Danger; iconData: AppIcons.trash }', root);
            verify(Qt.colorEqual(findChild(danger, "buttonIcon").color, AppTheme.colors.negativeText));
            danger.destroy();
        }

        function test_sizes() {
            compare(first.height, 44);
            compare(large.height, 52);
            compare(round.height, 44);
            compare(round.width, round.height);
            compare(round.Accessible.name, "Add server");
            compare(first.Accessible.name, "First");
        }

        // A text button is its label plus padding, and shows the label whole.
        function test_textButtonsShowTheirLabel() {
            for (const button of [first, large]) {
                const label = findChild(button.contentItem, "buttonLabel");
                verify(label !== null && label.visible);
                verify(label.implicitWidth > 20);
                compare(label.width, label.implicitWidth);
                compare(button.width, label.implicitWidth + button.leftPadding + button.rightPadding);
            }
            compare(findChild(round.contentItem, "buttonLabel"), null);
        }
    }

    TestCase {
        name: "AppSwitch"
        when: windowShown

        function test_clickAndKeyAskForTheOppositeValue() {
            root.switchValue = false;
            mouseClick(toggle);
            compare(root.switchValue, true);
            verify(toggle.Accessible.checked);
            mouseClick(toggle);
            compare(root.switchValue, false);
            toggle.forceActiveFocus();
            keyClick(Qt.Key_Space);
            compare(root.switchValue, true);
            keyClick(Qt.Key_Return);
            compare(root.switchValue, false);
        }

        function test_withoutHandlerItKeepsItsValue() {
            mouseClick(fixedSwitch);
            verify(fixedSwitch.value);
            compare(fixedSwitch.opacity, 0.5);
        }

        function test_knobFollowsTheValue() {
            root.switchValue = false;
            compare(toggle.width, 51);
            compare(toggle.height, 31);
            root.switchValue = true;
            const knob = toggle.contentItem.children[0];
            tryCompare(knob, "x", 51 - 27 - 2, 1000);
        }
    }

    TestCase {
        name: "FocusRing"
        when: windowShown

        function ring(button) {
            return findChild(button, "focusRing");
        }

        function test_tabShowsTheRingAndAClickDoesNot() {
            mouseClick(second);
            verify(second.activeFocus);
            verify(!ring(second).visible);

            keyClick(Qt.Key_Tab);
            verify(!second.activeFocus);
            const focused = [first, second, busy, round, large, toggle].find(b => b.activeFocus);
            verify(focused !== undefined);
            verify(ring(focused).visible);
            // The ring sits gap + width outside the button.
            compare(ring(focused).width, focused.width + 2 * (4 + 3));

            // The next touch hides it, wherever it lands.
            mouseClick(root, 490, 290);
            verify(focused.activeFocus);
            verify(!ring(focused).visible);
        }

        function test_iconOnlyRingIsACircle() {
            round.forceActiveFocus();
            keyClick(Qt.Key_Shift); // modifiers alone do not count
            mouseClick(root, 490, 290);
            verify(!ring(round).visible);
            keyClick(Qt.Key_Tab);
            keyClick(Qt.Key_Backtab);
            verify(round.activeFocus);
            verify(ring(round).visible);
            compare(ring(round).children[0].radius, ring(round).width / 2);
        }
    }
}
