import QtQuick
import QtQuick.Layouts
import Norv
import NorvTest

// A notice that asks the user to act: its whole text, wrapped, with Copy and
// Close, and it stays until closed.
Rectangle {
    id: root

    readonly property bool ru: L10n.locale === "ru"

    width: 420
    height: 760
    color: AppTheme.colors.background

    TabPage {
        anchors.fill: parent
        title: root.ru ? "Настройки" : "Settings"
        AppList {
            Layout.fillWidth: true
            AppRow {
                title: L10n.s.settingsRouting
                trailing: RowValue { text: L10n.s.routingModeSubscription }
                handler: () => {}
            }
        }
    }

    NoticeHost {}

    Timer {
        running: true
        interval: 1
        onTriggered: {
            const missing = root.ru
                ? "Прокси-ядро не найдено: /usr/local/bin/xray. Установите Xray-core (программа «xray») из архива его "
                  + "выпуска или укажите путь к нему как «core» в /home/anna/.config/norv-vpn/norv-tunnel.conf."
                : "No proxy core was found at /usr/local/bin/xray. Install Xray-core (the “xray” program) from its "
                  + "release archive, or name it as “core” in /home/anna/.config/norv-vpn/norv-tunnel.conf.";
            NoticeCenter.dismiss();
            Testing.showStayingNotice(L10n.s.homeConnectionError(missing));
        }
    }
}
