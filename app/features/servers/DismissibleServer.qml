pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Templates as T
import Norv

// A standalone key's row: a tap picks it, a swipe from the trailing edge
// offers to delete it after a confirmation.
T.SwipeDelegate {
    id: root

    property string profileId: ""
    property string name: ""
    property string subtitle: ""
    property string code: ""
    property bool selected: false
    property var pingMs: undefined
    property bool probing: false
    property string unusable: ""
    property bool subtitleWarning: false
    property bool cardTop: false
    property bool cardBottom: false
    property var onPick: null
    // Runs with the profile id once the user confirmed.
    property var onDelete: null

    property bool collapsing: false
    readonly property bool leftToRight: !mirrored

    function confirmed() {
        const id = root.profileId;
        const name = root.name;
        const remove = root.onDelete;
        root.collapsing = true;
        collapse.finished.connect(() => {
            if (remove)
                remove(id);
            NoticeCenter.show(L10n.s.keyDeleted(name));
        });
        collapse.start();
    }

    implicitWidth: 320
    implicitHeight: row.implicitHeight
    clip: true
    padding: 0
    hoverEnabled: true
    focusPolicy: Qt.StrongFocus

    onClicked: if (onPick && swipe.position === 0) onPick()
    Keys.onReturnPressed: if (onPick) onPick()
    Accessible.role: Accessible.Button
    Accessible.name: row.Accessible.name

    // Only the trailing edge: the delete background sits there.
    swipe.right: leftToRight ? deleteBackground : null
    swipe.left: leftToRight ? null : deleteBackground
    swipe.transition: Transition {
        NumberAnimation { properties: "position"; duration: 200; easing.type: Easing.OutCubic }
    }
    swipe.onCompleted: confirm.open()

    NumberAnimation {
        id: collapse
        target: root
        property: "implicitHeight"
        to: 0
        duration: 300
        easing.type: Easing.InOutCubic
    }

    // Shaped like the card's part behind the row, so no red shows past its
    // rounded corners; gone again once the row is back in place.
    Component {
        id: deleteBackground
        Item {
            objectName: "deleteBackground"
            width: parent ? parent.width : 0
            height: parent ? parent.height : 0
            visible: root.swipe.position !== 0
            clip: true

            Rectangle {
                readonly property real above: root.cardTop ? 0 : radius
                y: -above
                width: parent.width
                height: parent.height + above + (root.cardBottom ? 0 : radius)
                radius: 24
                color: AppTheme.colors.negative
            }

            AppIcon {
                anchors.verticalCenter: parent.verticalCenter
                anchors.right: root.leftToRight ? parent.right : undefined
                anchors.left: root.leftToRight ? undefined : parent.left
                anchors.margins: 28
                icon: AppIcons.trash
                size: 22
                color: "#FFFFFF"
            }
        }
    }

    background: CardSlice {
        cardTop: root.cardTop
        cardBottom: root.cardBottom
    }

    contentItem: ServerRow {
        id: row
        // The delegate takes every press: taps pick, drags swipe.
        enabled: false
        title: root.name
        subtitle: root.subtitle
        code: root.code
        selected: root.selected
        pingMs: root.pingMs
        probing: root.probing
        unusable: root.unusable
        subtitleWarning: root.subtitleWarning
        background: Rectangle {
            anchors.fill: parent
            anchors.margins: 4
            radius: 14
            color: AppTheme.colors.textPrimary
            opacity: root.pressed ? 0.07 : root.hovered ? 0.04 : 0
        }
    }

    PointingCursor {}

    FocusRing {
        target: root
        radius: 18
        gap: -4
        ringWidth: 2
    }

    AppDialog {
        id: confirm
        objectName: "deleteKeyDialog"
        title: L10n.s.deleteKeyTitle
        text: L10n.s.deleteKeyText(root.name)
        acceptLabel: L10n.s.deleteButton
        rejectLabel: L10n.s.cancelButton
        destructive: true
        onAccepted: root.confirmed()
        // Cancel, Escape or a tap outside: the row slides back.
        onRejected: root.swipe.close()
        onClosed: if (!root.collapsing) root.swipe.close()
    }
}
