pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Layouts
import QtQuick.Templates as T
import Norv

// A dense server row: country chip, name, and either "selected" or the latency.
T.Control {
    id: root

    property string chipCode: ""
    property string label: ""
    property bool selected: false
    property var latency: null
    property bool probing: false
    property var handler: null

    function activate() {
        if (handler)
            handler();
    }

    Layout.fillWidth: true
    implicitWidth: 320
    implicitHeight: 52
    leftPadding: 12
    rightPadding: 14
    focusPolicy: Qt.StrongFocus
    hoverEnabled: true

    Keys.onSpacePressed: activate()
    Keys.onReturnPressed: activate()
    Keys.onEnterPressed: activate()

    Accessible.role: Accessible.Button
    Accessible.name: selected ? label + ", " + L10n.s.shellSelected : label
    Accessible.checkable: true
    Accessible.checked: selected
    Accessible.onPressAction: activate()

    background: Item {
        Rectangle {
            anchors.fill: parent
            anchors.margins: 4
            radius: 12
            color: AppTheme.colors.textPrimary
            opacity: tap.pressed ? 0.07 : root.hovered ? 0.04 : 0
        }
    }

    contentItem: RowLayout {
        spacing: 12

        CountryChip {
            code: root.chipCode
            diameter: 32
            highlighted: root.selected
        }
        AppText {
            objectName: "rowLabel"
            Layout.fillWidth: true
            text: root.label
            color: root.selected ? AppTheme.colors.accentText : AppTheme.colors.textPrimary
            font.pixelSize: 15
            font.weight: Font.Medium
            maximumLineCount: 1
            elide: Text.ElideRight
        }
        AppText {
            objectName: "selectedMark"
            visible: root.selected
            text: L10n.s.shellSelected
            color: AppTheme.colors.accentText
            font.pixelSize: 13
            font.weight: Font.DemiBold
        }
        PingText {
            visible: !root.selected
            latency: root.latency
            probing: root.probing
        }
    }

    TapHandler {
        id: tap
        onTapped: {
            root.forceActiveFocus(Qt.MouseFocusReason);
            root.activate();
        }
    }

    PointingCursor {
        enabled: root.handler !== null
    }

    FocusRing {
        target: root
        radius: 16
        gap: -4
        ringWidth: 2
    }
}
