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
        width: Math.min(root.width - 32, Math.max((label.item ? label.item.naturalWidth : 0) + 40, shownStays ? 320 : 200), 560)
        // A long notice keeps inside the window and scrolls its text.
        height: Math.min(label.implicitHeight + 28 + actionsHeight, Math.max(0, root.height - root.bottomMargin - 16))
        readonly property real actionsHeight: actions.active ? actions.implicitHeight : 0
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
                    textView.contentY = 0;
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

        Flickable {
            id: textView
            objectName: "noticeScroll"
            anchors.fill: parent
            anchors.topMargin: 14
            anchors.bottomMargin: 14 + bar.actionsHeight
            anchors.leftMargin: 20
            anchors.rightMargin: 20
            contentWidth: width
            contentHeight: label.implicitHeight
            boundsBehavior: Flickable.StopAtBounds
            interactive: contentHeight > height
            clip: interactive

            // Built with the first notice: until then its font is not needed.
            Loader {
                id: label
                width: textView.width
                active: bar.shownText.length > 0
                sourceComponent: AppText {
                    id: noticeText

                    // The text's width on one line, measured apart: the
                    // wrapped text's own would follow the bar's, a loop.
                    readonly property real naturalWidth: metrics.advanceWidth

                    objectName: "noticeText"
                    text: bar.shownText
                    font.pixelSize: 14
                    font.weight: Font.Medium
                    color: AppTheme.colors.background
                    wrapMode: Text.Wrap
                    // A passing notice stays short; one that asks for action
                    // shows whole.
                    elide: bar.shownStays ? Text.ElideNone : Text.ElideRight
                    maximumLineCount: bar.shownStays ? 1000 : 4
                    horizontalAlignment: Text.AlignLeft

                    TextMetrics {
                        id: metrics
                        font: noticeText.font
                        text: noticeText.text
                    }
                }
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
