import QtQuick
import QtQuick.Layouts
import Norv
import NorvTest

// The update sheet in its phases, side by side: an offer with notes, a
// download under way, a mandatory update and a failed attempt.
Row {
    id: root

    width: 4 * 430
    height: 780

    Repeater {
        model: [
            { "channel": "site", "phase": "idle", "busy": false, "progress": null, "error": null, "mandatory": false },
            { "channel": "windows", "phase": "downloading", "busy": true, "progress": 0.456, "error": null, "mandatory": false },
            { "channel": "site", "phase": "idle", "busy": false, "progress": null, "error": null, "mandatory": true },
            { "channel": "site", "phase": "failed", "busy": false, "progress": null,
              "error": "download: HTTP 503", "mandatory": false }
        ]

        Rectangle {
            id: pane
            required property var modelData

            width: 430
            height: root.height
            color: AppTheme.colors.background
            border.color: AppTheme.colors.border

            ScriptedUpdateController {
                id: scripted
                Component.onCompleted: set({
                    "channel": pane.modelData.channel, "phase": pane.modelData.phase, "busy": pane.modelData.busy,
                    "progress": pane.modelData.progress, "error": pane.modelData.error,
                    "info": { "latest": "1.6.0", "mandatory": pane.modelData.mandatory, "updateAvailable": true,
                              "notes": L10n.locale === "ru"
                                       ? "• Быстрее подключение\n• Новые серверы в Европе\n• Исправлены ошибки"
                                       : "• Faster connects\n• New servers in Europe\n• Bug fixes" }
                })
            }

            // The scrim and the sheet as the sheet frame places them.
            Rectangle {
                anchors.fill: parent
                color: AppTheme.colors.scrim
                Loader {
                    anchors.left: parent.left
                    anchors.right: parent.right
                    anchors.bottom: parent.bottom
                    height: Math.min(item ? item.implicitHeight : 0, parent.height - 24)
                    sourceComponent: UpdateSheet { controller: scripted }
                }
            }
        }
    }
}
