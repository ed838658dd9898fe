import QtQuick
import QtQuick.Layouts
import QtQuick.Templates as T
import Norv

// Every server the user has, grouped by subscription, then the standalone
// keys. Picking a server or Auto runs `onServerChosen` (the shell switches
// to the home tab). Components stay unbound: the list's header loader builds
// the page header in the list's own context.
Item {
    id: root

    property var onServerChosen: null
    property AppState appState: AppStateScope.appState
    property AccountController account: AccountScope.accountController
    // Kept clear at the bottom (a floating tab bar).
    property real safeAreaBottom: 0

    function openAddServer() { ServerSheets.showAddServerSheet(root); }
    function openSubscription(id) { ServerSheets.showSubscriptionSheet(root, id); }
    function openLocation(id) { ServerSheets.showLocationSheet(root, id); }

    readonly property bool empty: servers.profileCount === 0
    readonly property alias model: servers

    function chosen() {
        if (root.onServerChosen)
            root.onServerChosen();
    }
    // A server the installed core would refuse is not picked: the notice
    // says why.
    function pick(profileId, unusable) {
        if (unusable) {
            NoticeCenter.show(L10n.s.serverUnusable(unusable));
            return;
        }
        root.appState.switchToProfileAsync(profileId).then(() => root.chosen());
    }
    function pickAuto(subscriptionId) {
        root.appState.selectAutoAsync(subscriptionId).then(() => root.chosen());
    }

    ServersModel {
        id: servers
        appState: root.appState
        account: root.account
    }

    Component {
        id: headerComponent

        // The loader that shows it gives it its width.
        PageHeader {
            title: L10n.s.serversTitle

            AppButton {
                objectName: "checkPingButton"
                visible: !root.empty
                variant: AppButton.Outline
                iconData: AppIcons.radioWaves
                tooltip: L10n.s.checkPing
                loading: root.appState !== null && root.appState.probing
                handler: () => root.appState.probeLatenciesAsync([])
            }
            AppButton {
                objectName: "addServerButton"
                variant: AppButton.Primary
                iconData: AppIcons.plus
                tooltip: L10n.s.addServer
                handler: () => root.openAddServer()
            }
        }
    }

    ColumnLayout {
        visible: root.empty
        anchors.fill: parent
        anchors.leftMargin: 20
        anchors.rightMargin: 20
        anchors.topMargin: 16
        spacing: 0

        Loader {
            Layout.fillWidth: true
            active: root.empty
            sourceComponent: headerComponent
        }
        Item { Layout.fillHeight: true }
        ServersEmptyState {
            objectName: "serversEmptyState"
            Layout.fillWidth: true
            onAdd: () => root.openAddServer()
        }
        Item { Layout.fillHeight: true; Layout.preferredHeight: 1.3 }
    }

    ListView {
        id: list
        objectName: "serversList"
        visible: !root.empty
        anchors.fill: parent
        topMargin: 16
        bottomMargin: 32 + root.safeAreaBottom
        model: root.empty ? null : servers
        boundsBehavior: Flickable.StopAtBounds
        cacheBuffer: 600

        T.ScrollBar.vertical: AppScrollBar {
            objectName: "serversScrollBar"
            // Ends above the floating tab bar, like the rows.
            bottomPadding: 2 + root.safeAreaBottom
        }
        KeepFocusInView {
            flickable: list
            bottomClear: root.safeAreaBottom
        }

        // The list keeps its first row in place when the header's height
        // settles after the first layout, so the header grows upwards, out of
        // view. Until the user scrolls, the top stays in view instead.
        property bool keepTop: true
        onMovementStarted: keepTop = false

        function showTop() {
            if (keepTop && headerItem)
                contentY = headerItem.y - topMargin;
        }

        header: Item {
            width: list.width
            implicitHeight: pageHeader.implicitHeight + 20
            onHeightChanged: Qt.callLater(list.showTop)

            Loader {
                id: pageHeader
                x: 20
                width: parent.width - 40
                sourceComponent: headerComponent
            }
        }

        delegate: Item {
            id: slot

            required property int kind
            required property string rowKey
            required property string title
            required property string subtitle
            required property bool warning
            required property bool accent
            required property string code
            required property bool selected
            required property var latency
            required property string unusable
            required property bool probing
            required property string profileId
            required property string subscriptionId
            required property string errorLine
            required property bool gapBefore
            required property bool cardTop
            required property bool cardBottom

            readonly property real topGap: gapBefore ? 24 : 0

            objectName: "row_" + rowKey
            x: 20
            width: ListView.view.width - 40
            // While its row is still being built (the tab is built in the
            // background, and then so are the rows) the slot counts as one row
            // high: at zero the list would go on building rows to fill its cache.
            // The loader's height, not the row's implicit one: reading that
            // while the row settles made a binding loop.
            height: topGap + (loader.item ? loader.height : 64)

            Loader {
                id: loader
                y: slot.topGap
                width: parent.width
                sourceComponent: {
                    switch (slot.kind) {
                    case ServersModel.GroupHeader: return groupHeader;
                    case ServersModel.CountryRow: return countryRow;
                    case ServersModel.AutoRow: return autoRow;
                    case ServersModel.ServerRow: return serverRow;
                    case ServersModel.EmptyGroupRow: return emptyRow;
                    case ServersModel.KeysHeader: return keysHeader;
                    case ServersModel.KeyRow: return keyRow;
                    case ServersModel.KeysFooter: return keysFooter;
                    }
                    return null;
                }
            }

            Component {
                id: groupHeader
                Item {
                    implicitHeight: Math.max(56, group.implicitHeight) + 10

                    SubscriptionGroup {
                        id: group
                        objectName: "subscriptionGroup"
                        width: parent.width
                        height: parent.height - 10
                        title: slot.title
                        meta: slot.subtitle
                        metaWarning: slot.warning
                        errorLine: slot.errorLine
                        onMore: () => root.openSubscription(slot.subscriptionId)
                    }
                }
            }
            Component {
                id: countryRow
                AppRow {
                    title: slot.title
                    subtitle: slot.subtitle
                    handler: () => root.openLocation(slot.subscriptionId)
                    leading: CountryChip { code: slot.code; diameter: 40 }
                    background: CardSlice { cardTop: slot.cardTop; cardBottom: slot.cardBottom }
                }
            }
            Component {
                id: autoRow
                AppRow {
                    title: slot.title
                    subtitle: slot.subtitle
                    titleColor: slot.accent ? AppTheme.colors.accentText : AppTheme.colors.textPrimary
                    boldTitle: true
                    chevron: false
                    handler: () => root.pickAuto(slot.subscriptionId)
                    leading: IconCircle { iconData: AppIcons.bolt; diameter: 40 }
                    trailing: CheckMark { visible: slot.selected }
                    background: CardSlice { cardTop: slot.cardTop; cardBottom: slot.cardBottom }
                }
            }
            Component {
                id: serverRow
                ServerRow {
                    title: slot.title
                    subtitle: slot.subtitle
                    subtitleWarning: slot.warning
                    code: slot.code
                    selected: slot.selected
                    pingMs: slot.latency
                    probing: slot.probing
                    unusable: slot.unusable
                    handler: () => root.pick(slot.profileId, slot.unusable)
                    background: CardSlice { cardTop: slot.cardTop; cardBottom: slot.cardBottom }
                }
            }
            Component {
                id: emptyRow
                AppRow {
                    title: slot.title
                    background: CardSlice { cardTop: slot.cardTop; cardBottom: slot.cardBottom }
                }
            }
            Component {
                id: keysHeader
                SectionHeader {
                    prominent: true
                    text: slot.title
                    topPadding: 0
                    bottomPadding: 10
                }
            }
            Component {
                id: keyRow
                DismissibleServer {
                    objectName: "dismissibleServer"
                    profileId: slot.profileId
                    name: slot.title
                    subtitle: slot.subtitle
                    subtitleWarning: slot.warning
                    code: slot.code
                    selected: slot.selected
                    pingMs: slot.latency
                    probing: slot.probing
                    unusable: slot.unusable
                    cardTop: slot.cardTop
                    cardBottom: slot.cardBottom
                    onPick: () => root.pick(slot.profileId, slot.unusable)
                    onDelete: id => root.appState.removeProfile(id)
                }
            }
            Component {
                id: keysFooter
                SectionFooter {
                    text: slot.title
                    topPadding: 10
                }
            }
        }
    }
}
