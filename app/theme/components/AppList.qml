pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Layouts
import Norv

// A bordered card of rows separated by hairlines that start `inset` pixels
// from the left (70 for rows that lead with a 40-pixel chip).
Rectangle {
    id: root

    default property alias rows: column.data
    property real inset: 0

    implicitWidth: column.implicitWidth
    implicitHeight: column.implicitHeight
    radius: 24
    color: AppTheme.colors.surface
    border.width: 1
    border.color: AppTheme.colors.border

    Accessible.role: Accessible.List

    ColumnLayout {
        id: column
        anchors.fill: parent
        spacing: 0
    }

    // Hairlines above every shown row but the first. The column stacks
    // shown rows without gaps, so a row has one shown before it exactly when
    // it does not sit at the top. Each line reads only its own row: while the
    // list is torn down the column goes first.
    Repeater {
        model: column.children

        Rectangle {
            required property Item modelData

            visible: modelData !== null && modelData.visible && modelData.height > 0 && modelData.y > 0
            x: root.inset
            y: modelData ? modelData.y : 0
            width: root.width - root.inset
            height: 1
            color: AppTheme.colors.border
        }
    }
}
