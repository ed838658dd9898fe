import QtQuick
import QtQuick.Templates as T
import Norv

// The settings pages stacked on their first one, in both shells.
T.StackView {
    id: root

    property bool showAccount: false
    property real safeAreaBottom: 0

    objectName: "settingsStack"
    clip: true

    initialItem: SettingsScreen {
        showAccount: root.showAccount
        safeAreaBottom: root.safeAreaBottom
    }
}
