pragma ComponentBehavior: Bound
import QtQuick
import Norv

// An outline icon drawn square at `size`; hidden from assistive technology
// unless it has a label. Without a colour of its own it takes the
// `iconColor` of the nearest control around it, else textPrimary.
IconPainter {
    id: root

    property real size: 24
    property string label: ""

    implicitWidth: size
    implicitHeight: size
    color: {
        for (let it = parent; it; it = it.parent) {
            if (it.iconColor !== undefined)
                return it.iconColor;
        }
        return AppTheme.colors.textPrimary;
    }

    Accessible.role: Accessible.Graphic
    Accessible.name: label
    Accessible.ignored: label.length === 0
}
