pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Layouts
import Norv

// The body for a user without servers: add one, or buy a key.
ColumnLayout {
    id: root

    signal addServer()
    signal buyKey()

    spacing: 8

    AppButton {
        objectName: "addServerButton"
        Layout.fillWidth: true
        text: L10n.s.addServer
        iconData: AppIcons.plus
        size: AppButton.Lg
        glow: true
        handler: () => root.addServer()
    }
    AppButton {
        objectName: "buyKeyButton"
        Layout.alignment: Qt.AlignHCenter
        text: L10n.s.buyKeyButton
        variant: AppButton.Plain
        handler: () => root.buyKey()
    }
}
