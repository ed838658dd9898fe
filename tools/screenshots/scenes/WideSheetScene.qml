import QtQuick
import Norv
import NorvTest

// A sheet in a window wider than the sheet: the scrim dims the whole window,
// the panel sits centred and no wider than 560 pixels.
Rectangle {
    id: root

    width: 800
    height: 760
    color: AppTheme.colors.background

    Component.onCompleted: {
        NorvTest.reset();
        const key = (host, name) =>
            "vless://11111111-2222-3333-4444-555555555555@" + host + ":443?security=tls#" + encodeURIComponent(name);
        NorvTest.addSubscription("Norv Cloud", [key("de1.example", "🇩🇪 Frankfurt"), key("nl1.example", "🇳🇱 Amsterdam")],
                                 { select: true });
    }

    AppStateScope {
        anchors.fill: parent
        controller: NorvTest.appState
        MobileShell {
            id: shell
            anchors.fill: parent
            appState: NorvTest.appState
        }
    }

    Timer {
        running: true
        interval: 50
        onTriggered: {
            shell.selectTab(1);
            ServerSheets.showAddServerSheet(shell);
        }
    }
}
