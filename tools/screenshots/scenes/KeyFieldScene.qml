import QtQuick
import QtQuick.Layouts
import Norv
import NorvTest

// The key field and its Add button as wide as a 360-pixel window gives them:
// the hint wraps and is read whole; while an import runs the field fades and
// the button spins.
Rectangle {
    width: 360
    height: 200
    color: AppTheme.colors.surface

    ScriptedKeyImport { id: busy }
    Component.onCompleted: busy.pose(true, "")

    ColumnLayout {
        x: 20
        y: 24
        width: parent.width - 40
        spacing: 32

        ManualKeyField { Layout.fillWidth: true; keyImport: null }
        ManualKeyField { Layout.fillWidth: true; keyImport: busy }
    }
}
