pragma ComponentBehavior: Bound
import QtQuick
import Norv

// The keyboard focus outline around `target`: drawn `gap` + `ringWidth`
// outside it while focus is inside it and focus moves by keyboard. Not
// focusable and transparent to the pointer.
Item {
    id: root

    required property Item target
    property real radius: 0
    property bool circle: false
    property real gap: 4
    property real ringWidth: 3

    readonly property bool shown: FocusHighlight.keyboard && focusInside(target.Window.activeFocusItem)

    function focusInside(item: Item): bool {
        for (let it = item; it; it = it.parent) {
            if (it === target)
                return true;
        }
        return false;
    }

    objectName: "focusRing"
    parent: target
    anchors.fill: target
    anchors.margins: -(gap + ringWidth)
    z: 100
    enabled: false
    activeFocusOnTab: false
    visible: shown

    Rectangle {
        anchors.fill: parent
        color: "transparent"
        border.color: AppTheme.colors.textPrimary
        border.width: root.ringWidth
        radius: root.circle ? Math.min(width, height) / 2 : root.radius + root.gap + root.ringWidth
    }
}
