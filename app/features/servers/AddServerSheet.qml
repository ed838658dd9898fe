pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Layouts
import Norv

// Brings a key or subscription link in by hand: from the clipboard in one
// tap or typed into the field; also leads to buying a key.
AppSheet {
    id: root

    // The item the sheet was opened from; its scopes give the application
    // state and the account, and it outlives the sheet.
    property Item context: null
    // Answers a promise-like of {success, message} or {error} for a text.
    property var importKey: text => ServerSheets.importKey(root.context, text)
    property var probeAll: () => ServerSheets.probeAll(root.context)
    property var readClipboard: () => ServerSheets.clipboardText()
    property var buyKey: context => ServerSheets.buyKey(context)

    property bool busy: false
    property var error: null

    readonly property var life: ({ shown: true })

    // Answers a promise of whether the text was imported.
    function add(text) {
        const trimmed = (text || "").trim();
        if (trimmed.length === 0 || root.busy)
            return Promise.resolve(false);
        const life = root.life;
        const sheet = root;
        const probeAll = root.probeAll;
        root.busy = true;
        root.error = null;
        return new Promise(resolve => root.importKey(trimmed).then(resolve)).then(result => {
            let added = false;
            if (result && result.error !== undefined) {
                if (life.shown)
                    sheet.error = L10n.s.importFailed(result.error);
            } else if (result && result.success) {
                probeAll();
                if (life.shown)
                    sheet.close();
                NoticeCenter.show(result.message);
                added = true;
            } else if (life.shown) {
                sheet.error = result ? result.message : "";
            }
            if (life.shown)
                sheet.busy = false;
            return added;
        });
    }

    function paste() {
        const text = (root.readClipboard() || "").trim();
        if (text.length > 0)
            return root.add(text);
        if (root.life.shown) {
            root.error = L10n.s.clipboardEmpty;
            keyField.field.forceActiveFocus();
        }
        return Promise.resolve(false);
    }

    function buy() {
        const context = root.context;
        root.close();
        root.buyKey(context);
    }

    title: L10n.s.addServer
    Component.onDestruction: life.shown = false

    Connections {
        target: root.popup
        function onAboutToHide() { root.life.shown = false; }
    }

    RowLayout {
        Layout.fillWidth: true
        spacing: 12

        MethodTile {
            objectName: "pasteTile"
            iconData: AppIcons.clipboard
            label: L10n.s.pasteKey
            handler: root.busy ? null : () => root.paste()
        }
    }

    ManualKeyField {
        id: keyField
        Layout.fillWidth: true
        Layout.topMargin: 4
        busy: root.busy
        onSubmit: text => root.add(text)
    }

    Item {
        Layout.fillWidth: true
        implicitHeight: Math.max(20, line.implicitHeight)

        AppSpinner {
            anchors.centerIn: parent
            visible: root.busy
            size: 20
            color: AppTheme.colors.accentBright
        }
        AppText {
            id: line
            objectName: "addServerMessage"
            anchors.left: parent.left
            anchors.right: parent.right
            anchors.leftMargin: 4
            anchors.rightMargin: 4
            visible: !root.busy
            text: root.error === null ? L10n.s.supportedKeysHint : root.error
            color: root.error === null ? AppTheme.colors.textMuted : AppTheme.colors.negativeText
            font.pixelSize: 13
            wrapMode: Text.Wrap
            maximumLineCount: 4
        }
    }

    Rectangle {
        Layout.fillWidth: true
        Layout.topMargin: 8
        Layout.bottomMargin: 8
        implicitHeight: 1
        color: AppTheme.colors.border
    }

    AppButton {
        objectName: "buyKeyButton"
        Layout.fillWidth: true
        text: L10n.s.buyKeyButton
        variant: AppButton.Secondary
        size: AppButton.Lg
        iconData: AppIcons.shoppingBag
        fullWidth: true
        handler: () => root.buy()
    }

    AppText {
        Layout.fillWidth: true
        Layout.leftMargin: 4
        Layout.rightMargin: 4
        text: L10n.s.findKeyNote
        color: AppTheme.colors.textMuted
        font.pixelSize: 13
        wrapMode: Text.Wrap
        maximumLineCount: 4
        horizontalAlignment: Text.AlignHCenter
    }
}
