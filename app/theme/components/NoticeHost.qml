import QtQuick
import Norv

// Shows NoticeCenter's notices at the bottom of the window it fills: a
// floating bar with 16-pixel corners in the text colour. A notice that stays
// until dismissed shows whole, with buttons to copy and to close it.
Item {
    id: root

    property real bottomMargin: 24

    anchors.fill: parent
    z: 1000

    Component.onCompleted: NoticeCenter.attachHost()
    Component.onDestruction: NoticeCenter.detachHost()

    Rectangle {
        id: bar
        objectName: "noticeBar"

        property string shownText: ""
        property bool shownStays: false
        readonly property bool active: NoticeCenter.current.length > 0

        anchors.horizontalCenter: parent.horizontalCenter
        y: active ? root.height - height - root.bottomMargin : root.height + 8
        width: Math.min(root.width - 32, Math.max(label.implicitWidth + 40, shownStays ? 320 : 200), 560)
        height: label.implicitHeight + 28 + (actions.active ? actions.implicitHeight : 0)
        radius: 16
        color: AppTheme.colors.textPrimary
        opacity: active ? 1 : 0
        visible: opacity > 0

        Behavior on y { NumberAnimation { duration: AppTheme.reduceMotion ? 0 : 220; easing.type: Easing.OutCubic } }
        Behavior on opacity { NumberAnimation { duration: AppTheme.reduceMotion ? 0 : 180 } }

        // Keeps the text while the bar slides away.
        Connections {
            target: NoticeCenter
            function onCurrentChanged() {
                if (NoticeCenter.current.length > 0) {
                    bar.shownText = NoticeCenter.current;
                    bar.shownStays = NoticeCenter.currentStays;
                }
            }
        }

        Accessible.role: Accessible.AlertMessage
        Accessible.name: shownText

        SoftShadow {
            z: -1
            anchors.fill: parent
            anchors.margins: -extent
            color: "#40000000"
            blur: 24
            spread: -4
            offsetY: 8
            cornerRadius: bar.radius
        }

        // Built with the first notice: until then its font is not needed.
        Loader {
            id: label
            anchors.top: parent.top
            anchors.left: parent.left
            anchors.right: parent.right
            anchors.topMargin: 14
            anchors.leftMargin: 20
            anchors.rightMargin: 20
            active: bar.shownText.length > 0
            sourceComponent: AppText {
                objectName: "noticeText"
                text: bar.shownText
                font.pixelSize: 14
                font.weight: Font.Medium
                color: AppTheme.colors.background
                wrapMode: Text.Wrap
                elide: Text.ElideNone
                maximumLineCount: bar.shownStays ? 1000 : 4
                horizontalAlignment: Text.AlignLeft
            }
        }

        Loader {
            id: actions
            anchors.right: parent.right
            anchors.bottom: parent.bottom
            anchors.rightMargin: 8
            anchors.bottomMargin: 6
            active: bar.shownStays
            sourceComponent: Row {
                AppTextButton {
                    objectName: "noticeCopy"
                    text: L10n.s.noticeCopy
                    color: AppTheme.colors.background
                    onClicked: NoticeCenter.copyCurrent()
                }
                AppTextButton {
                    objectName: "noticeClose"
                    text: L10n.s.closeLabel
                    color: AppTheme.colors.background
                    onClicked: NoticeCenter.dismiss()
                }
            }
        }

        TapHandler {
            onTapped: NoticeCenter.dismiss()
        }
    }
}
