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
    // A mouse area owns the cursor over all it covers unless told not to;
    // this one covers the whole shell, so the hands of the buttons below
    // would never show.
    cursorShape: undefined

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
