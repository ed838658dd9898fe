pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Layouts
import QtQuick.Templates as T
import Norv

// A full-width action row of a sheet; destructive ones are red.
T.AbstractButton {
    id: root

    property appIconData iconData
    property var handler: null
    property bool destructive: false
    property bool dividerAbove: false
    property bool loading: false

    readonly property color tint: destructive ? AppTheme.colors.negativeText : AppTheme.colors.accentText
    readonly property color iconColor: tint

    function activate() {
        if (handler && !loading)
            handler();
    }

    enabled: handler !== null
    opacity: enabled ? 1 : 0.5
    Layout.fillWidth: true
    implicitWidth: 320
    implicitHeight: Math.max(52, implicitContentHeight + topPadding + bottomPadding)
    leftPadding: 12
    rightPadding: 12
    topPadding: dividerAbove ? 9 : 8
    bottomPadding: 8
    focusPolicy: Qt.StrongFocus
    hoverEnabled: true

    onClicked: activate()
    Keys.onReturnPressed: activate()
    Keys.onEnterPressed: activate()

    Accessible.role: Accessible.Button
    Accessible.name: text
    Accessible.onPressAction: activate()

    background: Item {
        Rectangle {
            visible: root.dividerAbove
            anchors.left: parent.left
            anchors.right: parent.right
            anchors.top: parent.top
            height: 1
            color: AppTheme.colors.border
        }
        Rectangle {
            anchors.fill: parent
            anchors.topMargin: root.dividerAbove ? 5 : 0
            radius: 14
            color: root.tint
            opacity: root.loading ? 0 : root.pressed ? 0.12 : root.hovered ? 0.07 : 0
        }
    }

    contentItem: RowLayout {
        spacing: 12

        Item {
            implicitWidth: 22
            implicitHeight: 22
            Layout.alignment: Qt.AlignVCenter

            AppIcon {
                anchors.fill: parent
                visible: !root.loading
                icon: root.iconData
                size: 22
                color: root.tint
            }
            AppSpinner {
                anchors.centerIn: parent
                visible: root.loading
                size: 18
                color: root.tint
            }
        }
        AppText {
            Layout.fillWidth: true
            text: root.text
            font.pixelSize: 16
            font.weight: Font.Medium
            color: root.tint
        }
    }

    PointingCursor {
        enabled: root.enabled && !root.loading
    }

    FocusRing {
        target: root
        radius: 14
        gap: 2
        ringWidth: 2
    }
}
