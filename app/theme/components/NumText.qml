pragma ComponentBehavior: Bound
import QtQuick
import Norv

// One line of text with tabular figures, for every changing number (times,
// speeds, traffic, latencies).
TabularText {
    font.family: AppTheme.fontFamily
    font.pixelSize: 15
    color: AppTheme.colors.textPrimary

    Accessible.role: Accessible.StaticText
    Accessible.name: text
}
