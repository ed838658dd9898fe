pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Layouts
import QtQuick.Templates as T
import Norv

// A scrolling page: its header first, then the controls below it.
T.Page {
    id: root

    property string backLabel: ""
    property list<Item> actions
    default property alias content: column.data
    property real safeAreaTop: 0
    property real safeAreaBottom: 0
    property real maxContentWidth: 720

    readonly property PageHeader pageHeader: header

    background: Rectangle { color: AppTheme.colors.background }

    Flickable {
        id: flick
        anchors.fill: parent
        contentWidth: width
        contentHeight: body.implicitHeight + root.safeAreaTop + root.safeAreaBottom + 24 + 32
        boundsBehavior: Flickable.StopAtBounds
        clip: true

        T.ScrollBar.vertical: AppScrollBar {
            // Ends above what floats over the bottom (the mobile tab bar).
            bottomPadding: 2 + root.safeAreaBottom
        }

        KeepFocusInView {
            flickable: flick
            topClear: root.safeAreaTop
            bottomClear: root.safeAreaBottom
        }

        ColumnLayout {
            id: body
            x: Math.max(20, (flick.width - width) / 2)
            y: root.safeAreaTop + 24
            width: Math.min(flick.width - 40, root.maxContentWidth)
            spacing: 16

            PageHeader {
                id: header
                title: root.title
                backLabel: root.backLabel
                actions: root.actions
                Layout.bottomMargin: 4
            }

            ColumnLayout {
                id: column
                Layout.fillWidth: true
                spacing: 12
            }
        }
    }
}
