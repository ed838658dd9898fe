pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Templates as T
import Norv

// The modal bottom sheet AppSheets.show puts a sheet in. It covers the whole
// window, so the scrim dims and blocks everything at any width; the panel
// sits at the bottom, centred and at most 560 pixels wide. A dismissible one
// closes on Escape, a tap beside the panel and a drag down by its top.
T.Popup {
    id: frame

    property bool dismissible: true
    property Component content
    property var contentProperties: ({})
    property Item sheet: null
    // How far the panel is up: 0 below the window, 1 fully shown.
    property real position: 0
    // How far a drag by the top has pulled the panel down.
    property real dragOffset: 0

    readonly property real roomHeight: height - 24
    readonly property Item panel: holder

    x: 0
    y: 0
    width: parent ? parent.width : 0
    height: parent ? parent.height : 0
    modal: true
    dim: true
    focus: true
    padding: 0
    // A press beside the panel is inside this popup: the tap area below
    // takes it.
    closePolicy: dismissible ? T.Popup.CloseOnEscape : T.Popup.NoAutoClose

    onAboutToShow: dragOffset = 0

    Component.onCompleted: {
        sheet = content.createObject(holder, contentProperties);
        if (!sheet)
            return;
        sheet.anchors.fill = holder;
        if ("popup" in sheet)
            sheet.popup = frame;
        sheet.forceActiveFocus();
    }

    background: null

    contentItem: Item {
        id: room

        MouseArea {
            objectName: "sheetOutside"
            anchors.fill: parent
            onClicked: mouse => {
                if (frame.dismissible && !holder.contains(mapToItem(holder, mouse.x, mouse.y)))
                    frame.close();
            }
        }

        FocusScope {
            id: holder
            objectName: "sheetPanel"
            focus: true
            width: Math.min(room.width, 560)
            height: Math.min(frame.sheet ? frame.sheet.implicitHeight : 0, frame.roomHeight)
            x: (room.width - width) / 2
            y: room.height - height * frame.position + frame.dragOffset

            // Presses on the panel's own background stay on the panel.
            MouseArea {
                anchors.fill: parent
                z: -1
            }

            // The strip around the grabber is the handle a dismissible sheet
            // is dragged down by. It stops above the header's close button,
            // and the body keeps its own scrolling.
            Item {
                objectName: "sheetDragHandle"
                z: 1
                width: parent.width
                height: 24
                enabled: frame.dismissible

                DragHandler {
                    target: null
                    xAxis.enabled: false
                    onTranslationChanged: frame.dragOffset = Math.max(0, translation.y)
                    onActiveChanged: {
                        if (active)
                            return;
                        if (frame.dragOffset > holder.height / 4)
                            frame.close();
                        else
                            frame.dragOffset = 0;
                    }
                }
            }
        }
    }

    T.Overlay.modal: Rectangle {
        objectName: "sheetScrim"
        color: AppTheme.colors.scrim
        Behavior on opacity { NumberAnimation { duration: AppTheme.reduceMotion ? 0 : 200 } }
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
