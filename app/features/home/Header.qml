pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Layouts
import Norv

// The home screen's top bar: the ghost, the product name and the account button.
RowLayout {
    id: root

    signal openAccount()

    spacing: 10

    GhostMark {
        size: 24
        color: AppTheme.colors.textPrimary
        Layout.alignment: Qt.AlignVCenter
    }
    Text {
        Layout.fillWidth: true
        Layout.alignment: Qt.AlignVCenter
        text: "Norv VPN"
        font.family: AppTheme.displayFamily
        font.pixelSize: 20
        font.weight: Font.Bold
        color: AppTheme.colors.textPrimary
        textFormat: Text.PlainText
        Accessible.role: Accessible.Heading
        Accessible.name: text
    }
    AppButton {
        objectName: "accountButton"
        Layout.alignment: Qt.AlignVCenter
        variant: AppButton.Outline
        iconData: AppIcons.person
        tooltip: L10n.s.accountLabel
        handler: () => root.openAccount()
    }
}
