pragma ComponentBehavior: Bound
import QtQuick
import Norv

// One log entry as selectable monospaced text: the muted time, the level
// word in its colour, then the message, wrapped and never cut.
TextEdit {
    id: root

    required property string time
    required property int level
    required property string message

    readonly property string levelWord: level === LogsModel.Error ? "ERROR" : level === LogsModel.Warn ? "WARN" : "INFO"
    readonly property color levelColor: level === LogsModel.Error ? AppTheme.colors.negativeText
                                      : level === LogsModel.Warn ? AppTheme.colors.warningText
                                      : AppTheme.colors.accentText

    function escaped(text) {
        return text.replace(/&/g, "&amp;").replace(/</g, "&lt;").replace(/>/g, "&gt;").replace(/"/g, "&quot;");
    }

    readOnly: true
    selectByMouse: true
    persistentSelection: false
    wrapMode: TextEdit.Wrap
    textFormat: TextEdit.RichText
    font.family: AppTheme.monoFamily
    font.pixelSize: 12
    color: AppTheme.colors.textPrimary
    selectionColor: AppTheme.colors.accentSoftStrong
    selectedTextColor: AppTheme.colors.textPrimary
    text: "<span style=\"white-space: pre-wrap\"><span style=\"color:" + AppTheme.colors.textMuted + "\">"
          + time + " </span><b style=\"color:" + levelColor + "\">" + levelWord + " </b>"
          + escaped(message) + "</span>"

    Accessible.role: Accessible.StaticText
    Accessible.name: time + " " + levelWord + " " + message
}
