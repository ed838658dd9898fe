import QtQuick
import Norv

// The power button with the connection's title under it and, while
// connected, the elapsed time and both speeds. The desktop page shows it
// larger and with a detail after the time.
Column {
    id: root

    property int powerState: Power.Off
    property int elapsedSeconds: 0
    property real downMbps: 0
    property real upMbps: 0
    property real buttonSize: 184
    property real glyphSize: 76
    property real titleSize: 24
    // Shown after the elapsed time while connected; empty for none.
    property string detail: ""

    readonly property bool connected: powerState === Power.On
    readonly property string title: {
        switch (powerState) {
        case Power.Off: return L10n.s.homeNotConnected;
        case Power.Connecting: return L10n.s.homeConnecting;
        case Power.On: return L10n.s.homeProtected;
        default: return L10n.s.homeAddServerTitle;
        }
    }
    readonly property string subtitle: {
        switch (powerState) {
        case Power.Off: return L10n.s.homeTapToConnect;
        case Power.Connecting: return L10n.s.homeEstablishing;
        case Power.On: return "";
        default: return L10n.s.homeAddServerHint;
        }
    }

    signal powerTap()

    spacing: buttonSize > 190 ? 44 : buttonSize < 160 ? 28 : 40

    PowerButton {
        objectName: "powerButton"
        anchors.horizontalCenter: parent.horizontalCenter
        powerState: root.powerState
        size: root.buttonSize
        glyphSize: root.glyphSize
        onTap: root.powerTap()
    }

    Column {
        anchors.horizontalCenter: parent.horizontalCenter
        spacing: 8

        Row {
            anchors.horizontalCenter: parent.horizontalCenter
            spacing: 10

            Rectangle {
                anchors.verticalCenter: parent.verticalCenter
                visible: root.connected
                width: 10
                height: 10
                radius: 5
                color: AppTheme.colors.positive
            }
            Text {
                objectName: "heroTitle"
                text: root.title
                font.family: AppTheme.displayFamilyFor(text)
                font.pixelSize: root.titleSize
                font.weight: Font.Bold
                color: AppTheme.colors.textPrimary
                textFormat: Text.PlainText
                horizontalAlignment: Text.AlignHCenter
                Accessible.role: Accessible.Heading
                Accessible.name: text
            }
        }

        // The state's lines share one room as tall as the tallest of them,
        // the connected readout, so the button above stays where it is when
        // the connection changes.
        Item {
            anchors.horizontalCenter: parent.horizontalCenter
            width: Math.max(subtitle.width, readout.width)
            implicitHeight: Math.max(subtitle.implicitHeight, readout.implicitHeight)

            AppText {
                id: subtitle
                objectName: "heroSubtitle"
                anchors.horizontalCenter: parent.horizontalCenter
                visible: !root.connected
                width: Math.min(implicitWidth, 300)
                text: root.subtitle
                color: AppTheme.colors.textMuted
                font.pixelSize: 15
                wrapMode: Text.WordWrap
                elide: Text.ElideNone
                horizontalAlignment: Text.AlignHCenter
                lineHeight: 1.15
            }

            Column {
                id: readout
                anchors.horizontalCenter: parent.horizontalCenter
                visible: root.connected
                spacing: 8

                NumText {
                    objectName: "heroElapsed"
                    anchors.horizontalCenter: parent.horizontalCenter
                    text: HeroFormat.elapsed(root.elapsedSeconds, L10n.s) + (root.detail.length > 0 ? " · " + root.detail : "")
                    color: AppTheme.colors.textSecondary
                    font.pixelSize: 15
                }

                Row {
                    anchors.horizontalCenter: parent.horizontalCenter
                    topPadding: 12
                    spacing: 40

                    Speed {
                        objectName: "downSpeed"
                        caption: L10n.s.homeDownload
                        iconData: AppIcons.arrowDown
                        mbps: root.downMbps
                    }
                    Speed {
                        objectName: "upSpeed"
                        caption: L10n.s.homeUpload
                        iconData: AppIcons.arrowUp
                        mbps: root.upMbps
                    }
                }
            }
        }
    }
}
