pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Layouts
import QtQuick.Templates as T
import Norv

// A sidebar entry: icon and label on a pill; the selected one on the accent fill.
T.AbstractButton {
    id: root

    property var iconData
    property string label: ""
    property bool selected: false

    readonly property color iconColor: selected ? AppTheme.colors.accentText : AppTheme.colors.textSecondary

    implicitHeight: 44
    leftPadding: 14
    rightPadding: 14
    focusPolicy: Qt.StrongFocus
    hoverEnabled: true

    Accessible.role: Accessible.Button
    Accessible.name: label
    Accessible.checkable: true
    Accessible.checked: selected

    background: Rectangle {
        radius: height / 2
        color: root.selected ? AppTheme.colors.accentSoft
                             : Qt.rgba(AppTheme.colors.textPrimary.r, AppTheme.colors.textPrimary.g,
                                       AppTheme.colors.textPrimary.b, root.pressed ? 0.07 : root.hovered ? 0.04 : 0)
    }

    contentItem: RowLayout {
        spacing: 12

        AppIcon {
            icon: root.iconData
            size: 20
            color: root.iconColor
        }
        AppText {
            Layout.fillWidth: true
            text: root.label
            color: root.iconColor
            font.pixelSize: 15
            font.weight: root.selected ? Font.DemiBold : Font.Medium
            maximumLineCount: 1
            elide: Text.ElideRight
        }
    }

    PointingCursor {
        enabled: root.enabled
    }

    FocusRing {
        target: root
        radius: height / 2
        gap: 2
        ringWidth: 2
    }
}
