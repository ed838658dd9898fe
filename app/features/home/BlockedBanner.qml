pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Layouts
import Norv

// The tunnel is down and the kill switch still blocks: says so, with the two
// ways out: connect again, or turn the switch off, which ends the block.
Rectangle {
    id: root

    signal reconnect()
    signal turnOff()

    implicitWidth: 360
    implicitHeight: column.implicitHeight + 28
    radius: 16
    color: AppTheme.colors.negativeSoft

    Accessible.role: Accessible.AlertMessage
    Accessible.name: L10n.s.homeBlocked

    ColumnLayout {
        id: column
        anchors.fill: parent
        anchors.margins: 14
        anchors.leftMargin: 16
        spacing: 12

        RowLayout {
            Layout.fillWidth: true
            spacing: 12

            AppIcon {
                icon: AppIcons.power
                size: 22
                color: AppTheme.colors.negativeText
            }
            AppText {
                objectName: "blockedText"
                Layout.fillWidth: true
                text: L10n.s.homeBlocked
                font.pixelSize: 14
                font.weight: Font.Medium
                wrapMode: Text.Wrap
                elide: Text.ElideNone
            }
        }
        RowLayout {
            Layout.fillWidth: true
            spacing: 8

            AppButton {
                objectName: "blockedReconnect"
                Layout.fillWidth: true
                text: L10n.s.homeBlockedReconnect
                handler: () => root.reconnect()
            }
            AppButton {
                objectName: "blockedTurnOff"
                Layout.fillWidth: true
                text: L10n.s.homeBlockedTurnOff
                variant: AppButton.Secondary
                handler: () => root.turnOff()
            }
        }
    }
}
