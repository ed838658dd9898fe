pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Templates as T
import Norv

// The modal bottom drawer AppSheets.show puts a sheet in: over the scrim,
// at most 560 pixels wide, closing on a tap outside, Escape and a drag down
// when dismissible.
T.Drawer {
    id: frame

    property bool dismissible: true
    property Component content
    property var contentProperties: ({})
    property Item sheet: null

    readonly property real roomHeight: parent ? parent.height - 24 : 600

    edge: Qt.BottomEdge
    width: parent ? Math.min(parent.width, 560) : 560
    x: parent ? (parent.width - width) / 2 : 0
    height: Math.min(sheet ? sheet.implicitHeight : 0, roomHeight)
    modal: true
    dim: true
    focus: true
    interactive: dismissible
    dragMargin: 0
    padding: 0
    closePolicy: dismissible ? T.Popup.CloseOnEscape | T.Popup.CloseOnPressOutside : T.Popup.NoAutoClose

    Component.onCompleted: {
        sheet = content.createObject(holder, contentProperties);
        if (!sheet)
            return;
        sheet.anchors.fill = holder;
        if ("popup" in sheet)
            sheet.popup = frame;
        sheet.forceActiveFocus();
    }

    contentItem: FocusScope {
        id: holder
        focus: true
    }

    background: null

    T.Overlay.modal: Rectangle {
        objectName: "sheetScrim"
        color: AppTheme.colors.scrim
    }

    enter: Transition {
        NumberAnimation {
            property: "position"
            to: 1
            duration: AppTheme.reduceMotion ? 0 : 260
            easing.type: Easing.OutCubic
        }
    }
    exit: Transition {
        NumberAnimation {
            property: "position"
            to: 0
            duration: AppTheme.reduceMotion ? 0 : 200
            easing.type: Easing.InCubic
        }
    }
}
