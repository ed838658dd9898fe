pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Layouts
import Norv

// A card naming a server: a leading visual, a title and a subtitle, the
// latency when there is one, and a chevron. The whole card is one button.
AppCard {
    id: root

    // The leading visual (an IconCircle or a CountryChip).
    property Component leading: null
    property string title: ""
    property string subtitle: ""
    // Milliseconds, negative for no response; null or undefined for none.
    property var pingMs: null

    signal tap()

    handler: () => root.tap()
    accessibleName: subtitle.length > 0 ? title + ", " + subtitle : title
    padding: 14
    leftPadding: 16

    RowLayout {
        Layout.fillWidth: true
        spacing: 14

        Loader {
            Layout.alignment: Qt.AlignVCenter
            sourceComponent: root.leading
        }

        ColumnLayout {
            Layout.fillWidth: true
            Layout.alignment: Qt.AlignVCenter
            spacing: 2

            AppText {
                objectName: "summaryTitle"
                Layout.fillWidth: true
                text: root.title
                font.pixelSize: 16
                font.weight: Font.DemiBold
            }
            AppText {
                objectName: "summarySubtitle"
                Layout.fillWidth: true
                text: root.subtitle
                font.pixelSize: 13
                color: AppTheme.colors.textMuted
                visible: text.length > 0
            }
        }

        PingText {
            objectName: "summaryPing"
            Layout.alignment: Qt.AlignVCenter
            latency: root.pingMs
            visible: hasValue
        }

        AppIcon {
            Layout.alignment: Qt.AlignVCenter
            icon: AppIcons.chevronRight
            size: 18
            color: AppTheme.colors.textFaint
        }
    }
}
