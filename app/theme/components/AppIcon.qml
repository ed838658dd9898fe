pragma ComponentBehavior: Bound
import QtQuick
import Norv

// An outline icon drawn square at `size`; hidden from assistive technology
// unless it has a label.
IconPainter {
    id: root

    property real size: 24
    property string label: ""

    implicitWidth: size
    implicitHeight: size
    color: AppTheme.colors.textPrimary

    Accessible.role: Accessible.Graphic
    Accessible.name: label
    Accessible.ignored: label.length === 0
}
