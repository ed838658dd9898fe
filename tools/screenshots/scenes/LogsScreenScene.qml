pragma ComponentBehavior: Bound
import QtQuick
import Norv
import NorvTest

// The logs screen with application entries of both levels and core lines
// of every display level.
Rectangle {
    id: root

    width: 560
    height: 760
    color: AppTheme.colors.background

    FakeCorelink {
        coreLog: "2026/12/17 09:05:01.112 [Info] [1832] proxy/vless/outbound: tunneling request to tcp:api.example.com:443 via 203.0.113.7:443\n"
                 + "2026/12/17 09:05:02.480 [Warning] [1833] app/dns: failed to resolve ads.example.net: timeout\n"
                 + "2026/12/17 09:05:03.020 [Error] [1834] transport/internet/tcp: dial tcp 198.51.100.4:443: connection refused"
    }

    Component.onCompleted: {
        Testing.clearLog();
        Testing.log("info", "ℹ Запуск приложения");
        Testing.log("info", "ℹ Подписка «Family» обновлена: 12 серверов");
        Testing.log("info", "ℹ VPN: подключение к Frankfurt 1");
        Testing.log("error", "✗ Проверка задержки Amsterdam: timeout");
        Testing.log("info", "ℹ VPN подключён");
        screen.logs.refresh();
    }

    LogsScreen {
        id: screen
        anchors.fill: parent
    }
}
