pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Layouts
import Norv

// Buttons, switches, chips, latency labels, fields and the icon set.
Rectangle {
    id: root

    // Moves focus to the first button by keyboard, so that its ring shows.
    property int tabPresses: 1

    width: 760
    height: 900
    color: AppTheme.colors.background

    component Caption: AppText {
        font.pixelSize: 12
        font.weight: Font.DemiBold
        color: AppTheme.colors.textMuted
        Layout.topMargin: 6
    }

    ColumnLayout {
        anchors.fill: parent
        anchors.margins: 28
        spacing: 14

        RowLayout {
            spacing: 14
            GhostMark { size: 44; color: AppTheme.colors.accent }
            Text {
                text: "Norv VPN"
                font.family: AppTheme.displayFamily
                font.pixelSize: 30
                font.weight: Font.Bold
                color: AppTheme.colors.textPrimary
            }
            Item { Layout.fillWidth: true }
            NumText { text: "01:24:07"; font.pixelSize: 22; font.weight: Font.DemiBold }
        }

        Caption { text: "AppButton · md (the first with keyboard focus)" }
        RowLayout {
            spacing: 12
            AppButton { text: "Connect"; handler: () => {}; iconData: AppIcons.bolt; glow: true }
            AppButton { text: "Refresh"; handler: () => {}; variant: AppButton.Secondary; iconData: AppIcons.refresh }
            AppButton { text: "Paste"; handler: () => {}; variant: AppButton.Outline; iconData: AppIcons.clipboard }
            AppButton { text: "Website"; handler: () => {}; variant: AppButton.Plain; iconData: AppIcons.externalLink }
            AppButton { text: "Delete"; handler: () => {}; variant: AppButton.Danger; iconData: AppIcons.trash }
        }
        Caption { text: "AppButton · lg, icon-only, disabled, loading" }
        RowLayout {
            spacing: 12
            AppButton { text: "Buy a key"; handler: () => {}; size: AppButton.Lg; iconData: AppIcons.shoppingBag }
            AppButton { text: "Add"; size: AppButton.Lg; variant: AppButton.Secondary }
            AppButton { text: "Importing"; handler: () => {}; size: AppButton.Lg; loading: true }
            AppButton { handler: () => {}; iconData: AppIcons.plus; tooltip: "Add server" }
            AppButton { handler: () => {}; iconData: AppIcons.radioWaves; variant: AppButton.Outline; tooltip: "Check ping" }
            AppButton {
                id: more
                handler: () => {}
                iconData: AppIcons.moreDots
                variant: AppButton.Secondary
                tooltip: "More"
                AppToolTip { text: "More actions"; visible: true; delay: 0 }
            }
        }
        AppButton {
            text: "A very long label that has to be cut with an ellipsis at the end"
            handler: () => {}
            variant: AppButton.Outline
            fullWidth: true
            Layout.maximumWidth: 360
        }

        Caption { text: "AppSwitch · PingText · CountryChip · CheckMark · IconCircle" }
        RowLayout {
            spacing: 18
            AppSwitch { value: true; handler: v => {} }
            AppSwitch { value: false; handler: v => {} }
            AppSwitch { value: true }
            PingText { latency: 42 }
            PingText { latency: 180 }
            PingText { latency: 640 }
            PingText { latency: -1 }
            PingText { probing: true }
        }
        RowLayout {
            spacing: 14
            CountryChip { code: "DE" }
            CountryChip { code: "NL"; highlighted: true }
            CountryChip { code: "JP"; diameter: 32 }
            CountryChip { code: "USA" }
            CountryChip { code: "eu"; highlighted: true }
            CountryChip { code: "" }
            CountryChip { code: "FRA"; diameter: 32 }
            CheckMark {}
            IconCircle { iconData: AppIcons.person }
            IconCircle { iconData: AppIcons.bolt; diameter: 48 }
        }

        Caption { text: "Text fields · progress · text button" }
        RowLayout {
            spacing: 12
            AppTextField { placeholderText: "vless://… or https://…"; Layout.preferredWidth: 220 }
            AppTextField { text: "trojan://example"; error: true; Layout.preferredWidth: 220 }
            AppTextButton { text: "Cancel" }
        }
        RowLayout {
            spacing: 16
            AppProgressBar { value: 0.62; Layout.preferredWidth: 300 }
            AppProgressBar { value: 1; Layout.preferredWidth: 120 }
            AppSpinner { size: 18; color: AppTheme.colors.accentBright }
        }

        Caption { text: "Icons" }
        Flow {
            Layout.fillWidth: true
            spacing: 10
            Repeater {
                model: AppIcons.all
                Rectangle {
                    id: tile
                    required property var modelData
                    width: 72
                    height: 66
                    radius: 14
                    color: AppTheme.colors.surface
                    border.color: AppTheme.colors.border
                    AppIcon {
                        anchors.horizontalCenter: parent.horizontalCenter
                        y: 12
                        icon: tile.modelData
                        size: 24
                    }
                    AppText {
                        anchors.horizontalCenter: parent.horizontalCenter
                        y: 44
                        width: parent.width - 6
                        horizontalAlignment: Text.AlignHCenter
                        text: tile.modelData.name
                        font.pixelSize: 9
                        color: AppTheme.colors.textMuted
                    }
                }
            }
        }

        Item { Layout.fillHeight: true }
    }
}
