pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Layouts
import Norv

// The note below a group of rows.
AppText {
    Layout.fillWidth: true
    Layout.topMargin: 8
    leftPadding: 16
    rightPadding: 16
    font.pixelSize: 13
    color: AppTheme.colors.textMuted
    wrapMode: Text.Wrap
    elide: Text.ElideNone
    lineHeight: 1.15
}
