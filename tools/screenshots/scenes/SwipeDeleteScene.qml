import QtQuick
import QtQuick.Templates as T
import Norv
import NorvTest

// A lone standalone key swiped open, its deletion waiting for the answer:
// the red keeps to the card's rounded corners.
Rectangle {
    id: root

    width: 400
    height: 560
    color: AppTheme.colors.background

    property bool seeded: false

    Component.onCompleted: {
        NorvTest.reset();
        NorvTest.addKey("trojan://secret@sg1.example:443#" + encodeURIComponent("🇸🇬 Singapore"));
        root.seeded = true;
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

    AppStateScope {
        id: scope
        anchors.fill: parent
        controller: root.seeded ? NorvTest.appState : null
        ServersScreen { anchors.fill: parent }
    }

    Timer {
        running: root.seeded
        interval: 50
        repeat: true
        onTriggered: {
            const row = root.find(scope, "dismissibleServer");
            if (!row)
                return;
            stop();
            row.swipe.open(row.mirrored ? T.SwipeDelegate.Left : T.SwipeDelegate.Right);
        }
    }
}
