import QtQuick
import Norv
import NorvTest

// The servers tab at 360x600 walked with Tab: the focused row, far down the
// list, has scrolled into view above the floating tab bar, and no list text
// reads through the bar.
Rectangle {
    id: root

    // Presses of Tab the renderer sends before the picture.
    readonly property int tabPresses: 14

    width: 360
    height: 600
    color: AppTheme.colors.background

    property bool seeded: false

    Component.onCompleted: {
        NorvTest.reset();
        const key = (host, name) =>
            "vless://11111111-2222-3333-4444-555555555555@" + host + ":443?security=tls#" + encodeURIComponent(name);
        const names = ["🇩🇪 Frankfurt 1", "🇩🇪 Frankfurt 2", "🇳🇱 Amsterdam", "🇫🇮 Helsinki", "🇸🇪 Stockholm",
                       "🇵🇱 Warsaw", "🇫🇷 Paris", "🇬🇧 London", "🇺🇸 New York", "🇯🇵 Tokyo"];
        NorvTest.addSubscription("Norv Cloud", names.map((name, i) => key("s" + i + ".example", name)), {select: true});
        root.seeded = true;
        shell.selectTab(1);
    }

    AppStateScope {
        anchors.fill: parent
        controller: root.seeded ? NorvTest.appState : null
        MobileShell { id: shell; anchors.fill: parent; appState: root.seeded ? NorvTest.appState : null }
    }
}
