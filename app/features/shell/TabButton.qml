pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Templates as T
import Norv

// One tab of the floating bar: icon above a one-line label; the selected tab
// sits on an accent pill.
T.AbstractButton {
    id: root

    property var iconData
    property string label: ""
    property bool selected: false

    readonly property color iconColor: selected ? AppTheme.colors.accentText : AppTheme.colors.textMuted

    focusPolicy: Qt.TabFocus
    hoverEnabled: true

    Accessible.role: Accessible.Button
    Accessible.name: label
    Accessible.checkable: true
    Accessible.checked: selected

    background: Rectangle {
        anchors.fill: parent
        anchors.margins: 6
        radius: height / 2
        color: root.selected ? AppTheme.colors.accentSoft : "transparent"
        Behavior on color { ColorAnimation { duration: AppTheme.reduceMotion ? 0 : 160 } }
    }

    contentItem: Item {
        Column {
            anchors.centerIn: parent
            width: parent.width - 16
            spacing: 2

            AppIcon {
                anchors.horizontalCenter: parent.horizontalCenter
                icon: root.iconData
                size: 22
                color: root.iconColor
            }
            AppText {
                objectName: "tabLabel"
                width: parent.width
                text: root.label
                color: root.iconColor
                font.pixelSize: 11
                font.weight: root.selected ? Font.DemiBold : Font.Medium
                horizontalAlignment: Text.AlignHCenter
                maximumLineCount: 1
                elide: Text.ElideRight
            }
        }
    }

    PointingCursor {
        enabled: root.enabled
    }

    FocusRing {
        target: root
        radius: height / 2
        gap: -4
        ringWidth: 2
    }
}
