import QtQuick
import Norv
import NorvTest

// Home in short windows, 360x600 and 360x640, with a subscription about to
// end: the content stops above the floating tab bar and scrolls. Each height
// as it opens, then scrolled to its end, Renew above the bar.
Row {
    id: root

    width: 4 * 360 + 3 * 12
    height: 640
    spacing: 12

    Component.onCompleted: {
        NorvTest.reset();
        const key = (host, name) =>
            "vless://11111111-2222-3333-4444-555555555555@" + host + ":443?security=tls#" + encodeURIComponent(name);
        NorvTest.addSubscription("Family plan", [key("de1.example", "🇩🇪 Frankfurt"), key("nl1.example", "🇳🇱 Amsterdam")],
                                 { select: true, expiresAt: new Date(Date.now() + 2 * 24 * 3600 * 1000),
                                   downloadBytes: 12.4 * 1024 * 1024 * 1024, totalBytes: 100 * 1024 * 1024 * 1024 });
    }

    function find(item, name) {
        if (item.objectName === name)
            return item;
        for (let i = 0; i < item.children.length; ++i) {
            const found = find(item.children[i], name);
            if (found)
                return found;
        }
        return null;
    }

    component Phone: Rectangle {
        id: phone
        property alias shellHeight: frame.height
        property bool scrolled: false
        width: 360
        height: root.height
        color: AppTheme.colors.border

        Rectangle {
            id: frame
            width: parent.width
            color: AppTheme.colors.background
            clip: true
            AppStateScope {
                anchors.fill: parent
                controller: NorvTest.appState
                MobileShell { id: shell; anchors.fill: parent; appState: NorvTest.appState }
            }
        }

        Timer {
            running: phone.scrolled
            interval: 100
            onTriggered: {
                const view = root.find(shell, "homeLayout");
                if (view)
                    view.contentY = Math.max(0, view.contentHeight - view.height);
            }
        }
    }

    Phone { shellHeight: 600 }
    Phone { shellHeight: 600; scrolled: true }
    Phone { shellHeight: 640 }
    Phone { shellHeight: 640; scrolled: true }
}
