pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Templates as T
import Norv

// A tooltip: a textPrimary box with 12-pixel corners and 13-pixel text in
// the background colour.
T.ToolTip {
    id: root

    x: parent ? (parent.width - implicitWidth) / 2 : 0
    y: -implicitHeight - 8
    implicitWidth: Math.min(implicitContentWidth + leftPadding + rightPadding, 320)
    implicitHeight: implicitContentHeight + topPadding + bottomPadding
    margins: 8
    leftPadding: 10
    rightPadding: 10
    topPadding: 6
    bottomPadding: 6
    delay: 500
    timeout: -1
    closePolicy: T.Popup.CloseOnEscape | T.Popup.CloseOnPressOutsideParent | T.Popup.CloseOnReleaseOutsideParent

    contentItem: Text {
        text: root.text
        font.family: AppTheme.fontFamily
        font.pixelSize: 13
        font.weight: Font.Medium
        color: AppTheme.colors.background
        wrapMode: Text.Wrap
        textFormat: Text.PlainText
    }

    background: Rectangle {
        color: AppTheme.colors.textPrimary
        radius: 12
    }

    enter: Transition {
        NumberAnimation { property: "opacity"; from: 0; to: 1; duration: AppTheme.reduceMotion ? 0 : 120 }
    }
    exit: Transition {
        NumberAnimation { property: "opacity"; from: 1; to: 0; duration: AppTheme.reduceMotion ? 0 : 100 }
    }
}
