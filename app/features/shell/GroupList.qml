pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Layouts
import Norv

// The servers of one subscription (or the standalone keys) as compact rows,
// with the subscription's Auto row first when it has a choice to make.
ColumnLayout {
    id: root

    property var appState: null
    property string title: ""
    property string subscriptionId: ""
    property var profileIds: []
    // Opens the subscription sheet for an id.
    property var openSubscription: id => ServerSheets.showSubscriptionSheet(root, id)

    readonly property bool autoHolds: appState
        ? ShellRules.autoHolds(subscriptionId, appState.activeSubscriptionId, appState.autoSelect) : false

    spacing: 8

    RowLayout {
        objectName: "groupHeader"
        visible: ShellRules.showsGroupHeader(root.title, root.subscriptionId)
        Layout.fillWidth: true
        Layout.leftMargin: 4

        AppText {
            objectName: "groupTitle"
            Layout.fillWidth: true
            text: root.title
            color: AppTheme.colors.textMuted
            font.pixelSize: 13
            font.weight: Font.DemiBold
            maximumLineCount: 1
            elide: Text.ElideRight
        }
        AppButton {
            objectName: "subscriptionActions"
            visible: root.subscriptionId.length > 0
            variant: AppButton.Plain
            iconData: AppIcons.moreDots
            tooltip: L10n.s.subscriptionActions
            handler: () => root.openSubscription(root.subscriptionId)
        }
    }

    AppList {
        Layout.fillWidth: true
        inset: 56

        CompactRow {
            objectName: "autoRow"
            visible: ShellRules.showsAutoRow(root.subscriptionId, root.profileIds.length)
            chipCode: "A"
            label: L10n.s.homeAuto
            selected: root.autoHolds
            handler: () => root.appState.selectAutoAsync(root.subscriptionId)
        }

        Repeater {
            model: root.profileIds

            CompactRow {
                id: row
                required property string modelData
                // Re-read whenever the state announces a change.
                readonly property var info: root.appState ? (root.appState.profileCount, root.appState.probing,
                                                              root.appState.profileInfo(modelData)) : ({})
                objectName: "row_" + modelData
                chipCode: ShellRules.chipCode(info)
                label: ShellRules.displayName(info)
                selected: root.appState ? ShellRules.rowSelected(root.autoHolds, modelData, root.appState.selectedId) : false
                latency: info.latency === undefined ? null : info.latency
                probing: info.probing === true
                handler: () => root.appState.switchToProfileAsync(modelData)
            }
        }
    }
}
