import QtQuick
import Norv

// The chosen server as a card: nothing chosen, automatic choice, or one
// server with its country.
ServerSummaryCard {
    id: root

    required property HomeSummary summary

    title: summary.title
    subtitle: summary.subtitle
    pingMs: summary.pingMs
    leading: summary.kind === HomeSummary.Server ? chip : circle

    Component {
        id: circle
        IconCircle {
            diameter: 40
            iconData: root.summary.kind === HomeSummary.Automatic ? AppIcons.bolt : AppIcons.globe
        }
    }
    Component {
        id: chip
        CountryChip {
            diameter: 40
            code: root.summary.countryCode
        }
    }
}
