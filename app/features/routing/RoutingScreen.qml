pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Layouts
import Norv

// The routing mode, the three routing switches and the kill switch. Every
// change is stored and applied at once through the application state;
// nothing is kept here.
TabPage {
    id: root

    // True when pushed on top of the settings, false as the desktop section.
    property bool asPage: false

    readonly property AppState appState: AppStateScope.appState
    readonly property var routing: appState ? appState.routing
                                            : { "mode": "subscription", "bypassLan": true, "blockAds": false, "blockQuic": false }

    function setMode(mode) {
        if (!appState || routing.mode === mode)
            return;
        appState.setRoutingAsync({ "mode": mode });
    }

    function toggle(field) {
        if (!appState)
            return;
        const changes = {};
        changes[field] = !routing[field];
        appState.setRoutingAsync(changes);
    }

    title: L10n.s.settingsRouting
    backLabel: asPage ? L10n.s.settingsTitle : ""
    background: Rectangle {
        color: AppTheme.colors.background
        visible: root.asPage
    }

    SectionHeader { text: L10n.s.routingWhatGoes }

    AppList {
        Layout.fillWidth: true

        Repeater {
            model: [
                { "mode": "subscription", "title": L10n.s.routingModeSubscription, "hint": L10n.s.routingSubscriptionHint },
                { "mode": "ruDirect", "title": L10n.s.routingModeRuDirect, "hint": L10n.s.routingRuDirectHint }
            ]

            AppRow {
                id: modeRow
                required property var modelData
                readonly property bool selected: root.routing.mode === modelData.mode

                objectName: "routingMode_" + modelData.mode
                title: modelData.title
                subtitle: modelData.hint
                titleColor: selected ? AppTheme.colors.accentText : AppTheme.colors.textPrimary
                chevron: false
                handler: () => root.setMode(modelData.mode)
                trailing: Item {
                    implicitWidth: 22
                    implicitHeight: 22
                    CheckMark { visible: modeRow.selected }
                }
                Accessible.role: Accessible.RadioButton
                Accessible.checkable: true
                Accessible.checked: selected
            }
        }
    }

    SectionHeader { text: L10n.s.routingAdvanced }

    AppList {
        Layout.fillWidth: true

        Repeater {
            model: [
                { "field": "bypassLan", "title": L10n.s.routingBypassLan, "hint": L10n.s.routingBypassLanHint },
                { "field": "blockAds", "title": L10n.s.routingBlockAds, "hint": L10n.s.routingBlockAdsHint },
                { "field": "blockQuic", "title": L10n.s.routingBlockQuic, "hint": L10n.s.routingBlockQuicHint }
            ]

            SwitchRow {
                required property var modelData

                objectName: "routingSwitch_" + modelData.field
                title: modelData.title
                subtitle: modelData.hint
                on: root.routing[modelData.field] === true
                onToggled: root.toggle(modelData.field)
            }
        }
    }

    SectionFooter { text: L10n.s.routingFooter }

    AppList {
        Layout.fillWidth: true
        Layout.topMargin: 24

        SwitchRow {
            objectName: "routingSwitch_killSwitch"
            title: L10n.s.routingKillSwitch
            on: root.appState ? root.appState.killSwitch : false
            onToggled: {
                if (root.appState)
                    root.appState.setKillSwitchAsync(!on);
            }
        }
    }

    SectionFooter {
        objectName: "killSwitchFooter"
        text: L10n.s.routingKillSwitchFooter
    }

    // A row with a switch; the row itself is the toggle that is announced.
    component SwitchRow: AppRow {
        id: switchRow

        property bool on: false
        signal toggled()

        chevron: false
        handler: () => switchRow.toggled()
        trailing: AppSwitch {
            value: switchRow.on
            focusPolicy: Qt.NoFocus
            handler: _ => switchRow.toggled()
            Accessible.ignored: true
        }
        Accessible.role: Accessible.CheckBox
        Accessible.checkable: true
        Accessible.checked: on
    }
}
