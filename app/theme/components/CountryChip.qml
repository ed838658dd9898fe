import QtQuick
import Norv

// A round chip for a server's country: its flag, its code as text, or a
// globe when there is no code.
Rectangle {
    id: root

    property string code: ""
    property real diameter: 40
    property bool highlighted: false

    readonly property int content: CountryFlags.contentFor(code)

    implicitWidth: diameter
    implicitHeight: diameter
    radius: width / 2
    color: highlighted ? AppTheme.colors.accentSoft : AppTheme.colors.surfaceRaised

    Accessible.role: Accessible.Graphic
    Accessible.name: code
    Accessible.ignored: code.length === 0

    // Only the form that shows is built: each text would load its font.
    Loader {
        anchors.centerIn: parent
        sourceComponent: {
            switch (root.content) {
            case CountryFlags.Flag: return flag;
            case CountryFlags.Code: return codeText;
            }
            return globe;
        }
    }

    Component {
        id: globe
        AppIcon {
            objectName: "globe"
            icon: AppIcons.globe
            size: root.diameter / 2
            color: AppTheme.colors.textMuted
        }
    }

    Component {
        id: flag
        Text {
            objectName: "flag"
            text: CountryFlags.flagFor(root.code)
            // Pixel size: not scaled by the user's text size.
            font.pixelSize: Math.round(root.diameter / 2)
            textFormat: Text.PlainText
        }
    }

    Component {
        id: codeText
        Text {
            objectName: "code"
            width: Math.min(implicitWidth, root.diameter - 6)
            text: root.code
            font.family: AppTheme.monoFamily
            font.weight: Font.Bold
            font.pixelSize: root.diameter < 36 ? 11 : 12
            color: root.highlighted ? AppTheme.colors.accentText : AppTheme.colors.textSecondary
            elide: Text.ElideRight
            horizontalAlignment: Text.AlignHCenter
            textFormat: Text.PlainText
        }
    }
}
