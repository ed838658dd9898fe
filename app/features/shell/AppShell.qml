import QtQuick
import Norv

// The screen behind "/": the desktop shell from 900 pixels wide, the mobile
// one below. Crossing the line builds the other shell afresh.
Item {
    id: root

    property AppState appState: AppStateScope.appState
    readonly property bool desktop: ShellRules.isDesktopWidth(width)
    readonly property Item shell: loader.item
    // What the shell covers at the bottom; notices float above it.
    readonly property real safeAreaBottom: !desktop && shell ? shell.safeAreaBottom : 0

    // By address: only the shell shown has its types loaded.
    Loader {
        id: loader
        anchors.fill: parent
        source: Qt.resolvedUrl(root.desktop ? "DesktopShell.qml" : "MobileShell.qml")
    }

    Binding {
        target: loader.item
        property: "appState"
        value: root.appState
        when: loader.status === Loader.Ready
    }
}
