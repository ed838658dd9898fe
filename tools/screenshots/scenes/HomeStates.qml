import QtQuick
import QtQuick.Layouts
import Norv

// The home screen in its main states, side by side: no servers, off with a
// server, connecting, connected with speeds, and a subscription about to end.
Rectangle {
    id: root

    readonly property bool ru: L10n.locale === "ru"

    width: 5 * 400 + 4 * 12
    height: 860
    color: AppTheme.colors.border

    component Phone: Rectangle {
        id: phone

        property int powerState: Power.Off
        property int elapsed: 0
        property real down: 0
        property real up: 0
        property int kind: HomeSummary.Server
        property string title: "Frankfurt"
        property string subtitle: "VLESS · Norv Cloud"
        property string code: "DE"
        property var ping: 48
        property int lineKind: HomeSummary.InfoLine
        property string lineText: ""

        width: 400
        height: root.height
        color: AppTheme.colors.background

        HomeLayout {
            anchors.fill: parent
            header: Component { Header {} }
            hero: Component {
                ConnectionHero {
                    powerState: phone.powerState
                    elapsedSeconds: phone.elapsed
                    downMbps: phone.down
                    upMbps: phone.up
                }
            }
            body: Component {
                ColumnLayout {
                    spacing: 12
                    EmptyActions {
                        Layout.fillWidth: true
                        visible: phone.powerState === Power.Empty
                    }
                    ServerSummaryCard {
                        Layout.fillWidth: true
                        visible: phone.powerState !== Power.Empty
                        title: phone.title
                        subtitle: phone.subtitle
                        pingMs: phone.ping
                        leading: phone.kind === HomeSummary.Server ? chip : bolt
                    }
                    SubscriptionLine {
                        Layout.fillWidth: true
                        visible: phone.powerState !== Power.Empty && kind !== HomeSummary.NoLine
                        kind: phone.lineKind
                        text: phone.lineText
                    }
                }
            }
        }

        Component { id: chip; CountryChip { diameter: 40; code: phone.code } }
        Component { id: bolt; IconCircle { diameter: 40; iconData: AppIcons.bolt } }
    }

    Row {
        spacing: 12

        Phone { powerState: Power.Empty }
        Phone {
            powerState: Power.Off
            lineText: root.ru ? "До 30.04.2026 · 12,4 из 100 ГБ" : "Until Apr 30, 2026 · 12.4 of 100 GB"
        }
        Phone {
            powerState: Power.Connecting
            kind: HomeSummary.Automatic
            title: root.ru ? "Авто" : "Auto"
            subtitle: root.ru ? "Лучший из 12 · Norv Cloud" : "Best of 12 · Norv Cloud"
            ping: 36
            lineText: root.ru ? "До 30.04.2026" : "Until Apr 30, 2026"
        }
        Phone {
            powerState: Power.On
            elapsed: 3 * 3600 + 25 * 60 + 7
            down: 48.6
            up: 7.25
            ping: -1
            lineText: root.ru ? "12,4 из 100 ГБ" : "12.4 of 100 GB"
        }
        Phone {
            powerState: Power.Off
            code: "NL"
            title: "Amsterdam"
            ping: 212
            lineKind: HomeSummary.Banner
            lineText: root.ru ? "Подписка закончится через 2 дня" : "Subscription ends in 2 days"
        }
    }
}
