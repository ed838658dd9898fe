pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Layouts
import QtQuick.Templates as T
import Norv

// A card around its children (stacked in a column). With a handler the whole
// card is one button.
T.Control {
    id: root

    default property alias content: column.data
    property var handler: null
    property color fill: AppTheme.colors.surface
    property real radius: 20
    property bool bordered: true
    property string accessibleName: ""

    readonly property bool tappable: handler !== null

    function activate() {
        if (handler)
            handler();
    }

    padding: 16
    focusPolicy: tappable ? Qt.StrongFocus : Qt.NoFocus
    hoverEnabled: tappable
    implicitWidth: implicitContentWidth + leftPadding + rightPadding
    implicitHeight: implicitContentHeight + topPadding + bottomPadding

    Keys.onSpacePressed: activate()
    Keys.onReturnPressed: activate()
    Keys.onEnterPressed: activate()

    Accessible.role: tappable ? Accessible.Button : Accessible.Pane
    Accessible.name: accessibleName
    Accessible.onPressAction: activate()

    contentItem: ColumnLayout {
        id: column
        spacing: 0
    }

    background: Rectangle {
        radius: root.radius
        color: root.fill
        border.width: root.bordered ? 1 : 0
        border.color: AppTheme.colors.border

        Rectangle {
            anchors.fill: parent
            radius: root.radius
            color: AppTheme.colors.textPrimary
            opacity: !root.tappable ? 0 : tap.pressed ? 0.06 : root.hovered ? 0.03 : 0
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
        radius: root.radius
        gap: 3
        ringWidth: 2
    }
}
