pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Layouts
import Norv

// A one-line field for a key or subscription link with its Add button.
// The text goes to `keyImport`; the field empties itself once it was added.
RowLayout {
    id: root

    property KeyImport keyImport: null
    readonly property bool busy: keyImport !== null && keyImport.busy
    readonly property alias field: input
    readonly property alias text: input.text

    function submit() {
        if (root.keyImport)
            root.keyImport.submit(input.text);
    }

    spacing: 10

    Connections {
        target: root.keyImport
        function onAdded() { input.clear(); }
    }

    AppTextField {
        id: input
        objectName: "manualKeyInput"
        Layout.fillWidth: true
        enabled: !root.busy
        placeholderText: L10n.s.manualKeyHint
        inputMethodHints: Qt.ImhNoAutoUppercase | Qt.ImhNoPredictiveText | Qt.ImhUrlCharactersOnly
        onAccepted: root.submit()
    }
    AppButton {
        objectName: "manualKeyAdd"
        text: L10n.s.addKeyButton
        loading: root.busy
        handler: () => root.submit()
    }
}
