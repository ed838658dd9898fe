pragma ComponentBehavior: Bound
import QtQuick
import Norv

// A small indeterminate progress spinner.
Item {
    id: root

    property real size: 18
    property color color: AppTheme.colors.accentBright
    property bool running: visible

    implicitWidth: size
    implicitHeight: size

    Accessible.role: Accessible.Animation

    IconPainter {
        id: arc
        anchors.fill: parent
        icon: AppIcons.spinnerArc
        // Keeps the ring about two pixels thick at any size.
        strokeWidth: Math.max(2, root.size / 9) * 24 / Math.max(root.size, 1)
        color: root.color

        RotationAnimator on rotation {
            from: 0
            to: 360
            duration: 900
            loops: Animation.Infinite
            running: root.running
        }
    }
}
