pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Layouts
import Norv

// A label at the left and a bold value at the right, at least 48 pixels tall.
RowLayout {
    id: root

    property string label: ""
    property string value: ""
    property color valueColor: AppTheme.colors.textPrimary

    Layout.fillWidth: true
    Layout.minimumHeight: 48
    spacing: 12

    Accessible.role: Accessible.StaticText
    Accessible.name: label + ": " + value

    AppText {
        text: root.label
        color: AppTheme.colors.textMuted
        font.pixelSize: 15
    }
    NumText {
        objectName: "infoValue"
        Layout.fillWidth: true
        text: root.value
        color: root.valueColor
        font.weight: Font.Bold
        horizontalAlignment: Text.AlignRight
        elide: Text.ElideRight
    }
}
