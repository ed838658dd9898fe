import QtQuick
import QtQuick.Layouts
import Norv

// Display titles with digits and letters: in Russian each is drawn whole in
// the base family, as Space Grotesk has no Cyrillic, never two faces mixed.
Rectangle {
    id: root

    readonly property bool ru: L10n.locale === "ru"

    width: 420
    height: 860
    color: AppTheme.colors.background

    TabPage {
        anchors.fill: parent
        title: root.ru ? "Серверы · 12" : "Servers · 12"

        ConnectionHero {
            Layout.fillWidth: true
            powerState: Power.On
            elapsedSeconds: 2 * 3600 + 5 * 60 + 9
            downMbps: 48.6
            upMbps: 7.25
        }

        AppCard {
            Layout.fillWidth: true
            SheetHeader {
                Layout.fillWidth: true
                title: root.ru ? "Тариф 2027 года" : "The 2027 plan"
                subtitle: root.ru ? "Подписка · 12 серверов" : "Subscription · 12 servers"
            }
        }

        ServersEmptyState { Layout.fillWidth: true; onAdd: () => {} }
    }
}
