pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Window
import Norv

// The big round button with the ghost. It takes taps in every look; what a
// tap does is the caller's business (ConnectionTicker.togglePower).
Item {
    id: root

    // Power.Off, Power.Connecting, Power.On or Power.Empty.
    property int powerState: Power.Off
    property real size: 184
    property real glyphSize: 76
    // The desktop's "reduce animations" setting; tests set it directly.
    property bool reduceMotion: AppTheme.reduceMotion

    readonly property bool pressed: tap.pressed
    readonly property color discColor: powerState === Power.Off ? AppTheme.colors.accent : AppTheme.colors.surface
    readonly property color glyphColor: {
        switch (powerState) {
        case Power.Off: return "#FFFFFF";
        case Power.Connecting: return AppTheme.colors.accentText;
        case Power.On: return AppTheme.colors.textPrimary;
        default: return AppTheme.colors.textFaint;
        }
    }
    readonly property string label: {
        switch (powerState) {
        case Power.Off: return L10n.s.homePowerConnect;
        case Power.Connecting: return L10n.s.homePowerConnecting;
        case Power.On: return L10n.s.homePowerDisconnect;
        default: return L10n.s.addServer;
        }
    }
    // Nobody sees a hidden tab or a minimised window: the endless animations
    // rest there instead of waking the process sixty times a second.
    readonly property bool onScreen: ShellRules.isOnScreen(visible, Window.visibility)
    readonly property bool spinning: powerState === Power.Connecting && !reduceMotion && onScreen
    readonly property bool breathing: powerState === Power.On && !reduceMotion && onScreen

    signal tap()

    implicitWidth: size
    implicitHeight: size
    activeFocusOnTab: true

    Keys.onSpacePressed: root.tap()
    Keys.onReturnPressed: root.tap()
    Keys.onEnterPressed: root.tap()

    Accessible.role: Accessible.Button
    Accessible.name: label
    Accessible.focusable: true
    Accessible.onPressAction: root.tap()

    Item {
        id: body
        anchors.fill: parent
        scale: root.pressed ? 0.97 : 1
        Behavior on scale { NumberAnimation { duration: 140; easing.type: Easing.OutCubic } }

        // Connected: a soft disc that breathes behind the button.
        Rectangle {
            id: halo
            objectName: "halo"
            anchors.centerIn: parent
            width: root.size + 36
            height: width
            radius: width / 2
            color: AppTheme.colors.positiveSoft
            visible: root.powerState === Power.On
            opacity: breathe.value

            // The colour is faint: moving the opacity one shade on screen at
            // a time draws what sixty frames a second would.
            BreathingOpacity {
                id: breathe
                objectName: "breathe"
                running: root.breathing
                from: 0.55
                to: 1.0
                halfCycle: 1200
                step: shadeStep(halo.color, AppTheme.colors.background)
            }
        }

        SoftShadow {
            anchors.fill: parent
            anchors.margins: -extent
            opacity: root.powerState === Power.Off ? 1 : 0
            visible: opacity > 0
            color: "#664F46E5"
            blur: 40
            spread: -4
            offsetY: 14
            cornerRadius: root.size / 2
            Behavior on opacity { NumberAnimation { duration: 220 } }
        }

        // Rings drawn as discs behind the button, widest first.
        Rectangle {
            objectName: "softRing"
            anchors.centerIn: parent
            width: root.size + 28
            height: width
            radius: width / 2
            color: AppTheme.colors.accentSoft
            opacity: root.powerState === Power.Off || root.powerState === Power.Connecting ? 1 : 0
            visible: opacity > 0
            Behavior on opacity { NumberAnimation { duration: 220 } }
        }
        Rectangle {
            objectName: "positiveRing"
            anchors.centerIn: parent
            width: root.size + 6
            height: width
            radius: width / 2
            color: AppTheme.colors.positive
            opacity: root.powerState === Power.On ? 1 : 0
            visible: opacity > 0
            Behavior on opacity { NumberAnimation { duration: 220 } }
        }
        Rectangle {
            objectName: "hairRing"
            anchors.centerIn: parent
            width: root.size + 2
            height: width
            radius: width / 2
            color: AppTheme.colors.border
            visible: root.powerState === Power.Connecting || root.powerState === Power.Empty
        }

        Rectangle {
            id: disc
            objectName: "disc"
            anchors.fill: parent
            radius: width / 2
            color: root.discColor
            Behavior on color { ColorAnimation { duration: 220 } }

            GhostMark {
                objectName: "glyph"
                anchors.centerIn: parent
                size: root.glyphSize
                color: root.glyphColor
                Behavior on color { ColorAnimation { duration: 220 } }
            }
        }

        // Connecting: half a circle that turns around the button.
        Loader {
            id: arcLoader
            anchors.centerIn: parent
            width: root.size + 8
            height: width
            active: root.powerState === Power.Connecting
            source: Qt.resolvedUrl("ConnectingArc.qml")
        }
        Binding {
            target: arcLoader.item
            property: "spinning"
            value: root.spinning
            when: arcLoader.status === Loader.Ready
        }

        TapHandler {
            id: tap
            gesturePolicy: TapHandler.ReleaseWithinBounds
            onTapped: {
                root.forceActiveFocus(Qt.MouseFocusReason);
                root.tap();
            }
        }
    }

    PointingCursor {}

    FocusRing {
        target: root
        circle: true
        radius: root.size / 2
        gap: 6
        ringWidth: 4
    }
}
