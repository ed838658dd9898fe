import QtQuick
import Norv
import NorvTest

// Both navigation shells over the same servers: the mobile one with its
// floating tab bar, and the desktop one with the sidebar and the connection
// page beside the server list.
Row {
    id: root

    width: 420 + 12 + 1000
    height: 760
    spacing: 12

    property bool seeded: false

    Component.onCompleted: {
        NorvTest.reset();
        const key = (host, name) =>
            "vless://11111111-2222-3333-4444-555555555555@" + host + ":443?security=tls#" + encodeURIComponent(name);
        const cloud = NorvTest.addSubscription("Norv Cloud", [
            key("de1.example", "🇩🇪 Frankfurt 1"), key("nl1.example", "🇳🇱 Amsterdam"), key("fi1.example", "🇫🇮 Helsinki")
        ], { expiresAt: new Date(Date.now() + 90 * 24 * 3600 * 1000), downloadBytes: 12.4 * 1024 * 1024 * 1024,
             totalBytes: 100 * 1024 * 1024 * 1024, select: true });
        NorvTest.addKey(key("sg1.example", "🇸🇬 Singapore"));
        root.cloud = cloud;
        root.seeded = true;
    }

    property string cloud: ""

    // After the probes the shells start on showing, which reach nothing here.
    Timer {
        running: root.seeded
        interval: 300
        onTriggered: {
            NorvTest.profileIdsOf(root.cloud).forEach((id, i) => NorvTest.setLatency(id, [42, 57, 88][i]));
            NorvTest.profileIdsOf("").forEach(id => NorvTest.setLatency(id, 131));
        }
    }

    component Window: Rectangle {
        id: frame
        height: root.height
        color: AppTheme.colors.background
        clip: true

        AppStateScope {
            anchors.fill: parent
            controller: root.seeded ? NorvTest.appState : null
            AppShell { anchors.fill: parent }
        }
    }

    Window { width: 420 }
    Window { width: 1000 }
}
