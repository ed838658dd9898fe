pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Layouts
import Norv

// A pill of equal tabs floating above the bottom edge of its parent.
Item {
    id: root

    // [{iconData, label}]
    property var items: []
    property int currentIndex: 0
    property real bottomInset: 0
    // How much of its parent's bottom the bar covers.
    readonly property real clearance: height + anchors.bottomMargin

    signal tabSelected(int index)

    anchors.horizontalCenter: parent ? parent.horizontalCenter : undefined
    anchors.bottom: parent ? parent.bottom : undefined
    anchors.bottomMargin: Math.max(28, bottomInset + 8)
    width: Math.min(parent ? parent.width - 32 : 480, 480)
    height: 64

    Accessible.role: Accessible.PageTabList

    SoftShadow {
        anchors.fill: parent
        anchors.margins: -extent
        color: "#30000000"
        blur: 24
        spread: -6
        offsetY: 8
        cornerRadius: pill.radius
    }

    // Opaque: through a tint alone the list below reads sharp under the
    // labels, and blurring it takes a shader effect, which the software
    // renderer does not run.
    Rectangle {
        id: pill
        objectName: "tabBarPill"
        anchors.fill: parent
        radius: height / 2
        color: AppTheme.colors.surface
        border.width: 1
        border.color: AppTheme.colors.border
    }

    RowLayout {
        anchors.fill: parent
        anchors.margins: 4
        spacing: 0

        Repeater {
            model: root.items

            TabButton {
                required property var modelData
                required property int index
                objectName: "tab" + index
                Layout.fillWidth: true
                Layout.fillHeight: true
                Layout.preferredWidth: 1
                iconData: modelData.iconData
                label: modelData.label
                selected: index === root.currentIndex
                onClicked: root.tabSelected(index)
            }
        }
    }
}
