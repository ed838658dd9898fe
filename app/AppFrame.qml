pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import Norv

// Hands the root's controllers down to every screen, holds the navigator
// with the two named routes ("/" the shells, "/logs" the logs screen) and
// shows notices and the update sheet. Screens not on the first frame are
// named by address, so that their types load only when they are wanted.
AppStateScope {
    id: frame

    required property App root

    controller: root.appState

    AccountScope {
        anchors.fill: parent
        controller: frame.root.account

        UpdateScope {
            id: updateScope
            anchors.fill: parent
            controller: frame.root.updates

            StackView {
                id: navigator
                objectName: "navigator"
                anchors.fill: parent
                initialItem: AppShell {}

                function openRoute(name: string) {
                    if (name === "/logs")
                        push(Qt.resolvedUrl("features/logs/LogsScreen.qml"));
                    else if (name === "/")
                        pop(null);
                }
            }

            NoticeHost {
                // Above the mobile tab bar, where a tap on a tab is not taken for the notice.
                bottomMargin: 24 + (navigator.depth === 1 && navigator.currentItem ? navigator.currentItem.safeAreaBottom : 0)
            }

            Connections {
                target: frame.root
                function onUpdateSheetRequested() {
                    UpdateSheets.show(navigator, frame.root.updates).then(() => frame.root.updateSheetClosed());
                }
            }
        }
    }

    Component.onCompleted: root.sheetHostReady = true
    Component.onDestruction: root.sheetHostReady = false
}
