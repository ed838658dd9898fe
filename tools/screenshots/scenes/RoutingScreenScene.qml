import QtQuick
import Norv
import NorvTest

// The routing screen side by side: as a page over the settings with the
// defaults, and as the desktop section with Russian sites direct and ads and
// QUIC blocked.
Row {
    id: root

    width: 2 * 400 + 12
    height: 760
    spacing: 12

    property bool seeded: false

    Component.onCompleted: {
        NorvTest.reset();
        NorvTest.appState.setRoutingAsync({ mode: "ruDirect", blockAds: true, blockQuic: true })
            .then(() => root.seeded = true);
    }

    Rectangle {
        width: 400
        height: root.height
        color: AppTheme.colors.background
        RoutingScreen { anchors.fill: parent; asPage: true }
    }
    Rectangle {
        width: 400
        height: root.height
        color: AppTheme.colors.background
        AppStateScope {
            anchors.fill: parent
            controller: root.seeded ? NorvTest.appState : null
            RoutingScreen { anchors.fill: parent }
        }
    }
}
