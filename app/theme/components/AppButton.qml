import QtQuick
import QtQuick.Layouts
import QtQuick.Templates as T
import Norv

// The button of the design system: five variants, two sizes, an icon-only
// round form, loading and glow. Without a handler it is disabled.
T.AbstractButton {
    id: root

    enum Variant { Primary, Secondary, Outline, Plain, Danger }
    enum Size { Md, Lg }

    // Called on activation; null disables the button.
    property var handler: null
    property int variant: AppButton.Primary
    property int size: AppButton.Md
    property appIconData iconData
    property bool fullWidth: false
    property bool autofocus: false
    property bool loading: false
    property string tooltip: ""
    property bool glow: false
    property AppToolTip tip: null

    readonly property bool iconOnly: text.length === 0
    readonly property bool hasIcon: iconData.paths.length > 0
    readonly property bool large: size === AppButton.Lg
    readonly property bool transparentFill: variant === AppButton.Plain || variant === AppButton.Danger
    readonly property color fillColor: {
        switch (variant) {
        case AppButton.Primary: return AppTheme.colors.accent;
        case AppButton.Secondary: return AppTheme.colors.surfaceRaised;
        case AppButton.Outline: return AppTheme.colors.surface;
        default: return "transparent";
        }
    }
    readonly property color contentColor: {
        switch (variant) {
        case AppButton.Primary: return "#FFFFFF";
        case AppButton.Outline: return iconOnly ? AppTheme.colors.textSecondary : AppTheme.colors.textPrimary;
        case AppButton.Plain: return AppTheme.colors.accentText;
        case AppButton.Danger: return AppTheme.colors.negativeText;
        default: return AppTheme.colors.textPrimary;
        }
    }
    readonly property color iconColor: contentColor
    readonly property real iconSize: iconOnly ? 20 : (large ? 20 : 18)
    readonly property real sidePadding: transparentFill ? 4 : (large ? 28 : 16)

    function activate() {
        if (handler && !loading)
            handler();
    }

    enabled: handler !== null
    opacity: enabled ? 1 : 0.5
    focusPolicy: Qt.StrongFocus
    hoverEnabled: true
    focus: autofocus
    Component.onCompleted: if (autofocus) forceActiveFocus()

    implicitHeight: large ? 52 : 44
    implicitWidth: iconOnly ? implicitHeight : implicitContentWidth + leftPadding + rightPadding
    leftPadding: iconOnly ? 0 : sidePadding
    rightPadding: iconOnly ? 0 : sidePadding
    Layout.fillWidth: fullWidth

    scale: pressed && !loading ? 0.97 : 1
    Behavior on scale {
        NumberAnimation { duration: AppTheme.reduceMotion ? 0 : 120; easing.type: Easing.Linear }
    }

    onClicked: activate()
    Keys.onReturnPressed: activate()
    Keys.onEnterPressed: activate()

    Accessible.role: Accessible.Button
    Accessible.name: iconOnly ? tooltip : text
    Accessible.onPressAction: activate()

    background: Item {
        // Only glowing buttons have a shadow, so only they build one.
        Loader {
            anchors.fill: parent
            active: root.glow
            visible: root.enabled && !root.loading
            sourceComponent: SoftShadow {
                anchors.fill: parent
                anchors.margins: -extent
                color: "#4D4F46E5"
                blur: 25
                spread: -5
                offsetY: 10
                cornerRadius: height / 2
            }
        }

        Rectangle {
            anchors.fill: parent
            radius: height / 2
            color: root.fillColor
            border.width: root.variant === AppButton.Outline ? 1 : 0
            border.color: root.iconOnly ? AppTheme.colors.border : AppTheme.colors.borderStrong
        }

        // Hover and press tint: no ripple, only a highlight.
        Rectangle {
            anchors.fill: parent
            radius: height / 2
            color: root.contentColor
            opacity: root.loading ? 0 : root.pressed ? 0.14 : root.hovered ? 0.08 : 0
            Behavior on opacity { NumberAnimation { duration: 90 } }
        }
    }

    contentItem: Item {
        id: box

        readonly property real leadWidth: root.hasIcon || root.loading ? root.iconSize + (root.iconOnly ? 0 : 8) : 0

        implicitWidth: leadWidth + (label.item ? label.item.implicitWidth : 0)
        implicitHeight: Math.max(root.iconSize, label.item ? label.item.implicitHeight : 0)

        Row {
            anchors.centerIn: parent
            spacing: 8

            Item {
                width: root.iconSize
                height: root.iconSize
                anchors.verticalCenter: parent.verticalCenter
                visible: root.hasIcon || root.loading

                AppIcon {
                    objectName: "buttonIcon"
                    anchors.fill: parent
                    visible: !root.loading
                    icon: root.iconData
                    size: root.iconSize
                    color: root.contentColor
                }
                // Built only while loading: most buttons never are.
                Loader {
                    anchors.centerIn: parent
                    active: root.loading
                    sourceComponent: AppSpinner {
                        size: 18
                        color: root.contentColor
                    }
                }
            }

            // Icon-only buttons build no label: even an empty text loads its font.
            Loader {
                id: label
                anchors.verticalCenter: parent.verticalCenter
                active: !root.iconOnly
                sourceComponent: Text {
                    objectName: "buttonLabel"
                    width: Math.min(implicitWidth, box.width - box.leadWidth)
                    text: root.text
                    font.family: AppTheme.fontFamily
                    font.pixelSize: root.large ? 16 : 14
                    font.weight: Font.DemiBold
                    color: root.contentColor
                    elide: Text.ElideRight
                    maximumLineCount: 1
                    textFormat: Text.PlainText
                }
            }
        }
    }

    PointingCursor {
        enabled: root.enabled && !root.loading
    }

    FocusRing {
        target: root
        circle: root.iconOnly
        radius: root.height / 2
        gap: 4
        ringWidth: 3
    }

    // The tooltip is made on the first hover, as most buttons are never hovered.
    onHoveredChanged: if (hovered && tooltip.length > 0 && !tip) tip = tipFactory.createObject(root)

    Component {
        id: tipFactory
        AppToolTip {
            text: root.tooltip
            visible: root.tooltip.length > 0 && root.hovered
        }
    }
}
