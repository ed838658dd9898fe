pragma ComponentBehavior: Bound
import QtQuick
import Norv

// One speed readout of the hero: the caption with its arrow, then the value
// in megabits per second.
Column {
    id: root

    property string caption: ""
    property appIconData iconData
    property real mbps: 0

    spacing: 4

    Row {
        anchors.horizontalCenter: parent.horizontalCenter
        spacing: 6

        AppIcon {
            anchors.verticalCenter: parent.verticalCenter
            icon: root.iconData
            size: 14
            color: AppTheme.colors.textMuted
            Accessible.role: Accessible.Graphic
            Accessible.name: root.caption
        }
        AppText {
            anchors.verticalCenter: parent.verticalCenter
            text: root.caption
            font.pixelSize: 13
            color: AppTheme.colors.textMuted
        }
    }

    Row {
        anchors.horizontalCenter: parent.horizontalCenter
        spacing: 4

        NumText {
            objectName: "speedValue"
            anchors.baseline: unit.baseline
            text: HeroFormat.speed(root.mbps, L10n.s)
            font.pixelSize: 20
            font.weight: Font.DemiBold
        }
        AppText {
            id: unit
            text: L10n.s.homeMbps
            font.pixelSize: 13
            color: AppTheme.colors.textMuted
        }
    }
}
