pragma ComponentBehavior: Bound
import QtQuick
import Norv

// The desktop's back action over the item it fills: Escape, Alt+Left and
// the mouse's back button. `handler` answers whether it used the action;
// while `enabled` is false nothing is intercepted.
MouseArea {
    id: root

    property var handler: null

    anchors.fill: parent
    z: 100
    // Only the back button: every other press goes through to the content.
    acceptedButtons: Qt.BackButton
    hoverEnabled: false
    propagateComposedEvents: true

    onClicked: mouse => {
        if (root.handler)
            root.handler();
    }

    Shortcut {
        sequences: ["Escape", "Alt+Left"]
        enabled: root.enabled
        onActivated: if (root.handler) root.handler()
    }
}
