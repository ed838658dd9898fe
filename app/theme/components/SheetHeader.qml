pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Layouts
import QtQuick.Templates as T
import Norv

// A sheet's title and subtitle, with the round close button when closable.
RowLayout {
    id: root

    property string title: ""
    property string subtitle: ""
    property bool closable: true

    signal closeRequested()

    spacing: 12

    ColumnLayout {
        Layout.fillWidth: true
        Layout.alignment: Qt.AlignTop
        spacing: 4

        Text {
            Layout.fillWidth: true
            visible: text.length > 0
            text: root.title
            font.family: AppTheme.displayFamilyFor(text)
            font.pixelSize: 22
            font.weight: Font.Bold
            color: AppTheme.colors.textPrimary
            wrapMode: Text.Wrap
            maximumLineCount: 2
            elide: Text.ElideRight
            textFormat: Text.PlainText
            Accessible.role: Accessible.Heading
            Accessible.name: text
        }
        AppText {
            Layout.fillWidth: true
            visible: text.length > 0
            text: root.subtitle
            font.pixelSize: 14
            color: AppTheme.colors.textMuted
            wrapMode: Text.Wrap
            maximumLineCount: 3
        }
    }

    T.AbstractButton {
        id: close
        objectName: "sheetClose"
        visible: root.closable
        Layout.alignment: Qt.AlignTop
        implicitWidth: 30
        implicitHeight: 30
        focusPolicy: Qt.StrongFocus
        hoverEnabled: true
        onClicked: root.closeRequested()
        Keys.onReturnPressed: root.closeRequested()
        Accessible.role: Accessible.Button
        Accessible.name: L10n.s.closeLabel

        PointingCursor {}

        background: Rectangle {
            radius: width / 2
            color: AppTheme.colors.surfaceRaised

            Rectangle {
                anchors.fill: parent
                radius: width / 2
                color: AppTheme.colors.textPrimary
                opacity: close.pressed ? 0.12 : close.hovered ? 0.06 : 0
            }
        }
        contentItem: Item {
            AppIcon {
                anchors.centerIn: parent
                icon: AppIcons.close
                size: 14
                color: AppTheme.colors.textSecondary
            }
        }

        FocusRing {
            target: close
            circle: true
        }
        AppToolTip {
            text: close.Accessible.name
            visible: close.hovered
        }
    }
}
