pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Templates as T
import Norv

// An on/off switch showing `value`; a tap or Space calls the handler with the
// opposite value (the owner decides).
T.AbstractButton {
    id: root

    property bool value: false
    // Called with the requested value; null disables the switch.
    property var handler: null
    property string accessibleName: ""

    function toggle() {
        if (handler)
            handler(!value);
    }

    enabled: handler !== null
    opacity: enabled ? 1 : 0.5
    checkable: false
    checked: value
    implicitWidth: 51
    implicitHeight: 31
    focusPolicy: Qt.StrongFocus
    hoverEnabled: true
    padding: 0

    onClicked: toggle()
    Keys.onReturnPressed: toggle()
    Keys.onEnterPressed: toggle()

    Accessible.role: Accessible.CheckBox
    Accessible.name: accessibleName
    Accessible.checkable: true
    Accessible.checked: value
    Accessible.onToggleAction: toggle()
    Accessible.onPressAction: toggle()

    readonly property int motion: AppTheme.reduceMotion ? 0 : 200

    background: Rectangle {
        radius: height / 2
        color: root.value ? AppTheme.colors.accent : AppTheme.colors.borderStrong
        Behavior on color { ColorAnimation { duration: root.motion; easing.type: Easing.OutCubic } }
    }

    contentItem: Item {
        Rectangle {
            id: knob
            width: 27
            height: 27
            radius: width / 2
            y: 2
            x: root.value ? root.width - width - 2 : 2
            color: "#FFFFFF"
            Behavior on x { NumberAnimation { duration: root.motion; easing.type: Easing.OutCubic } }

            SoftShadow {
                z: -1
                anchors.fill: parent
                anchors.margins: -extent
                color: "#33000000"
                blur: 4
                offsetY: 2
                cornerRadius: knob.radius
            }
        }
    }

    PointingCursor {
        enabled: root.enabled
    }

    FocusRing {
        target: root
        radius: root.height / 2
        gap: 3
        ringWidth: 2
    }
}
