pragma ComponentBehavior: Bound
import QtQuick
import Norv

// Text in the base family and a colour role. Numbers that change use NumText.
Text {
    font.family: AppTheme.fontFamily
    font.pixelSize: 15
    color: AppTheme.colors.textPrimary
    textFormat: Text.PlainText
    verticalAlignment: Text.AlignVCenter
    wrapMode: Text.NoWrap
    elide: Text.ElideRight

    Accessible.role: Accessible.StaticText
    Accessible.name: text
}
