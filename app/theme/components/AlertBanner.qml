pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Layouts
import Norv

// A warning with one action, on the soft negative fill.
Rectangle {
    id: root

    property string text: ""
    property string buttonLabel: ""
    property var handler: null

    Layout.fillWidth: true
    implicitWidth: 360
    implicitHeight: row.implicitHeight + 24
    radius: 16
    color: AppTheme.colors.negativeSoft

    Accessible.role: Accessible.AlertMessage
    Accessible.name: text

    RowLayout {
        id: row
        anchors.fill: parent
        anchors.leftMargin: 16
        anchors.rightMargin: 12
        anchors.topMargin: 12
        anchors.bottomMargin: 12
        spacing: 12

        AppIcon {
            icon: AppIcons.clock
            size: 22
            color: AppTheme.colors.negativeText
            Layout.alignment: Qt.AlignVCenter
        }
        AppText {
            Layout.fillWidth: true
            text: root.text
            font.pixelSize: 14
            font.weight: Font.Medium
            wrapMode: Text.Wrap
            elide: Text.ElideNone
        }
        AppButton {
            text: root.buttonLabel
            handler: root.handler
            variant: AppButton.Primary
            size: AppButton.Md
            Layout.alignment: Qt.AlignVCenter
        }
    }
}
