import QtQuick
import Norv
import NorvTest

// The settings side by side: as the mobile tab with the account card and an
// update waiting, and as the desktop section with the version up to date.
Row {
    id: root

    width: 2 * 400 + 12
    height: 860
    spacing: 12

    ScriptedUpdateController {
        id: updateWaiting
        Component.onCompleted: set({ channel: "site", phase: "idle", busy: false,
                                     info: { latest: "1.6.0", notes: "", mandatory: false, updateAvailable: true } })
    }
    ScriptedUpdateController {
        id: upToDate
        Component.onCompleted: set({ channel: "site", phase: "idle", busy: false,
                                     info: { latest: "1.5.1", notes: "", mandatory: false, updateAvailable: false } })
    }

    Component.onCompleted: NorvTest.reset()

    component Phone: Rectangle {
        id: phone
        property alias updates: scope.controller
        property bool mobile: false
        width: 400
        height: root.height
        color: AppTheme.colors.background

        AppStateScope {
            anchors.fill: parent
            controller: NorvTest.appState
            UpdateScope {
                id: scope
                anchors.fill: parent
                SettingsScreen { anchors.fill: parent; showAccount: phone.mobile }
            }
        }
    }

    Phone { mobile: true; updates: updateWaiting }
    Phone { updates: upToDate }
}
