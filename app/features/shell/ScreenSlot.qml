pragma ComponentBehavior: Bound
import QtQuick
import Norv

// Holds a screen of another area, created by its type name and filling the
// slot. `properties` are set on it when it has them.
Item {
    id: root

    property string typeName: ""
    property var properties: ({})
    property QtObject screen: null

    Component.onCompleted: {
        screen = ShellRules.createScreen(typeName, root, properties);
        if (screen && screen.anchors)
            screen.anchors.fill = root;
    }
}
