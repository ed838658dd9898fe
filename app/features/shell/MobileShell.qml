import QtQuick
import QtQuick.Layouts
import QtQuick.Templates as T
import Norv

// Three tabs under a floating tab bar: connection, servers, settings. All
// three stay alive while hidden. The second and third are built after the
// first frame (or as soon as one is chosen), so that the window shows sooner.
Item {
    id: root

    property AppState appState: null
    property int currentTab: 0
    property real bottomInset: 0
    // Content ends this far above the bottom, so that its last line can be
    // read and reached above the floating tab bar.
    readonly property real safeAreaBottom: tabBar.clearance + 12
    readonly property T.StackView settingsStack: settingsLoader.item as T.StackView
    // Set after the first frame, or as soon as another tab is chosen.
    property bool otherTabsWanted: false

    function selectTab(index) {
        if (index === currentTab) {
            if (index === 2 && settingsStack)
                settingsStack.pop(null, T.StackView.Immediate);
            return;
        }
        otherTabsWanted = true;
        currentTab = index;
        if (index === 1 && appState)
            appState.probeLatenciesAsync([]);
    }

    // The back action: closes a stacked settings page, else returns to the
    // first tab. On the first tab it is not ours to take.
    function back() {
        if (currentTab === 0)
            return false;
        if (currentTab === 2 && settingsStack && settingsStack.depth > 1)
            settingsStack.pop();
        else
            selectTab(0);
        return true;
    }

    StackLayout {
        id: tabs
        anchors.fill: parent
        currentIndex: root.currentTab

        HomeScreen {
            objectName: "homeTab"
            safeAreaBottom: root.safeAreaBottom
            onOpenServers: root.selectTab(1)
        }

        // By address, so that their types too load after the first frame.
        TabLoader {
            active: root.otherTabsWanted
            // A tab chosen while it is still being built is finished at once.
            asynchronous: root.currentTab !== 1
            safeAreaBottom: root.safeAreaBottom
            Component.onCompleted: setSource(Qt.resolvedUrl("../servers/ServersScreen.qml"), {
                "objectName": "serversTab",
                "onServerChosen": () => root.selectTab(0)
            })
        }

        TabLoader {
            id: settingsLoader
            active: root.otherTabsWanted
            asynchronous: root.currentTab !== 2
            safeAreaBottom: root.safeAreaBottom
            Component.onCompleted: setSource(Qt.resolvedUrl("../settings/SettingsStack.qml"), {"showAccount": true})
        }
    }

    Connections {
        target: root.Window.window
        enabled: !root.otherTabsWanted
        function onFrameSwapped() {
            root.otherTabsWanted = true;
        }
    }

    FloatingTabBar {
        id: tabBar
        objectName: "tabBar"
        currentIndex: root.currentTab
        bottomInset: root.bottomInset
        items: [
            {iconData: AppIcons.power, label: L10n.s.shellConnection},
            {iconData: AppIcons.globe, label: L10n.s.serversTitle},
            {iconData: AppIcons.gear, label: L10n.s.shellSettings}
        ]
        onTabSelected: index => root.selectTab(index)
    }

    BackAction {
        enabled: root.currentTab !== 0
        handler: () => root.back()
    }
}
