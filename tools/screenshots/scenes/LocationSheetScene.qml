import QtQuick
import Norv
import NorvTest

// The location sheet side by side: the countries with their latencies and
// the fastest one, and an account that offers no other country.
Row {
    id: root

    width: 2 * 430
    height: 720

    Repeater {
        model: [
            [
                { "key": "de", "label": "Germany", "country": "🇩🇪 Germany", "pingHost": "de.test", "latency": 48 },
                { "key": "🇳🇱", "label": "", "country": "Netherlands", "pingHost": "nl.test", "latency": 31 },
                { "key": "fi", "label": "Finland", "country": "🇫🇮 Finland", "pingHost": "fi.test", "latency": 74 },
                { "key": "us", "label": "United States", "country": "🇺🇸 USA", "pingHost": "us.test", "latency": 182 },
                { "key": "tr", "label": "Turkey", "country": "🇹🇷 Turkey", "pingHost": "tr.test", "latency": -1 }
            ],
            [
                { "key": "de", "label": "Germany", "country": "🇩🇪 Germany", "pingHost": "de.test", "latency": 48 }
            ]
        ]

        Rectangle {
            id: pane
            required property var modelData

            width: 430
            height: root.height
            color: AppTheme.colors.background
            border.color: AppTheme.colors.border

            ScriptedLocations { id: account }

            Rectangle {
                anchors.fill: parent
                color: AppTheme.colors.scrim
                Loader {
                    anchors.left: parent.left
                    anchors.right: parent.right
                    anchors.bottom: parent.bottom
                    height: Math.min(item ? item.implicitHeight : 0, parent.height - 24)
                    sourceComponent: LocationSheet {
                        Component.onCompleted: {
                            account.locations = pane.modelData;
                            model = account.model(7, "de", "s1");
                        }
                    }
                }
            }
        }
    }
}
