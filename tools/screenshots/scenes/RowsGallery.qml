pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Layouts
import Norv

// A page of rows: header with back link and actions, sections, lists,
// an alert banner and a tappable card.
Rectangle {
    width: 420
    height: 980
    color: AppTheme.colors.background

    TabPage {
        anchors.fill: parent
        title: L10n.locale === "ru" ? "Серверы" : "Servers"
        backLabel: L10n.locale === "ru" ? "Назад" : "Back"
        actions: [
            AppButton { iconData: AppIcons.radioWaves; variant: AppButton.Outline; handler: () => {}; tooltip: "Ping" },
            AppButton { iconData: AppIcons.plus; handler: () => {}; tooltip: "Add" }
        ]

        AlertBanner {
            text: L10n.locale === "ru" ? "Подписка заканчивается через 2 дня" : "Your subscription ends in 2 days"
            buttonLabel: L10n.locale === "ru" ? "Продлить" : "Renew"
            handler: () => {}
        }

        SectionHeader { text: L10n.locale === "ru" ? "Автовыбор" : "Automatic"; prominent: true }
        AppList {
            Layout.fillWidth: true
            inset: 70
            AppRow {
                title: L10n.locale === "ru" ? "Самый быстрый" : "Fastest server"
                subtitle: L10n.locale === "ru" ? "Выбирается по задержке" : "Chosen by latency"
                leading: IconCircle { iconData: AppIcons.bolt }
                trailing: CheckMark {}
                titleColor: AppTheme.colors.accentText
                boldTitle: true
                handler: () => {}
                chevron: false
            }
        }

        SectionHeader { text: "Norv Premium · 4" }
        AppList {
            Layout.fillWidth: true
            inset: 70
            AppRow {
                title: "Frankfurt 1"
                subtitle: "VLESS · Reality"
                leading: CountryChip { code: "DE" }
                trailing: PingText { latency: 38 }
                handler: () => {}
                chevron: false
            }
            AppRow {
                title: "Amsterdam"
                subtitle: "Trojan"
                leading: CountryChip { code: "NL" }
                trailing: PingText { latency: 212 }
                handler: () => {}
                chevron: false
            }
            AppRow {
                title: "Tokyo — a long server name that does not fit in one line"
                subtitle: "Hysteria2 · a subtitle long enough to wrap onto a second line and then be cut"
                leading: CountryChip { code: "JP" }
                trailing: PingText { latency: -1 }
                handler: () => {}
                chevron: false
            }
            AppRow {
                title: "Backup"
                subtitle: "Shadowsocks"
                leading: CountryChip { code: "" }
                trailing: PingText { probing: true }
                handler: () => {}
                chevron: false
            }
        }
        SectionFooter {
            text: L10n.locale === "ru" ? "Обновлено сегодня, 14:05" : "Updated today, 14:05"
        }

        AppList {
            Layout.fillWidth: true
            AppRow {
                title: L10n.locale === "ru" ? "Язык" : "Language"
                trailing: RowValue { text: L10n.locale === "ru" ? "Русский" : "English" }
                handler: () => {}
            }
            AppRow {
                title: L10n.locale === "ru" ? "Трафик" : "Traffic"
                trailing: RowValue { text: "12.4 / 100 GB" }
            }
            AppRow {
                title: L10n.locale === "ru" ? "Разрешить локальную сеть" : "Allow local network"
                trailing: AppSwitch { value: true; handler: v => {} }
            }
        }

        AppCard {
            Layout.fillWidth: true
            handler: () => {}
            RowLayout {
                Layout.fillWidth: true
                spacing: 14
                GhostMark { size: 36; color: AppTheme.colors.accent }
                AppText {
                    Layout.fillWidth: true
                    text: L10n.locale === "ru" ? "Купить ключ Norv VPN" : "Buy a Norv VPN key"
                    font.weight: Font.DemiBold
                }
                AppIcon { icon: AppIcons.chevronRight; size: 18; color: AppTheme.colors.textFaint }
            }
        }
    }
}
