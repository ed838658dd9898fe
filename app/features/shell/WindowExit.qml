pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Layouts
import Norv

// The ways out of the window: Ctrl+W closes it like its close button, Ctrl+Q
// quits (stopping the VPN), and without a tray a close while the VPN is on
// asks whether the VPN stays on.
Item {
    id: exits

    required property DesktopTray tray

    Shortcut {
        sequence: "Ctrl+W"
        onActivated: exits.tray.closeWindow()
    }
    Shortcut {
        sequence: "Ctrl+Q"
        onActivated: exits.tray.quit()
    }

    Connections {
        target: exits.tray
        function onCloseQuestionRequested() { question.open() }
    }

    AppDialog {
        id: question
        objectName: "closeQuestion"
        title: L10n.s.closeQuestionTitle
        text: L10n.s.closeQuestionText

        footer: ColumnLayout {
            spacing: 0

            AppTextButton {
                objectName: "closeKeepVpn"
                Layout.alignment: Qt.AlignRight
                Layout.rightMargin: 12
                text: L10n.s.closeKeepVpn
                onClicked: {
                    question.close();
                    exits.tray.keepVpnAndClose();
                }
            }
            AppTextButton {
                objectName: "closeDisconnect"
                Layout.alignment: Qt.AlignRight
                Layout.rightMargin: 12
                text: L10n.s.closeDisconnect
                color: AppTheme.colors.negativeText
                onClicked: {
                    question.close();
                    exits.tray.disconnectAndClose();
                }
            }
            AppTextButton {
                objectName: "closeCancel"
                Layout.alignment: Qt.AlignRight
                Layout.rightMargin: 12
                Layout.bottomMargin: 12
                text: L10n.s.cancelButton
                onClicked: question.close()
            }
        }
    }
}
