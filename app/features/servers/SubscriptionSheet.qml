pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Layouts
import Norv

// What is known about one subscription and what can be done with it:
// refresh, open the provider's site, delete. A view of the application
// state, redrawn whenever it changes.
AppSheet {
    id: root

    property Item context: null
    property string subscriptionId: ""
    // Announces changes with its changed() signal.
    property QtObject appState: null
    // The subscription as a map (title, subtitle, rows, errorLine, siteUrl,
    // serverCount, refreshing), or null when it is gone.
    property var describe: id => ServerSheets.describeSubscription(root.appState, id)
    property var refresh: id => root.appState.refreshSubscriptionAsync(id)
    property var removeSubscription: id => root.appState.removeSubscriptionAsync(id)
    property var openUrl: url => ServerSheets.openSite(url)

    property var view: null
    readonly property var life: ({ shown: true })

    function redraw() {
        root.view = root.describe(root.subscriptionId);
    }

    function remove() {
        const current = root.describe(root.subscriptionId);
        if (!current)
            return;
        deleteDialog.text = L10n.s.deleteSubscriptionText(current.title, current.serverCount);
        deleteDialog.open();
    }

    function confirmRemove() {
        if (!root.life.shown)
            return;
        const id = root.subscriptionId;
        const removeSubscription = root.removeSubscription;
        root.close();
        removeSubscription(id);
    }

    title: view ? view.title : ""
    subtitle: view ? view.subtitle : ""
    Component.onCompleted: redraw()
    Component.onDestruction: life.shown = false

    Connections {
        target: root.appState
        ignoreUnknownSignals: true
        function onChanged() { root.redraw(); }
    }
    Connections {
        target: root.popup
        function onAboutToHide() { root.life.shown = false; }
    }
    Connections {
        target: L10n
        function onChanged() { root.redraw(); }
    }

    Rectangle {
        objectName: "detailsBlock"
        visible: root.view !== null && root.view.rows.length > 0
        Layout.fillWidth: true
        implicitHeight: detailRows.implicitHeight
        radius: 18
        color: AppTheme.colors.surfaceRaised

        ColumnLayout {
            id: detailRows
            anchors.left: parent.left
            anchors.right: parent.right
            anchors.leftMargin: 16
            anchors.rightMargin: 16
            spacing: 0

            Repeater {
                model: root.view ? root.view.rows : []

                ColumnLayout {
                    id: detail
                    required property var modelData
                    required property int index
                    Layout.fillWidth: true
                    spacing: 0

                    Rectangle {
                        visible: detail.index > 0
                        Layout.fillWidth: true
                        implicitHeight: 1
                        color: AppTheme.colors.border
                    }
                    InfoRow {
                        label: detail.modelData.label
                        value: detail.modelData.value
                        valueColor: detail.modelData.warning ? AppTheme.colors.negativeText : AppTheme.colors.textPrimary
                    }
                    AppProgressBar {
                        visible: detail.modelData.share !== undefined && detail.modelData.share !== null
                        objectName: visible ? "trafficBar" : ""
                        Layout.fillWidth: true
                        Layout.bottomMargin: 14
                        value: visible ? detail.modelData.share : 0
                        Accessible.name: L10n.s.trafficUsed
                        Accessible.description: detail.modelData.percent
                    }
                }
            }
        }
    }

    AppText {
        objectName: "subscriptionError"
        visible: root.view !== null && root.view.errorLine.length > 0
        Layout.fillWidth: true
        Layout.leftMargin: 4
        text: root.view ? root.view.errorLine : ""
        color: AppTheme.colors.negativeText
        font.pixelSize: 14
        wrapMode: Text.Wrap
        maximumLineCount: 3
    }

    ColumnLayout {
        visible: root.view !== null
        Layout.fillWidth: true
        spacing: 0

        SheetAction {
            objectName: "refreshAction"
            iconData: AppIcons.refresh
            text: L10n.s.refreshServerList
            loading: root.view !== null && root.view.refreshing
            handler: () => root.refresh(root.subscriptionId)
        }
        SheetAction {
            objectName: "siteAction"
            visible: root.view !== null && root.view.siteUrl.length > 0
            iconData: AppIcons.externalLink
            text: L10n.s.providerWebsite
            dividerAbove: true
            handler: () => root.openUrl(root.view.siteUrl)
        }
        SheetAction {
            objectName: "deleteAction"
            iconData: AppIcons.trash
            text: L10n.s.deleteSubscription
            destructive: true
            dividerAbove: true
            handler: () => root.remove()
        }
    }

    AppDialog {
        id: deleteDialog
        objectName: "deleteSubscriptionDialog"
        title: L10n.s.deleteSubscriptionTitle
        acceptLabel: L10n.s.deleteButton
        rejectLabel: L10n.s.cancelButton
        destructive: true
        onAccepted: root.confirmRemove()
    }
}
