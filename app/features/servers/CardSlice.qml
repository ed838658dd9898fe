pragma ComponentBehavior: Bound
import QtQuick
import Norv

// The part of a list card behind one row: rounded corners only at the
// card's ends, the border at the sides, and a hairline above every row but
// the first that starts `inset` pixels in.
Item {
    id: root

    property bool cardTop: false
    property bool cardBottom: false
    property real inset: 70

    clip: true

    Rectangle {
        x: 0
        y: root.cardTop ? 0 : -radius
        width: root.width
        height: root.height + (root.cardTop ? 0 : radius) + (root.cardBottom ? 0 : radius)
        radius: 24
        color: AppTheme.colors.surface
        border.width: 1
        border.color: AppTheme.colors.border
    }
    Rectangle {
        visible: !root.cardTop
        x: root.inset
        y: 0
        width: root.width - root.inset - 1
        height: 1
        color: AppTheme.colors.border
    }
}
