pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Layouts
import QtQuick.Templates as T
import Norv

// The VPN log followed by the newest lines of the core's own log, with
// refresh, copy all and clear. A page on top of the settings.
T.Page {
    id: root

    // The shell names the screen below; the back link pops the nearest stack.
    property string backLabel: L10n.s.settingsTitle
    property real safeAreaTop: 0
    property real safeAreaBottom: 0
    readonly property LogsModel logs: logsModel

    signal back()

    function copyAll() {
        logsModel.copyAll();
        NoticeCenter.show(L10n.s.logsCopied);
    }

    title: L10n.s.settingsLogs
    background: Rectangle { color: AppTheme.colors.background }

    LogsModel { id: logsModel }

    ColumnLayout {
        anchors.fill: parent
        anchors.topMargin: root.safeAreaTop + 24
        anchors.bottomMargin: root.safeAreaBottom + 20
        anchors.leftMargin: 20
        anchors.rightMargin: 20
        spacing: 16

        PageHeader {
            title: root.title
            backLabel: root.backLabel
            onBack: root.back()

            AppButton {
                objectName: "logsRefresh"
                iconData: AppIcons.refresh
                variant: AppButton.Outline
                tooltip: L10n.s.logsRefresh
                handler: () => logsModel.refresh()
            }
            AppButton {
                objectName: "logsCopyAll"
                iconData: AppIcons.copy
                variant: AppButton.Outline
                tooltip: L10n.s.logsCopyAll
                handler: logsModel.count > 0 ? () => root.copyAll() : null
            }
            AppButton {
                objectName: "logsClear"
                iconData: AppIcons.trash
                variant: AppButton.Outline
                tooltip: L10n.s.logsClear
                handler: logsModel.count > 0 ? () => logsModel.clear() : null
            }
        }

        AppCard {
            Layout.fillWidth: true
            Layout.fillHeight: true
            padding: 0

            Item {
                Layout.fillWidth: true
                Layout.fillHeight: true

                AppText {
                    objectName: "logsEmpty"
                    anchors.centerIn: parent
                    visible: logsModel.count === 0
                    text: L10n.s.logsEmpty
                    color: AppTheme.colors.textMuted
                }

                ListView {
                    id: list
                    objectName: "logsList"
                    anchors.fill: parent
                    anchors.margins: 12
                    visible: logsModel.count > 0
                    model: logsModel
                    clip: true
                    spacing: 2
                    boundsBehavior: Flickable.StopAtBounds
                    reuseItems: true
                    T.ScrollBar.vertical: AppScrollBar {}

                    delegate: LogLine {
                        width: ListView.view.width - 8
                    }
                }
            }
        }
    }
}
