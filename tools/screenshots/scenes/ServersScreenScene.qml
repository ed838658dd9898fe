import QtQuick
import Norv
import NorvTest

// The servers screen side by side: without servers; and subscriptions (one
// with Auto, latencies and a selected server, one about to expire whose
// refresh failed) followed by standalone keys.
Row {
    id: root

    width: 2 * 400 + 12
    height: 900
    spacing: 12

    property bool seeded: false

    Component.onCompleted: {
        NorvTest.reset();
        const day = 24 * 3600 * 1000;
        const now = Date.now();
        const key = (host, name) =>
            "vless://11111111-2222-3333-4444-555555555555@" + host + ":443?security=tls#" + encodeURIComponent(name);
        const cloud = NorvTest.addSubscription("Norv Cloud", [
            key("de1.example", "🇩🇪 Frankfurt 1"), key("de2.example", "🇩🇪 Frankfurt 2"),
            key("nl1.example", "🇳🇱 Amsterdam"), "trojan://secret@fi1.example:443#" + encodeURIComponent("🇫🇮 Helsinki")
        ], {
            expiresAt: new Date(now + 120 * day), downloadBytes: 12.4 * 1024 * 1024 * 1024,
            totalBytes: 100 * 1024 * 1024 * 1024, select: true
        });
        NorvTest.addSubscription("Family plan", [key("us1.example", "🇺🇸 New York")], {
            expiresAt: new Date(now + 2 * day), lastError: "HTTP 503"
        });
        NorvTest.addKey(key("sg1.example", "🇸🇬 Singapore"));
        NorvTest.addKey("hysteria2://pass@tr1.example:443#" + encodeURIComponent("🇹🇷 Istanbul"));
        const ids = NorvTest.profileIdsOf(cloud);
        [38, 44, 61, -1].forEach((ms, i) => NorvTest.setLatency(ids[i], ms));
        NorvTest.profileIdsOf("").forEach((id, i) => NorvTest.setLatency(id, [212, 97][i]));
        root.seeded = true;
    }

    component Phone: Rectangle {
        width: 400
        height: root.height
        color: AppTheme.colors.background
    }

    Phone {
        ServersScreen { anchors.fill: parent; appState: null }
    }
    Phone {
        AppStateScope {
            anchors.fill: parent
            controller: root.seeded ? NorvTest.appState : null
            ServersScreen { anchors.fill: parent }
        }
    }
}
