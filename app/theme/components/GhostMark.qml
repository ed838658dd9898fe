pragma ComponentBehavior: Bound
import QtQuick
import Norv

// The ghost logo, drawn square at `size` in one colour.
GhostPainter {
    property real size: 48

    implicitWidth: size
    implicitHeight: size
    color: AppTheme.colors.textPrimary

    Accessible.role: Accessible.Graphic
    Accessible.name: "Norv VPN"
}
