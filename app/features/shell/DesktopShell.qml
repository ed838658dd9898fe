pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Layouts
import QtQuick.Templates as T
import Norv

// A fixed sidebar beside one of three sections: the VPN page, routing and
// settings. All three stay alive while hidden.
Item {
    id: root

    property AppState appState: null
    property int currentSection: 0
    readonly property T.StackView settingsStack: settingsStack
    // A probe waits for the next frame so the page is drawn first.
    property bool probePending: false

    function selectSection(index) {
        if (index === currentSection) {
            if (index === 2)
                settingsStack.pop(null, T.StackView.Immediate);
            return;
        }
        currentSection = index;
        if (index === 0)
            scheduleProbe();
    }

    function scheduleProbe() {
        probePending = true;
        if (root.Window.window)
            root.Window.window.update();
    }

    function back() {
        if (currentSection === 2 && settingsStack.depth > 1) {
            settingsStack.pop();
            return true;
        }
        return false;
    }

    Component.onCompleted: scheduleProbe()

    Connections {
        target: root.Window.window
        enabled: root.probePending
        function onFrameSwapped() {
            root.probePending = false;
            if (root.appState)
                root.appState.probeLatenciesAsync([]);
        }
    }

    Connections {
        target: AppTheme
        function onDarkChanged() {
            if (root.currentSection === 0)
                root.scheduleProbe();
        }
    }

    Rectangle {
        anchors.fill: parent
        color: AppTheme.colors.background
    }

    Rectangle {
        id: sidebar
        objectName: "sidebar"
        width: 232
        anchors.top: parent.top
        anchors.bottom: parent.bottom
        color: AppTheme.colors.background

        ColumnLayout {
            anchors.fill: parent
            anchors.margins: 16
            anchors.topMargin: 24
            spacing: 4

            RowLayout {
                Layout.leftMargin: 6
                Layout.bottomMargin: 20
                spacing: 10

                GhostMark {
                    size: 30
                }
                AppText {
                    text: L10n.s.shellProductName
                    font.family: AppTheme.displayFamilyFor(text)
                    font.pixelSize: 20
                    font.weight: Font.Bold
                }
            }

            Repeater {
                model: [
                    {iconData: AppIcons.power, label: L10n.s.shellConnection, section: 0},
                    {iconData: AppIcons.routeArrows, label: L10n.s.shellRouting, section: 1},
                    {iconData: AppIcons.gear, label: L10n.s.shellSettings, section: 2}
                ]

                NavItem {
                    required property var modelData
                    objectName: "nav" + modelData.section
                    Layout.fillWidth: true
                    iconData: modelData.iconData
                    label: modelData.label
                    selected: root.currentSection === modelData.section
                    onClicked: root.selectSection(modelData.section)
                }
            }

            NavItem {
                objectName: "navAccount"
                Layout.fillWidth: true
                iconData: AppIcons.person
                label: L10n.s.shellAccount
                onClicked: ShellRules.openAccount(root)
            }

            Item {
                Layout.fillHeight: true
            }
        }
    }

    Rectangle {
        objectName: "sidebarLine"
        x: sidebar.width
        width: 1
        height: parent.height
        color: AppTheme.colors.border
    }

    StackLayout {
        id: sections
        x: sidebar.width + 1
        width: parent.width - x
        height: parent.height
        currentIndex: root.currentSection

        VpnPage {
            objectName: "vpnPage"
            appState: root.appState
        }

        RoutingScreen {
            objectName: "routingSection"
        }

        SettingsStack {
            id: settingsStack
        }
    }

    BackAction {
        enabled: root.currentSection === 2 && settingsStack.depth > 1
        handler: () => root.back()
    }
}
