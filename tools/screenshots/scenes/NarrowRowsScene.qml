import QtQuick
import QtQuick.Layouts
import Norv
import NorvTest

// Rows at 360 pixels: the value gives way first, so the title stays whole.
// The settings page with its routing value, beside rows whose values are long.
Row {
    id: root

    readonly property bool ru: L10n.locale === "ru"

    width: 2 * 360 + 12
    height: 640
    spacing: 12

    Component.onCompleted: {
        NorvTest.reset();
        NorvTest.appState.setRoutingAsync({ "mode": "ruDirect" });
    }

    component Phone: Rectangle {
        width: 360
        height: root.height
        color: AppTheme.colors.background
    }

    Phone {
        AppStateScope {
            anchors.fill: parent
            controller: NorvTest.appState
            SettingsScreen { anchors.fill: parent; showAccount: false }
        }
    }
    Phone {
        TabPage {
            anchors.fill: parent
            title: root.ru ? "Строки" : "Rows"
            AppList {
                Layout.fillWidth: true
                AppRow {
                    title: L10n.s.settingsRouting
                    trailing: RowValue { text: L10n.s.routingModeRuDirect }
                    handler: () => {}
                }
                AppRow {
                    title: root.ru ? "Подписка" : "Subscription"
                    trailing: RowValue { text: root.ru ? "Семейный тариф на весь 2027 год" : "Family plan for the whole of 2027" }
                    handler: () => {}
                }
                AppRow {
                    title: root.ru ? "Разрешить локальную сеть" : "Allow local network"
                    trailing: AppSwitch { value: true; handler: v => {} }
                }
            }
        }
    }
}
