pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Templates as T
import Norv

// A text-only button in the accent text colour, fully rounded, at least 44
// pixels tall.
T.Button {
    id: root

    property color color: AppTheme.colors.accentText

    implicitWidth: Math.max(64, implicitContentWidth + leftPadding + rightPadding)
    implicitHeight: Math.max(44, implicitContentHeight + topPadding + bottomPadding)
    leftPadding: 16
    rightPadding: 16
    focusPolicy: Qt.StrongFocus
    hoverEnabled: true
    opacity: enabled ? 1 : 0.5

    Keys.onReturnPressed: clicked()
    Keys.onEnterPressed: clicked()

    Accessible.role: Accessible.Button
    Accessible.name: text

    contentItem: Text {
        text: root.text
        font.family: AppTheme.fontFamily
        font.pixelSize: 15
        font.weight: Font.DemiBold
        color: root.color
        horizontalAlignment: Text.AlignHCenter
        verticalAlignment: Text.AlignVCenter
        elide: Text.ElideRight
        textFormat: Text.PlainText
    }

    background: Rectangle {
        radius: height / 2
        color: root.color
        opacity: root.pressed ? 0.14 : root.hovered ? 0.08 : 0
    }

    PointingCursor {
        enabled: root.enabled
    }

    FocusRing {
        target: root
        radius: root.height / 2
        gap: 2
        ringWidth: 2
    }
}
