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
            onOpenServers: root.selectTab(1)
        }

        ServersScreen {
            objectName: "serversTab"
            onServerChosen: () => root.selectTab(0)
        }

        T.StackView {
            id: settingsStack
            objectName: "settingsStack"
            clip: true

            initialItem: SettingsScreen {
                showAccount: true
            }
        }
    }

    FloatingTabBar {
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
