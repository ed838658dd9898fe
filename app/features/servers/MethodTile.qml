pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Layouts
import Norv

// One way of adding a server: an icon in a circle over its label. Without
// a handler it is disabled.
AppCard {
    id: root

    property appIconData iconData
    property string label: ""

    Layout.fillWidth: true
    implicitHeight: 124
    fill: AppTheme.colors.surfaceRaised
    bordered: false
    enabled: handler !== null
    opacity: enabled ? 1 : 0.5
    accessibleName: label

    Item { Layout.fillHeight: true }
    IconCircle {
        Layout.alignment: Qt.AlignHCenter
        iconData: root.iconData
        diameter: 48
    }
    AppText {
        Layout.alignment: Qt.AlignHCenter
        Layout.topMargin: 10
        text: root.label
        font.pixelSize: 15
        font.weight: Font.DemiBold
        color: AppTheme.colors.textPrimary
    }
    Item { Layout.fillHeight: true }
}
