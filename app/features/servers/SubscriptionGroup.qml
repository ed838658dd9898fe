pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Layouts
import Norv

// The head of one subscription's group: its title, the meta line (account,
// expiry, traffic), the last refresh failure and the more button.
RowLayout {
    id: root

    property string title: ""
    property string meta: ""
    property bool metaWarning: false
    property string errorLine: ""
    property var onMore: null

    spacing: 12

    ColumnLayout {
        Layout.fillWidth: true
        Layout.leftMargin: 4
        Layout.alignment: Qt.AlignVCenter
        spacing: 2

        AppText {
            Layout.fillWidth: true
            text: root.title
            font.pixelSize: 17
            font.weight: Font.DemiBold
            color: AppTheme.colors.textPrimary
            maximumLineCount: 1
            Accessible.role: Accessible.Heading
        }
        NumText {
            objectName: "groupMeta"
            Layout.fillWidth: true
            visible: text.length > 0
            text: root.meta
            font.pixelSize: 13
            color: root.metaWarning ? AppTheme.colors.negativeText : AppTheme.colors.textMuted
            elide: Text.ElideRight
        }
        AppText {
            objectName: "groupError"
            Layout.fillWidth: true
            visible: text.length > 0
            text: root.errorLine
            font.pixelSize: 13
            color: AppTheme.colors.negativeText
            wrapMode: Text.Wrap
            maximumLineCount: 2
        }
    }
    MoreButton {
        objectName: "moreButton"
        Layout.alignment: Qt.AlignVCenter
        handler: root.onMore
    }
}
