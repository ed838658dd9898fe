pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Layouts
import Norv

// What is known about one subscription and what can be done with it:
// refresh, open the provider's site, delete.
AppSheet {
    id: root

    property Item context: null
    property string subscriptionId: ""
    property AppState appState: null
    // The subscription and what can be done with it; a scripted one stands
    // in for it in tests.
    property SubscriptionSheetModel model: SubscriptionSheetModel {
        appState: root.appState
        subscriptionId: root.subscriptionId
    }
    // None (null, never undefined) once the subscription is gone, so the
    // bindings below that test for it do not read a missing object.
    readonly property var view: model.view || null

    function remove() {
        const current = root.view;
        if (!current)
            return;
        deleteDialog.text = L10n.s.deleteSubscriptionText(current.title, current.serverCount);
        deleteDialog.open();
    }

    function confirmRemove() {
        const model = root.model;
        root.close();
        model.remove();
    }

    title: view ? view.title : ""
    subtitle: view ? view.subtitle : ""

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
            handler: () => root.model.refresh()
        }
        SheetAction {
            objectName: "siteAction"
            visible: root.view !== null && root.view.siteUrl.length > 0
            iconData: AppIcons.externalLink
            text: L10n.s.providerWebsite
            dividerAbove: true
            handler: () => root.model.openSite()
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
