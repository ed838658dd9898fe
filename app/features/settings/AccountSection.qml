pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Layouts
import Norv

// The account card: opens the account's keys in the web console.
AppCard {
    id: root

    Layout.fillWidth: true
    accessibleName: L10n.s.accountLabel + ", " + L10n.s.settingsAccountLine
    handler: () => AccountWeb.openAccount(root)

    RowLayout {
        Layout.fillWidth: true
        spacing: 14

        IconCircle {
            iconData: AppIcons.person
            diameter: 44
        }
        ColumnLayout {
            Layout.fillWidth: true
            spacing: 2

            AppText {
                Layout.fillWidth: true
                text: L10n.s.accountLabel
                font.pixelSize: 16
                font.weight: Font.DemiBold
            }
            AppText {
                Layout.fillWidth: true
                text: L10n.s.settingsAccountLine
                font.pixelSize: 13
                color: AppTheme.colors.textMuted
                wrapMode: Text.Wrap
                maximumLineCount: 2
            }
        }
        AppIcon {
            icon: AppIcons.chevronRight
            size: 18
            color: AppTheme.colors.textFaint
        }
    }
}
