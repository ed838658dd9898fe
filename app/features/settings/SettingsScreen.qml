pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Layouts
import QtQuick.Templates as T
import Norv

// The first page of the settings: account (mobile only), routing, language,
// colour scheme, version and logs, and the product footer.
TabPage {
    id: root

    // The mobile shell shows the account card; the desktop one has a sidebar item.
    property bool showAccount: false
    // How the shell puts a page on top of this one: (component, properties).
    // Without it the page goes onto the nearest StackView.
    property var openPage: null

    function push(component, properties) {
        properties = Object.assign({ "safeAreaBottom": root.safeAreaBottom }, properties);
        if (openPage) {
            openPage(component, properties);
            return;
        }
        for (let it = root.parent; it; it = it.parent) {
            if (it instanceof T.StackView) {
                it.push(component, properties);
                return;
            }
        }
    }

    function routingLabel(mode) {
        return mode === "subscription" ? L10n.s.routingModeSubscription : L10n.s.routingModeRuDirect;
    }

    readonly property AppState appState: AppStateScope.appState

    title: L10n.s.settingsTitle

    AccountSection {
        objectName: "accountCard"
        visible: root.showAccount
    }

    SectionHeader { text: L10n.s.settingsConnection }
    AppList {
        Layout.fillWidth: true
        inset: 66

        AppRow {
            objectName: "routingRow"
            title: L10n.s.settingsRouting
            leading: IconCircle { iconData: AppIcons.routeArrows; diameter: 36 }
            trailing: RowValue { text: root.routingLabel(root.appState ? root.appState.routingMode : "subscription") }
            handler: () => root.push(routingPage, { "asPage": true })
        }
    }

    SectionHeader { text: L10n.s.settingsInterface }
    AppList {
        Layout.fillWidth: true
        inset: 66

        LanguageRow {}
        ColorSchemeRow {}
    }

    SectionHeader { text: L10n.s.settingsHelp }
    AppList {
        Layout.fillWidth: true
        inset: 66

        VersionRow {}
        AppRow {
            objectName: "logsRow"
            title: L10n.s.settingsLogs
            leading: IconCircle { iconData: AppIcons.terminal; diameter: 36 }
            handler: () => root.push(logsPage, {})
        }
    }

    ColumnLayout {
        Layout.alignment: Qt.AlignHCenter
        Layout.topMargin: 20
        spacing: 8

        GhostMark {
            Layout.alignment: Qt.AlignHCenter
            size: 28
            color: AppTheme.colors.textFaint
        }
        AppText {
            Layout.alignment: Qt.AlignHCenter
            text: "Norv VPN"
            font.pixelSize: 13
            font.weight: Font.DemiBold
            color: AppTheme.colors.textFaint
        }
    }

    Component {
        id: routingPage
        RoutingScreen {}
    }
    Component {
        id: logsPage
        LogsScreen {}
    }
}
