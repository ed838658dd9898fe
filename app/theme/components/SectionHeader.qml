pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Layouts
import Norv

// The heading above a group of rows.
AppText {
    property bool prominent: false

    Layout.fillWidth: true
    Layout.topMargin: 8
    Layout.bottomMargin: 8
    leftPadding: prominent ? 4 : 16
    rightPadding: 16
    font.pixelSize: prominent ? 15 : 13
    font.weight: Font.DemiBold
    color: prominent ? AppTheme.colors.textPrimary : AppTheme.colors.textMuted
    Accessible.role: Accessible.Heading
}
