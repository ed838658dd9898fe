pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Layouts
import QtQuick.Templates as T
import Norv

// A list row: leading visual, title and subtitle, trailing visual and an
// optional chevron. With a handler the row is one button.
T.Control {
    id: root

    property string title: ""
    property string subtitle: ""
    property color subtitleColor: AppTheme.colors.textMuted
    property color titleColor: AppTheme.colors.textPrimary
    property Item leading: null
    property Item trailing: null
    property var handler: null
    property bool chevron: true
    property bool boldTitle: false

    readonly property bool tappable: handler !== null

    function activate() {
        if (handler)
            handler();
    }

    onLeadingChanged: if (leading) leading.parent = leadingSlot
    onTrailingChanged: {
        if (!trailing)
            return;
        trailing.parent = trailingSlot;
        trailing.width = Qt.binding(() => trailingSlot.width);
    }

    Layout.fillWidth: true
    implicitWidth: 320
    implicitHeight: Math.max(subtitle.length > 0 ? 64 : 56, implicitContentHeight + topPadding + bottomPadding)
    leftPadding: 16
    rightPadding: 16
    topPadding: 10
    bottomPadding: 10
    focusPolicy: tappable ? Qt.StrongFocus : Qt.NoFocus
    hoverEnabled: tappable

    Keys.onSpacePressed: activate()
    Keys.onReturnPressed: activate()
    Keys.onEnterPressed: activate()

    Accessible.role: tappable ? Accessible.Button : Accessible.ListItem
    Accessible.name: subtitle.length > 0 ? title + ", " + subtitle : title
    Accessible.onPressAction: activate()

    background: Item {
        // Inset so that it stays inside the rounded corners of a list.
        Rectangle {
            anchors.fill: parent
            anchors.margins: 4
            radius: 14
            color: AppTheme.colors.textPrimary
            opacity: !root.tappable ? 0 : tap.pressed ? 0.07 : root.hovered ? 0.04 : 0
        }
    }

    contentItem: RowLayout {
        spacing: 14

        Item {
            id: leadingSlot
            visible: root.leading !== null
            implicitWidth: root.leading ? root.leading.implicitWidth : 0
            implicitHeight: root.leading ? root.leading.implicitHeight : 0
            Layout.alignment: Qt.AlignVCenter
        }

        ColumnLayout {
            Layout.fillWidth: true
            Layout.alignment: Qt.AlignVCenter
            spacing: 2

            AppText {
                id: titleText
                objectName: "rowTitle"
                Layout.fillWidth: true
                text: root.title
                color: root.titleColor
                font.pixelSize: 16
                font.weight: root.boldTitle ? Font.DemiBold : Font.Medium
                maximumLineCount: 1
            }
            AppText {
                Layout.fillWidth: true
                visible: root.subtitle.length > 0
                text: root.subtitle
                color: root.subtitleColor
                font.pixelSize: 13
                wrapMode: Text.Wrap
                maximumLineCount: 2
                lineHeight: 1.1
            }
        }

        Item {
            id: trailingSlot
            // A value that can be cut (one that elides) gives way before the
            // title: it gets the room the whole title leaves, and never less
            // than a short stub. Anything else (a latency, a switch) is never
            // cut: the title gives way to it.
            readonly property bool givesWay: root.trailing !== null && root.trailing.elide !== undefined
                                             && root.trailing.elide !== Text.ElideNone
            readonly property real titleRoom: root.availableWidth - Math.ceil(titleText.implicitWidth) - 1 - parent.spacing
                                              - (leadingSlot.visible ? leadingSlot.implicitWidth + parent.spacing : 0)
                                              - (chevronIcon.visible ? chevronIcon.implicitWidth + parent.spacing : 0)
            visible: root.trailing !== null
            implicitWidth: root.trailing ? root.trailing.implicitWidth : 0
            implicitHeight: root.trailing ? root.trailing.implicitHeight : 0
            Layout.maximumWidth: givesWay ? Math.max(Math.min(implicitWidth, 56), titleRoom) : implicitWidth
            Layout.minimumWidth: givesWay ? 0 : implicitWidth
            Layout.alignment: Qt.AlignVCenter
        }

        AppIcon {
            id: chevronIcon
            visible: root.tappable && root.chevron
            icon: AppIcons.chevronRight
            size: 18
            color: AppTheme.colors.textFaint
            Layout.alignment: Qt.AlignVCenter
        }
    }

    TapHandler {
        id: tap
        enabled: root.tappable
        onTapped: {
            root.forceActiveFocus(Qt.MouseFocusReason);
            root.activate();
        }
    }

    PointingCursor {
        enabled: root.tappable
    }

    FocusRing {
        target: root
        // Drawn inside the row, around its highlight.
        radius: 18
        gap: -4
        ringWidth: 2
    }
}
