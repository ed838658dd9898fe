pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Layouts
import Norv

// One server: its country, name, protocol (and a standalone key's expiry),
// latency, or why the installed core cannot use it, and, when it is the one
// in use, a check mark.
AppRow {
    id: root

    property string code: ""
    property bool selected: false
    property var pingMs: undefined
    property bool probing: false
    // Why the installed core would refuse the server; empty when usable.
    property string unusable: ""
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
            visible: root.unusable.length === 0
            latency: root.pingMs === undefined ? null : root.pingMs
            probing: root.probing
        }
        AppText {
            objectName: "unusableLabel"
            visible: root.unusable.length > 0
            Layout.maximumWidth: 160
            text: root.unusable
            font.pixelSize: 13
            font.weight: Font.DemiBold
            color: AppTheme.colors.negativeText
        }
        CheckMark {
            visible: root.selected
        }
    }
}
