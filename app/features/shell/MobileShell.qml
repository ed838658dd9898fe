pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Layouts
import QtQuick.Templates as T
import Norv

// Three tabs under a floating tab bar: connection, servers, settings. All
// three stay alive while hidden.
Item {
    id: root

    property var appState: null
    property int currentTab: 0
    property real bottomInset: 0
    // Content ends this far above the bottom, so that its last line can be
    // read and reached above the floating tab bar.
    readonly property real safeAreaBottom: tabBar.clearance + 12
    readonly property T.StackView settingsStack: settingsStack

    function selectTab(index) {
        if (index === currentTab) {
            if (index === 2)
                settingsStack.pop(null, T.StackView.Immediate);
            return;
        }
        currentTab = index;
        if (index === 1 && appState)
            appState.probeLatenciesAsync([]);
    }

    // The back action: closes a stacked settings page, else returns to the
    // first tab. On the first tab it is not ours to take.
    function back() {
        if (currentTab === 0)
            return false;
        if (currentTab === 2 && settingsStack.depth > 1)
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

        ServersScreen {
            objectName: "serversTab"
            safeAreaBottom: root.safeAreaBottom
            onServerChosen: () => root.selectTab(0)
        }

        T.StackView {
            id: settingsStack
            objectName: "settingsStack"
            clip: true

            initialItem: SettingsScreen {
                showAccount: true
                safeAreaBottom: root.safeAreaBottom
            }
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
