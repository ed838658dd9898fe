pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Dialogs
import QtQuick.Layouts
import QtQuick.Window
import Norv

// Brings a key or subscription link in by hand: from the clipboard in one
// tap (its text, or the QR codes of a picture on it), from QR codes on the
// screen or in picture files (chosen or dropped on the sheet), or typed
// into the field; also leads to buying a key.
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

    function chooseImages() {
        imageDialog.open();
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
        MethodTile {
            objectName: "screenTile"
            iconData: AppIcons.monitor
            label: L10n.s.fromScreen
            handler: root.busy ? null : () => root.keyImport.scanScreen()
        }
        MethodTile {
            objectName: "imageTile"
            iconData: AppIcons.picture
            label: L10n.s.fromImage
            handler: root.busy ? null : () => root.chooseImages()
        }
    }

    FileDialog {
        id: imageDialog
        objectName: "imageDialog"
        // The sheet is built before it is put into the window.
        parentWindow: root.Window.window
        title: L10n.s.chooseQrImage
        fileMode: FileDialog.OpenFiles
        nameFilters: [L10n.s.qrImageFilter]
        onAccepted: root.keyImport.scanFiles(selectedFiles)
    }

    // Pictures dropped anywhere on the sheet.
    DropArea {
        id: drop
        objectName: "imageDrop"
        parent: root
        anchors.fill: parent
        z: 10
        keys: ["text/uri-list"]
        enabled: !root.busy
        onDropped: event => {
            root.keyImport.scanFiles(event.urls);
            event.acceptProposedAction();
        }

        Rectangle {
            anchors.fill: parent
            anchors.margins: 8
            visible: drop.containsDrag
            radius: 24
            color: Qt.rgba(AppTheme.colors.surface.r, AppTheme.colors.surface.g, AppTheme.colors.surface.b, 0.94)
            border.width: 2
            border.color: AppTheme.colors.accentBright

            AppText {
                anchors.centerIn: parent
                width: parent.width - 48
                horizontalAlignment: Text.AlignHCenter
                wrapMode: Text.Wrap
                text: L10n.s.dropQrImage
                font.pixelSize: 17
                font.weight: Font.DemiBold
                color: AppTheme.colors.textPrimary
            }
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
