pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Layouts
import QtQuick.Templates as T
import Norv

// Scrolls, and is at least as tall as the view: the header at the top, the
// hero in the middle and the body at the bottom, spread apart. The body is
// centred and at most 440 wide.
Flickable {
    id: root
    objectName: "homeLayout"

    property Component header: null
    property Component hero: null
    property Component body: null
    property real margins: 20
    // Kept clear at the bottom (a floating tab bar): the view ends above
    // it, so nothing sits under the bar and what does not fit scrolls.
    property real safeAreaBottom: 0
    // A short view (a small window) tightens the gaps and asks for a smaller
    // hero, so that the first actions and the server card show unscrolled.
    readonly property bool compact: height < 600

    anchors.bottomMargin: safeAreaBottom
    contentWidth: width
    contentHeight: Math.max(height, column.implicitHeight + 2 * margins)
    boundsBehavior: Flickable.StopAtBounds
    clip: true

    T.ScrollBar.vertical: AppScrollBar {}

    KeepFocusInView { flickable: root }

    ColumnLayout {
        id: column
        x: root.margins
        y: root.margins
        width: root.width - 2 * root.margins
        height: root.contentHeight - 2 * root.margins
        spacing: root.compact ? 12 : 24

        Loader {
            objectName: "headerSlot"
            Layout.fillWidth: true
            sourceComponent: root.header
        }
        Item { Layout.fillHeight: true }
        Loader {
            objectName: "heroSlot"
            Layout.alignment: Qt.AlignHCenter
            sourceComponent: root.hero
        }
        Item { Layout.fillHeight: true }
        Loader {
            objectName: "bodySlot"
            Layout.alignment: Qt.AlignHCenter
            Layout.fillWidth: true
            Layout.maximumWidth: 440
            sourceComponent: root.body
        }
    }
}
