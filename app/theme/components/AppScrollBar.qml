pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Templates as T
import Norv

// A thin scroll bar that shows while scrolling or hovered.
T.ScrollBar {
    id: root

    implicitWidth: 10
    implicitHeight: 10
    padding: 2
    minimumSize: 0.08
    visible: policy !== T.ScrollBar.AlwaysOff && size < 1

    contentItem: Rectangle {
        implicitWidth: 6
        implicitHeight: 6
        radius: 3
        color: AppTheme.colors.textFaint
        opacity: root.pressed ? 0.9 : root.hovered ? 0.7 : root.active ? 0.5 : 0
        Behavior on opacity { NumberAnimation { duration: 200 } }
    }
}
