pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Layouts
import QtQuick.Templates as T
import Norv

// The frame of a bottom sheet: a surface panel with 32-pixel top corners,
// the grabber and header when closable, and a body that scrolls when it
// does not fit. Shown through AppSheets.show, which sets `popup`.
FocusScope {
    id: root

    property string title: ""
    property string subtitle: ""
    property bool closable: true
    default property alias body: bodyColumn.data
    // The sheet frame showing this sheet.
    property var popup: null
    // The bottom safe-area inset of the platform (none on the desktop).
    property real safeAreaBottom: 0

    readonly property real keyboardHeight: Qt.inputMethod.visible ? Qt.inputMethod.keyboardRectangle.height : 0
    readonly property real bottomMargin: Math.max(34, safeAreaBottom + 20) + keyboardHeight
    readonly property real headerHeight: top.implicitHeight

    function close() {
        if (popup)
            popup.close();
    }

    implicitWidth: 560
    implicitHeight: headerHeight + bodyColumn.implicitHeight + bottomMargin

    Accessible.role: Accessible.Dialog
    Accessible.name: title

    Rectangle {
        anchors.fill: parent
        radius: 32
        color: AppTheme.colors.surface

        // Square bottom corners: the panel meets the window's edge.
        Rectangle {
            anchors.left: parent.left
            anchors.right: parent.right
            anchors.bottom: parent.bottom
            height: parent.radius
            color: parent.color
        }
    }

    ColumnLayout {
        id: top
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.top: parent.top
        spacing: 0

        Rectangle {
            objectName: "sheetGrabber"
            visible: root.closable
            Layout.alignment: Qt.AlignHCenter
            Layout.topMargin: 8
            implicitWidth: 36
            implicitHeight: 5
            radius: 2.5
            color: AppTheme.colors.borderStrong
        }

        SheetHeader {
            visible: root.title.length > 0 || root.subtitle.length > 0 || root.closable
            Layout.fillWidth: true
            Layout.leftMargin: 24
            Layout.rightMargin: 20
            Layout.topMargin: root.closable ? 14 : 24
            Layout.bottomMargin: 16
            title: root.title
            subtitle: root.subtitle
            closable: root.closable
            onCloseRequested: root.close()
        }
    }

    Flickable {
        id: flick
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.top: top.bottom
        anchors.bottom: parent.bottom
        anchors.bottomMargin: root.bottomMargin
        contentWidth: width
        contentHeight: bodyColumn.implicitHeight
        boundsBehavior: Flickable.StopAtBounds
        interactive: contentHeight > height
        clip: interactive

        T.ScrollBar.vertical: AppScrollBar {}
        KeepFocusInView { flickable: flick }

        ColumnLayout {
            id: bodyColumn
            x: 24
            width: flick.width - 48
            spacing: 12
        }
    }
}
