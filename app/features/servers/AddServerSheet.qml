pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Layouts
import Norv

// Brings a key or subscription link in by hand: from the clipboard in one
// tap or typed into the field; also leads to buying a key.
AppSheet {
    id: root

    // The item the sheet was opened from; it outlives the sheet.
    property Item context: null
    property AppState appState: null
    // Where the text goes; a scripted one stands in for it in tests.
    property KeyImport keyImport: KeyImport {
        appState: root.appState
    }
    readonly property bool busy: keyImport.busy

    function paste() {
        if (!root.keyImport.submitClipboard())
            keyField.field.forceActiveFocus();
    }

    function buy() {
        const context = root.context;
        root.close();
        ServerSheets.buyKey(context);
    }

    Connections {
        target: root.keyImport
        function onAdded() { root.close(); }
    }

    title: L10n.s.addServer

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
        keyImport: root.keyImport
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
            text: root.keyImport.error.length === 0 ? L10n.s.supportedKeysHint : root.keyImport.error
            color: root.keyImport.error.length === 0 ? AppTheme.colors.textMuted : AppTheme.colors.negativeText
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
