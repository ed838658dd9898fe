pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Templates as T
import Norv

// A text field: surface fill, fully rounded, strong border that turns accent
// (1.5 pixels) when focused and negative on error; at least 44 pixels tall.
T.TextField {
    id: root

    property bool error: false

    implicitWidth: 280
    implicitHeight: Math.max(44, contentHeight + topPadding + bottomPadding)
    leftPadding: 18
    rightPadding: 18
    topPadding: 10
    bottomPadding: 10
    font.family: AppTheme.fontFamily
    font.pixelSize: 15
    color: AppTheme.colors.textPrimary
    placeholderTextColor: AppTheme.colors.textFaint
    selectionColor: AppTheme.colors.accentSoftStrong
    selectedTextColor: AppTheme.colors.textPrimary
    verticalAlignment: TextInput.AlignVCenter
    selectByMouse: true

    Accessible.role: Accessible.EditableText
    Accessible.name: placeholderText

    PlaceholderText {
        x: root.leftPadding
        y: root.topPadding
        width: root.width - root.leftPadding - root.rightPadding
        height: root.height - root.topPadding - root.bottomPadding
        text: root.placeholderText
        font: root.font
        color: root.placeholderTextColor
        verticalAlignment: root.verticalAlignment
        elide: Text.ElideRight
        visible: !root.length && !root.preeditText
    }

    background: Rectangle {
        radius: height / 2
        color: AppTheme.colors.surface
        border.width: root.error || root.activeFocus ? 1.5 : 1
        border.color: root.error ? AppTheme.colors.negative
                                 : root.activeFocus ? AppTheme.colors.accent : AppTheme.colors.borderStrong
    }
}
