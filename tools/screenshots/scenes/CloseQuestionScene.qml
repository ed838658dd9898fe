pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Layouts
import Norv
import NorvTest

// The question asked when the window closes without a tray while the VPN is on.
Rectangle {
    id: root

    readonly property bool ru: L10n.locale === "ru"

    width: 420
    height: 760
    color: AppTheme.colors.background

    TabPage {
        anchors.fill: parent
        title: root.ru ? "Подключение" : "Connection"
    }

    FakeTrayHook { id: hook }

    WindowExit {
        anchors.fill: parent
        tray: hook.tray
    }

    // Once the scene is in its window.
    Timer {
        running: true
        interval: 1
        onTriggered: hook.askToClose()
    }
}
