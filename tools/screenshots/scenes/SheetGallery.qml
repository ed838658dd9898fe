pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Layouts
import Norv

// A bottom sheet over a page: grabber, header with close button, an info
// block, a text field and sheet actions.
Rectangle {
    id: root

    readonly property bool ru: L10n.locale === "ru"

    width: 420
    height: 760
    color: AppTheme.colors.background

    TabPage {
        anchors.fill: parent
        title: root.ru ? "Серверы" : "Servers"
        AppList {
            Layout.fillWidth: true
            inset: 70
            AppRow { title: "Frankfurt 1"; subtitle: "VLESS"; leading: CountryChip { code: "DE" } }
            AppRow { title: "Amsterdam"; subtitle: "Trojan"; leading: CountryChip { code: "NL" } }
        }
    }

    Component {
        id: sheet

        AppSheet {
            title: root.ru ? "Norv Premium" : "Norv Premium"
            subtitle: root.ru ? "Подписка · 12 серверов" : "Subscription · 12 servers"

            Rectangle {
                Layout.fillWidth: true
                implicitHeight: info.implicitHeight + 28
                radius: 16
                color: AppTheme.colors.surfaceRaised

                ColumnLayout {
                    id: info
                    anchors.fill: parent
                    anchors.margins: 14
                    spacing: 10
                    RowLayout {
                        AppText { text: root.ru ? "Трафик" : "Traffic"; color: AppTheme.colors.textMuted; font.pixelSize: 14 }
                        Item { Layout.fillWidth: true }
                        NumText { text: root.ru ? "37,2 из 100 ГБ" : "37.2 of 100 GB"; font.pixelSize: 14; font.weight: Font.DemiBold }
                    }
                    AppProgressBar { Layout.fillWidth: true; value: 0.372 }
                    RowLayout {
                        AppText { text: root.ru ? "Действует до" : "Expires"; color: AppTheme.colors.textMuted; font.pixelSize: 14 }
                        Item { Layout.fillWidth: true }
                        AppText { text: root.ru ? "через 12 дней" : "in 12 days"; font.pixelSize: 14; font.weight: Font.DemiBold }
                    }
                }
            }

            AppTextField {
                Layout.fillWidth: true
                placeholderText: root.ru ? "Ключ или ссылка на подписку" : "Key or subscription link"
            }

            ColumnLayout {
                Layout.fillWidth: true
                Layout.topMargin: 4
                spacing: 0
                SheetAction { text: root.ru ? "Обновить" : "Refresh"; iconData: AppIcons.refresh; handler: () => {} }
                SheetAction { text: root.ru ? "Открыть сайт" : "Open website"; iconData: AppIcons.externalLink; handler: () => {}; loading: true }
                SheetAction { text: root.ru ? "Удалить подписку" : "Delete subscription"; iconData: AppIcons.trash; handler: () => {}; destructive: true; dividerAbove: true }
            }
        }
    }

    Component.onCompleted: AppSheets.show(root, sheet, {}, true)
}
