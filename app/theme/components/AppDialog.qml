pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Layouts
import QtQuick.Templates as T
import Norv

// A modal dialog: surface, 24-pixel corners with a border, a 22-pixel
// display title, muted 15-pixel text and text buttons at the bottom right.
T.Dialog {
    id: root

    property string text: ""
    property string acceptLabel: ""
    property string rejectLabel: ""
    property bool destructive: false
    // Over an open sheet the window is dimmed already: a second scrim would
    // darken it twice.
    property bool overSheet: false

    parent: T.Overlay.overlay
    anchors.centerIn: parent
    width: Math.min(parent ? parent.width - 48 : 400, 400)
    modal: true
    focus: true
    padding: 24
    topPadding: 24
    bottomPadding: 12
    spacing: 16
    closePolicy: T.Popup.CloseOnEscape | T.Popup.CloseOnPressOutside

    onAboutToShow: {
        const shown = parent ? parent.children : [];
        overSheet = false;
        for (let i = 0; i < shown.length; ++i) {
            if (shown[i].objectName === "sheetScrim" && shown[i].visible)
                overSheet = true;
        }
    }

    implicitWidth: 400
    implicitHeight: contentHeight + topPadding + bottomPadding
                    + (implicitFooterHeight > 0 ? implicitFooterHeight + spacing : 0)

    T.Overlay.modal: Rectangle {
        objectName: "dialogScrim"
        color: root.overSheet ? "transparent" : AppTheme.colors.scrim
    }

    background: Rectangle {
        color: AppTheme.colors.surface
        radius: 24
        border.width: 1
        border.color: AppTheme.colors.border
    }

    contentItem: ColumnLayout {
        spacing: 10

        Text {
            Layout.fillWidth: true
            visible: text.length > 0
            text: root.title
            font.family: AppTheme.displayFamilyFor(text)
            font.pixelSize: 22
            font.weight: Font.Bold
            color: AppTheme.colors.textPrimary
            wrapMode: Text.Wrap
            textFormat: Text.PlainText
            Accessible.role: Accessible.Heading
            Accessible.name: text
        }
        AppText {
            Layout.fillWidth: true
            visible: text.length > 0
            text: root.text
            font.pixelSize: 15
            color: AppTheme.colors.textMuted
            wrapMode: Text.Wrap
            elide: Text.ElideNone
            verticalAlignment: Text.AlignTop
            lineHeight: 1.15
        }
    }

    footer: RowLayout {
        spacing: 4

        Item { Layout.fillWidth: true }
        AppTextButton {
            objectName: "dialogReject"
            visible: root.rejectLabel.length > 0
            text: root.rejectLabel
            Layout.bottomMargin: 12
            onClicked: root.reject()
        }
        AppTextButton {
            objectName: "dialogAccept"
            visible: root.acceptLabel.length > 0
            text: root.acceptLabel
            color: root.destructive ? AppTheme.colors.negativeText : AppTheme.colors.accentText
            Layout.rightMargin: 12
            Layout.bottomMargin: 12
            onClicked: root.accept()
        }
    }

    enter: Transition {
        NumberAnimation { property: "opacity"; from: 0; to: 1; duration: AppTheme.reduceMotion ? 0 : 150 }
        NumberAnimation { property: "scale"; from: 0.96; to: 1; duration: AppTheme.reduceMotion ? 0 : 150; easing.type: Easing.OutCubic }
    }
    exit: Transition {
        NumberAnimation { property: "opacity"; from: 1; to: 0; duration: AppTheme.reduceMotion ? 0 : 120 }
    }
}
