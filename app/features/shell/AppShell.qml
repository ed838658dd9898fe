import QtQuick
import Norv

// The screen behind "/": the desktop shell from 900 pixels wide, the mobile
// one below. Crossing the line builds the other shell afresh.
Item {
    id: root

    property var appState: AppStateScope.appState
    readonly property bool desktop: ShellRules.isDesktopWidth(width)
    readonly property Item shell: loader.item
    // What the shell covers at the bottom; notices float above it.
    readonly property real safeAreaBottom: !desktop && shell ? shell.safeAreaBottom : 0

    Loader {
        id: loader
        anchors.fill: parent
        sourceComponent: root.desktop ? desktopShell : mobileShell
    }

    Component {
        id: mobileShell
        MobileShell {
            appState: root.appState
        }
    }

    Component {
        id: desktopShell
        DesktopShell {
            appState: root.appState
        }
    }
}
