pragma ComponentBehavior: Bound
import QtQuick
import Norv

// A value at the right of a row: muted, tabular figures, one line, cut
// before the row's title is.
NumText {
    elide: Text.ElideRight
    color: AppTheme.colors.textMuted
    font.pixelSize: 15
    horizontalAlignment: Qt.AlignRight
}
