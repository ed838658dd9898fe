pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Templates as T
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

            T.StackView {
                id: navigator
                objectName: "navigator"
                anchors.fill: parent
                initialItem: AppShell {}

                // A route slides in from the trailing edge and back out to it.
                readonly property real edge: (mirrored ? -1 : 1) * width
                pushEnter: Slide { from: navigator.edge; to: 0 }
                pushExit: Slide { from: 0; to: -navigator.edge }
                popEnter: Slide { from: -navigator.edge; to: 0 }
                popExit: Slide { from: 0; to: navigator.edge }
                replaceEnter: Slide { from: navigator.edge; to: 0 }
                replaceExit: Slide { from: 0; to: -navigator.edge }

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

            WindowExit {
                tray: frame.root.tray
            }

            Connections {
                target: frame.root
                function onUpdateSheetRequested() {
                    UpdateSheets.show(navigator, frame.root.updates).then(() => frame.root.updateSheetClosed());
                }
            }
        }
    }

    component Slide: Transition {
        id: slide
        property real from
        property real to
        XAnimator { from: slide.from; to: slide.to; duration: 400; easing.type: Easing.OutCubic }
    }

    Component.onCompleted: root.sheetHostReady = true
    Component.onDestruction: root.sheetHostReady = false
}
