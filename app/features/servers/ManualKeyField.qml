pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Layouts
import Norv

// A one-line field for a key or subscription link with its Add button.
// `onSubmit` gets the trimmed text and answers a promise of whether it was
// added; the field empties itself only then.
RowLayout {
    id: root

    property bool busy: false
    property var onSubmit: null
    readonly property alias field: input
    readonly property alias text: input.text

    // Stays reachable after the field is gone, so late answers can check.
    readonly property var life: ({ shown: true })

    function submit() {
        const trimmed = input.text.trim();
        if (trimmed.length === 0 || !root.onSubmit)
            return;
        const life = root.life;
        Promise.resolve(root.onSubmit(trimmed)).then(added => {
            if (added && life.shown)
                input.clear();
        });
    }

    spacing: 10
    Component.onDestruction: life.shown = false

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
