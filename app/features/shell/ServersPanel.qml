import QtQuick
import QtQuick.Layouts
import Norv

// The server list of the desktop page: a header with the subscription's
// summary and a ping check, the key field, then one group per subscription
// and one for standalone keys, drawn from the servers model's compact rows.
// Components stay unbound: the rows' loaders build them in their own context.
ColumnLayout {
    id: root

    property AppState appState: null
    // Where a pasted key goes; a scripted one stands in for it in tests.
    property KeyImport keyImport: KeyImport {
        appState: root.appState
    }
    readonly property ServersModel model: servers

    ServersModel {
        id: servers
        appState: root.appState
        compact: true
    }

    // No error line here: a refusal is told as a notice.
    Connections {
        target: root.keyImport
        function onFailed() { NoticeCenter.show(root.keyImport.error); }
    }

    spacing: 14

    RowLayout {
        Layout.fillWidth: true
        spacing: 10

        AppText {
            objectName: "panelTitle"
            text: L10n.s.serversTitle
            font.family: AppTheme.displayFamilyFor(text)
            font.pixelSize: 20
            font.weight: Font.Bold
        }
        AppText {
            objectName: "summary"
            Layout.fillWidth: true
            text: servers.summary
            color: AppTheme.colors.textMuted
            font.pixelSize: 13
            horizontalAlignment: Text.AlignRight
            maximumLineCount: 1
            elide: Text.ElideRight
        }
        AppButton {
            objectName: "checkPing"
            variant: AppButton.Plain
            iconData: AppIcons.radioWaves
            tooltip: L10n.s.checkPing
            loading: root.appState ? root.appState.probing : false
            handler: () => {
                if (root.appState && !root.appState.probing)
                    root.appState.probeLatenciesAsync([]);
            }
        }
    }

    ManualKeyField {
        id: keyField
        objectName: "keyField"
        Layout.fillWidth: true
        keyImport: root.keyImport
    }

    AppCard {
        objectName: "emptyCard"
        visible: servers.profileCount === 0
        Layout.fillWidth: true

        AppText {
            Layout.fillWidth: true
            text: L10n.s.shellServersEmpty
            color: AppTheme.colors.textMuted
            font.pixelSize: 14
            wrapMode: Text.Wrap
        }
    }

    ColumnLayout {
        objectName: "serverList"
        visible: groups.count > 0
        Layout.fillWidth: true
        spacing: 0
        Accessible.role: Accessible.List

        Repeater {
            id: groups
            model: servers

            delegate: Item {
                id: slot

                required property int kind
                required property string title
                required property string code
                required property bool selected
                required property var latency
                required property bool probing
                required property string profileId
                required property string subscriptionId
                required property bool gapBefore
                required property bool cardTop
                required property bool cardBottom

                readonly property bool isHeader: kind === ServersModel.GroupHeader || kind === ServersModel.KeysHeader
                readonly property bool isAuto: kind === ServersModel.AutoRow
                readonly property real topGap: gapBefore ? 14 : 0

                objectName: kind === ServersModel.GroupHeader ? "group_" + subscriptionId
                          : kind === ServersModel.KeysHeader ? "standaloneGroup" : ""
                Layout.fillWidth: true
                implicitHeight: topGap + (loader.item ? loader.item.implicitHeight : 0)

                Loader {
                    id: loader
                    y: slot.topGap
                    width: parent.width
                    sourceComponent: slot.isHeader ? header : row
                }

                Component {
                    id: header

                    Item {
                        implicitHeight: headerRow.implicitHeight + 8

                        RowLayout {
                            id: headerRow
                            objectName: "groupHeader"
                            x: 4
                            width: parent.width - 4

                            AppText {
                                objectName: "groupTitle"
                                Layout.fillWidth: true
                                text: slot.title
                                color: AppTheme.colors.textMuted
                                font.pixelSize: 13
                                font.weight: Font.DemiBold
                                maximumLineCount: 1
                                elide: Text.ElideRight
                            }
                            AppButton {
                                objectName: "subscriptionActions"
                                visible: slot.kind === ServersModel.GroupHeader
                                variant: AppButton.Plain
                                iconData: AppIcons.moreDots
                                tooltip: L10n.s.subscriptionActions
                                handler: () => ServerSheets.showSubscriptionSheet(root, slot.subscriptionId)
                            }
                        }
                    }
                }

                Component {
                    id: row

                    Item {
                        implicitHeight: compactRow.implicitHeight

                        CardSlice {
                            anchors.fill: parent
                            inset: 56
                            cardTop: slot.cardTop
                            cardBottom: slot.cardBottom
                        }
                        CompactRow {
                            id: compactRow
                            objectName: slot.isAuto ? "autoRow_" + slot.subscriptionId : "row_" + slot.profileId
                            width: parent.width
                            chipCode: slot.isAuto ? "A" : slot.code
                            label: slot.title
                            selected: slot.selected
                            latency: slot.latency === undefined ? null : slot.latency
                            probing: slot.probing
                            handler: () => {
                                if (!root.appState)
                                    return;
                                if (slot.isAuto)
                                    root.appState.selectAutoAsync(slot.subscriptionId);
                                else
                                    root.appState.switchToProfileAsync(slot.profileId);
                            }
                        }
                    }
                }
            }
        }
    }
}
