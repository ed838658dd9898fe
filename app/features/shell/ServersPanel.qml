pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Layouts
import Norv

// The server list of the desktop page: a header with the subscription's
// summary and a ping check, the key field, then one group per subscription
// and one for standalone keys.
ColumnLayout {
    id: root

    property var appState: null
    // Where a pasted key goes; a scripted one stands in for it in tests.
    property KeyImport keyImport: KeyImport {
        appState: root.appState
    }

    readonly property var subscriptionIds: appState ? appState.subscriptionIds : []
    readonly property var standaloneIds: appState ? appState.standaloneProfileIds : []
    readonly property string summary: {
        if (!appState)
            return "";
        const id = ShellRules.summarySubscriptionId(appState.activeSubscriptionId, subscriptionIds);
        return id.length > 0 ? ShellRules.summaryOf(appState.subscriptionInfo(id)) : "";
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
            text: L10n.s.serversTitle
            font.family: AppTheme.displayFamily
            font.pixelSize: 20
            font.weight: Font.Bold
        }
        AppText {
            objectName: "summary"
            Layout.fillWidth: true
            text: root.summary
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
        visible: root.appState ? root.appState.profileCount === 0 : true
        Layout.fillWidth: true

        AppText {
            Layout.fillWidth: true
            text: L10n.s.shellServersEmpty
            color: AppTheme.colors.textMuted
            font.pixelSize: 14
            wrapMode: Text.Wrap
        }
    }

    Repeater {
        model: root.subscriptionIds

        GroupList {
            required property string modelData
            objectName: "group_" + modelData
            Layout.fillWidth: true
            appState: root.appState
            subscriptionId: modelData
            title: root.appState ? ShellRules.groupTitle(root.appState.subscriptionInfo(modelData).title ?? "",
                                                         root.subscriptionIds.length) : ""
            profileIds: root.appState ? (root.appState.profileCount, root.appState.profileIdsOf(modelData)) : []
        }
    }

    GroupList {
        objectName: "standaloneGroup"
        visible: root.standaloneIds.length > 0
        Layout.fillWidth: true
        appState: root.appState
        title: L10n.s.individualKeys
        profileIds: root.standaloneIds
    }
}
