import QtQuick
import Norv
import NorvTest

// The first day: keys imported while the home tab shows, then the servers
// tab opened. Its header buttons sit whole inside the window, and shadowsocks
// servers carry the names their links gave them.
Rectangle {
    id: root

    width: 420
    height: 760
    color: AppTheme.colors.background

    Component.onCompleted: NorvTest.reset()

    AppStateScope {
        anchors.fill: parent
        controller: NorvTest.appState
        MobileShell {
            id: shell
            anchors.fill: parent
            appState: NorvTest.appState
        }
    }

    // After the first frame, as a user pastes keys on the home tab.
    Timer {
        running: true
        interval: 50
        onTriggered: {
            const ss = (host, name) => "ss://chacha20-ietf-poly1305:secret@" + host + ":8388#" + encodeURIComponent(name);
            ["🇩🇪 Frankfurt", "🇳🇱 Amsterdam", "🇫🇮 Helsinki"].forEach(
                (name, i) => NorvTest.addKey(ss("ss" + i + ".example", name)));
            NorvTest.addKey("vless://11111111-2222-3333-4444-555555555555@sg1.example:443?security=tls#"
                            + encodeURIComponent("🇸🇬 Singapore"));
            shell.selectTab(1);
            latencies.start();
        }
    }

    // After the probes the tab starts on showing, which reach nothing here.
    Timer {
        id: latencies
        interval: 300
        onTriggered: NorvTest.profileIdsOf("").forEach((id, i) => NorvTest.setLatency(id, [131, 88, 57, 42][i]))
    }
}
