pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Templates as T
import Norv

// A rounded progress bar in the bright accent on a border-coloured track.
T.ProgressBar {
    id: root

    implicitWidth: 200
    implicitHeight: 6

    Accessible.role: Accessible.ProgressBar

    background: Rectangle {
        radius: height / 2
        color: AppTheme.colors.border
    }

    contentItem: Item {
        Rectangle {
            width: root.indeterminate ? parent.width * 0.3 : parent.width * root.visualPosition
            height: parent.height
            radius: height / 2
            color: AppTheme.colors.accentBright
            visible: width > 0
        }
    }
}
