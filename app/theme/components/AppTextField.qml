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
    // A hint too long for one line wraps, and the field grows to show it
    // whole; it keeps that height while text is typed.
    implicitHeight: Math.max(44, contentHeight + topPadding + bottomPadding,
                             placeholder.implicitHeight + topPadding + bottomPadding)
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
    // Disabled (while busy, say) it fades like a disabled button.
    opacity: enabled ? 1 : 0.5

    Accessible.role: Accessible.EditableText
    Accessible.name: placeholderText

    PlaceholderText {
        id: placeholder
        objectName: "placeholder"
        // On two lines a smaller size keeps the field from growing much.
        readonly property bool oneLine: hintMetrics.advanceWidth <= width

        x: root.leftPadding
        y: root.topPadding
        width: root.width - root.leftPadding - root.rightPadding
        height: root.height - root.topPadding - root.bottomPadding
        text: root.placeholderText
        font.family: root.font.family
        font.pixelSize: oneLine ? root.font.pixelSize : 13
        color: root.placeholderTextColor
        verticalAlignment: root.verticalAlignment
        wrapMode: Text.Wrap
        lineHeight: oneLine ? 1 : 0.95
        visible: !root.length && !root.preeditText

        TextMetrics {
            id: hintMetrics
            font: root.font
            text: root.placeholderText
        }
    }

    background: Rectangle {
        radius: height / 2
        color: AppTheme.colors.surface
        border.width: root.error || root.activeFocus ? 1.5 : 1
        border.color: root.error ? AppTheme.colors.negative
                                 : root.activeFocus ? AppTheme.colors.accent : AppTheme.colors.borderStrong
    }
}
