import QtQuick

// A tab of the mobile shell loaded by address, kept clear of the tab bar.
Loader {
    id: root

    property real safeAreaBottom: 0

    Binding {
        target: root.item
        property: "safeAreaBottom"
        value: root.safeAreaBottom
        when: root.status === Loader.Ready
    }
}
