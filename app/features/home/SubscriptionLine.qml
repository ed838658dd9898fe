pragma ComponentBehavior: Bound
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
    implicitWidth: kind === HomeSummary.Banner ? banner.implicitWidth : info.implicitWidth
    implicitHeight: !visible ? 0 : kind === HomeSummary.Banner ? banner.implicitHeight : info.implicitHeight

    AlertBanner {
        id: banner
        objectName: "renewBanner"
        anchors.left: parent.left
        anchors.right: parent.right
        visible: root.kind === HomeSummary.Banner
        text: visible ? root.text : ""
        buttonLabel: L10n.s.homeRenew
        handler: () => root.renew()
    }

    // The info line: expiry and traffic in muted text, then Renew.
    RowLayout {
        id: info
        objectName: "subscriptionInfoLine"
        anchors.left: parent.left
        anchors.right: parent.right
        visible: root.kind === HomeSummary.InfoLine
        spacing: 8

        AppText {
            objectName: "subscriptionInfoText"
            Layout.fillWidth: true
            leftPadding: 4
            text: info.visible ? root.text : ""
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
