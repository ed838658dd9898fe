import QtQuick
import Norv
import NorvTest

// The add-server sheet side by side: as it opens, after an empty clipboard,
// and while an import runs.
Row {
    id: root

    width: 3 * 430
    height: 640

    Repeater {
        model: [
            { "busy": false, "error": false },
            { "busy": false, "error": true },
            { "busy": true, "error": false }
        ]

        Rectangle {
            id: pane
            required property var modelData

            width: 430
            height: root.height
            color: AppTheme.colors.background
            border.color: AppTheme.colors.border

            Rectangle {
                anchors.fill: parent
                color: AppTheme.colors.scrim
                Loader {
                    anchors.left: parent.left
                    anchors.right: parent.right
                    anchors.bottom: parent.bottom
                    height: Math.min(item ? item.implicitHeight : 0, parent.height - 24)
                    sourceComponent: AddServerSheet {
                        keyImport: ScriptedKeyImport {
                            Component.onCompleted: pose(pane.modelData.busy,
                                                        pane.modelData.error ? L10n.s.clipboardEmpty : "")
                        }
                    }
                }
            }
        }
    }
}
