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

    // Hairlines above every shown row but the first.
    Repeater {
        model: column.children.length

        Rectangle {
            id: line
            required property int index
            readonly property Item row: index < column.children.length ? column.children[index] : null
            readonly property bool shown: {
                if (!row || !row.visible || row.height <= 0)
                    return false;
                for (let i = 0; i < index; ++i) {
                    const before = column.children[i];
                    if (before.visible && before.height > 0)
                        return true;
                }
                return false;
            }

            visible: shown
            x: root.inset
            y: row ? row.y : 0
            width: root.width - root.inset
            height: 1
            color: AppTheme.colors.border
        }
    }
}
