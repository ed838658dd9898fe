pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Window
import QtQuick.Layouts
import QtQuick.Templates as T
import Norv

// The desktop's connection page: the large power button and the server
// list, side by side on a wide page, stacked on a narrow one.
Flickable {
    id: root

    property AppState appState: null
    readonly property bool sideBySide: ShellRules.isSideBySide(width)
    readonly property string detail: summary.heroDetail
    readonly property Item hero: hero
    readonly property Item panel: serversPanel

    // Nothing to connect to: the list beside the button is where to choose.
    function chooseServer() {
        NoticeCenter.show(L10n.s.shellChooseServer);
    }

    contentWidth: width
    contentHeight: grid.implicitHeight + 64
    boundsBehavior: Flickable.StopAtBounds
    clip: true

    T.ScrollBar.vertical: AppScrollBar {}

    KeepFocusInView { flickable: root }

    HomeSummary {
        id: summary
        appState: root.appState
    }

    // The connection's timer and speeds, and the power action.
    ConnectionTicker {
        id: ticker
        objectName: "ticker"
        appState: root.appState
        onScreen: ShellRules.isOnScreen(root.visible, root.Window.visibility)
    }

    GridLayout {
        id: grid
        objectName: "vpnGrid"
        x: Math.max(24, (root.width - width) / 2)
        y: 32
        width: root.sideBySide ? Math.min(root.width - 48, 1000) : Math.min(root.width - 48, 440)
        columns: root.sideBySide ? 2 : 1
        columnSpacing: 40
        rowSpacing: 32

        ColumnLayout {
            Layout.alignment: root.sideBySide ? Qt.AlignHCenter | Qt.AlignTop : Qt.AlignHCenter
            Layout.fillWidth: root.sideBySide
            Layout.topMargin: root.sideBySide ? 40 : 0
            spacing: 32

            ConnectionHero {
                id: hero
                objectName: "hero"
                Layout.alignment: Qt.AlignHCenter
                buttonSize: 200
                glyphSize: 84
                titleSize: 28
                detail: root.detail
                powerState: ticker.powerState
                elapsedSeconds: ticker.elapsedSeconds
                downMbps: ticker.downMbps
                upMbps: ticker.upMbps
                onPowerTap: ticker.togglePower(root.chooseServer)
            }

            // Built only while the kill switch blocks a tunnel that is down.
            Loader {
                Layout.alignment: Qt.AlignHCenter
                Layout.fillWidth: true
                Layout.maximumWidth: 440
                active: root.appState !== null && root.appState.blocked === true
                visible: active
                sourceComponent: BlockedBanner {
                    objectName: "blockedBanner"
                    onReconnect: ticker.togglePower(root.chooseServer)
                    onTurnOff: root.appState.setKillSwitchAsync(false)
                }
            }
        }

        ServersPanel {
            id: serversPanel
            objectName: "serversPanel"
            appState: root.appState
            Layout.fillWidth: true
            Layout.maximumWidth: 440
            Layout.preferredWidth: 440
            Layout.alignment: Qt.AlignHCenter | Qt.AlignTop
        }
    }
}
