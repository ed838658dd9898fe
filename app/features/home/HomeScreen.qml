import QtQuick
import QtQuick.Window
import QtQuick.Layouts
import Norv

// The first tab: the header, the connection hero with its power button, and
// either the two first-run actions or the chosen server and its subscription,
// under a notice with its actions while the kill switch blocks.
Item {
    id: root

    // The shell switches to the servers tab.
    signal openServers()
    property real safeAreaBottom: 0
    readonly property AppState appState: AppStateScope.appState

    ConnectionTicker {
        id: ticker
        objectName: "ticker"
        appState: root.AppStateScope.appState
        onScreen: ShellRules.isOnScreen(root.visible, root.Window.visibility)
    }
    HomeSummary {
        id: homeSummary
        objectName: "summary"
        appState: root.AppStateScope.appState
    }

    HomeLayout {
        id: layout
        anchors.fill: parent
        safeAreaBottom: root.safeAreaBottom

        header: Component {
            Header {
                onOpenAccount: homeSummary.openAccount()
            }
        }

        hero: Component {
            ConnectionHero {
                buttonSize: layout.compact ? 136 : 184
                glyphSize: layout.compact ? 56 : 76
                powerState: ticker.powerState
                elapsedSeconds: ticker.elapsedSeconds
                downMbps: ticker.downMbps
                upMbps: ticker.upMbps
                onPowerTap: ticker.togglePower(() => root.openServers())
            }
        }

        body: Component {
            Item {
                implicitHeight: empty.active ? empty.implicitHeight : server.implicitHeight

                // Built only while there is no server: most starts never show
                // it, and by address they do not load its type either.
                Loader {
                    id: empty
                    anchors.left: parent.left
                    anchors.right: parent.right
                    active: ticker.powerState === Power.Empty
                    visible: active
                    Component.onCompleted: setSource(Qt.resolvedUrl("EmptyActions.qml"), {"objectName": "emptyActions"})
                }
                Connections {
                    target: empty.item
                    function onAddServer() { ticker.addServer(); }
                    function onBuyKey() { homeSummary.buyKey(); }
                }

                ColumnLayout {
                    id: server
                    anchors.left: parent.left
                    anchors.right: parent.right
                    visible: !empty.active
                    spacing: 12

                    // Built only while the kill switch blocks a tunnel that is down.
                    Loader {
                        Layout.fillWidth: true
                        active: root.appState !== null && root.appState.blocked
                        visible: active
                        sourceComponent: BlockedBanner {
                            objectName: "blockedBanner"
                            onReconnect: ticker.togglePower(() => root.openServers())
                            onTurnOff: root.appState.setKillSwitchAsync(false)
                        }
                    }
                    ServerSummary {
                        objectName: "serverSummary"
                        Layout.fillWidth: true
                        summary: homeSummary
                        onTap: root.openServers()
                    }
                    SubscriptionLine {
                        objectName: "subscriptionLine"
                        Layout.fillWidth: true
                        kind: homeSummary.lineKind
                        text: homeSummary.lineText
                        onRenew: homeSummary.renew()
                    }
                }
            }
        }
    }
}
