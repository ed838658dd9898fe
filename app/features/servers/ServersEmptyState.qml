pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Layouts
import Norv

// What the servers screen shows before there is any server.
ColumnLayout {
    id: root

    property var onAdd: null

    spacing: 0

    Rectangle {
        Layout.alignment: Qt.AlignHCenter
        implicitWidth: 72
        implicitHeight: 72
        radius: 36
        color: AppTheme.colors.surfaceRaised

        AppIcon {
            anchors.centerIn: parent
            icon: AppIcons.globe
            size: 32
            color: AppTheme.colors.textMuted
        }
    }
    Text {
        Layout.alignment: Qt.AlignHCenter
        Layout.topMargin: 20
        text: L10n.s.noServers
        font.family: AppTheme.displayFamilyFor(text)
        font.pixelSize: 22
        font.weight: Font.Bold
        color: AppTheme.colors.textPrimary
        textFormat: Text.PlainText
        Accessible.role: Accessible.Heading
        Accessible.name: text
    }
    AppText {
        Layout.alignment: Qt.AlignHCenter
        Layout.topMargin: 8
        Layout.maximumWidth: 320
        Layout.fillWidth: true
        text: L10n.s.noServersText
        font.pixelSize: 15
        color: AppTheme.colors.textMuted
        wrapMode: Text.Wrap
        maximumLineCount: 4
        horizontalAlignment: Text.AlignHCenter
    }
    AppButton {
        objectName: "emptyAddButton"
        Layout.alignment: Qt.AlignHCenter
        Layout.topMargin: 24
        text: L10n.s.addServer
        iconData: AppIcons.plus
        size: AppButton.Lg
        handler: root.onAdd
    }
}
