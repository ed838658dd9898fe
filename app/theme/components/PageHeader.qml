pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Layouts
import QtQuick.Templates as T
import Norv

// A page title in the display font with actions at the right, and an
// optional back link above it.
ColumnLayout {
    id: root

    property string title: ""
    property string backLabel: ""
    default property alias actions: actionRow.data

    signal back()

    // Goes back one screen in the nearest stack of pages.
    function goBack() {
        back();
        for (let it = root.parent; it; it = it.parent) {
            if (it instanceof T.StackView) {
                it.pop();
                return;
            }
        }
    }

    Layout.fillWidth: true
    spacing: 6

    T.AbstractButton {
        id: backLink
        visible: root.backLabel.length > 0
        focusPolicy: Qt.StrongFocus
        hoverEnabled: true
        implicitHeight: 32
        implicitWidth: backRow.implicitWidth
        Layout.leftMargin: -4
        onClicked: root.goBack()
        Keys.onReturnPressed: root.goBack()
        Accessible.role: Accessible.Link
        Accessible.name: root.backLabel

        PointingCursor {}

        contentItem: Row {
            id: backRow
            spacing: 2
            opacity: backLink.pressed ? 0.6 : backLink.hovered ? 0.8 : 1

            AppIcon {
                anchors.verticalCenter: parent.verticalCenter
                icon: AppIcons.chevronLeft
                size: 20
                color: AppTheme.colors.accentText
            }
            AppText {
                anchors.verticalCenter: parent.verticalCenter
                text: root.backLabel
                font.pixelSize: 15
                font.weight: Font.Medium
                color: AppTheme.colors.accentText
            }
        }

        FocusRing {
            target: backLink
            radius: 8
            gap: 2
            ringWidth: 2
        }
    }

    RowLayout {
        Layout.fillWidth: true
        spacing: 12

        Text {
            Layout.fillWidth: true
            text: root.title
            font.family: AppTheme.displayFamilyFor(text)
            font.pixelSize: 30
            font.weight: Font.Bold
            color: AppTheme.colors.textPrimary
            elide: Text.ElideRight
            textFormat: Text.PlainText
            Accessible.role: Accessible.Heading
            Accessible.name: text
        }

        // A layout, not a positioner: a Row keeps the width it had when an
        // action showed up while the page was hidden, and pushes the last
        // action past the edge.
        RowLayout {
            id: actionRow
            spacing: 10
            Layout.alignment: Qt.AlignVCenter
        }
    }
}
