import QtQuick
import QtQuick.Layouts
import Norv

// One line about the subscription under the server card: a renewal banner
// when it ends soon, else its expiry and traffic with a Renew button, else
// nothing.
Item {
    id: root

    // HomeSummary.NoLine, HomeSummary.Banner or HomeSummary.InfoLine.
    property int kind: HomeSummary.NoLine
    property string text: ""

    signal renew()

    visible: kind !== HomeSummary.NoLine
    implicitWidth: line.implicitWidth
    implicitHeight: visible ? line.implicitHeight : 0

    // Only the form that shows is built: each brings texts, and so fonts, of its own.
    Loader {
        id: line
        anchors.left: parent.left
        anchors.right: parent.right
        sourceComponent: {
            switch (root.kind) {
            case HomeSummary.Banner: return banner;
            case HomeSummary.InfoLine: return info;
            }
            return null;
        }
    }

    Component {
        id: banner
        AlertBanner {
            objectName: "renewBanner"
            text: root.text
            buttonLabel: L10n.s.homeRenew
            handler: () => root.renew()
        }
    }

    // The info line: expiry and traffic in muted text, then Renew.
    Component {
        id: info
        RowLayout {
            objectName: "subscriptionInfoLine"
            spacing: 8

            AppText {
                objectName: "subscriptionInfoText"
                Layout.fillWidth: true
                leftPadding: 4
                text: root.text
                font.pixelSize: 14
                color: AppTheme.colors.textMuted
            }
            AppTextButton {
                objectName: "renewButton"
                text: L10n.s.homeRenew
                onClicked: root.renew()
            }
        }
    }
}
