pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Layouts
import Norv

// One server: its country, name, protocol (and a standalone key's expiry),
// latency and, when it is the one in use, a check mark.
AppRow {
    id: root

    property string code: ""
    property bool selected: false
    property var pingMs: undefined
    property bool probing: false
    property bool subtitleWarning: false

    boldTitle: true
    chevron: false
    titleColor: selected ? AppTheme.colors.accentText : AppTheme.colors.textPrimary
    subtitleColor: subtitleWarning ? AppTheme.colors.negativeText : AppTheme.colors.textMuted
    leading: CountryChip {
        code: root.code
        diameter: 40
    }
    trailing: RowLayout {
        spacing: 8

        PingText {
            latency: root.pingMs === undefined ? null : root.pingMs
            probing: root.probing
        }
        CheckMark {
            visible: root.selected
        }
    }
}
