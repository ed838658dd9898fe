pragma ComponentBehavior: Bound
import QtQuick
import Norv

// An icon at half the diameter on a soft accent circle.
Rectangle {
    id: root

    property appIconData iconData
    property real diameter: 40

    implicitWidth: diameter
    implicitHeight: diameter
    radius: width / 2
    color: AppTheme.colors.accentSoft

    AppIcon {
        anchors.centerIn: parent
        icon: root.iconData
        size: root.diameter / 2
        color: AppTheme.colors.accentText
    }
}
