pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Layouts
import Norv

// A confirmation dialog over a page, and a notice at the bottom.
Rectangle {
    id: root

    readonly property bool ru: L10n.locale === "ru"

    width: 420
    height: 760
    color: AppTheme.colors.background

    TabPage {
        anchors.fill: parent
        title: root.ru ? "Настройки" : "Settings"
        AppList {
            Layout.fillWidth: true
            AppRow {
                title: root.ru ? "Язык" : "Language"
                trailing: RowValue { text: root.ru ? "Русский" : "English" }
                handler: () => {}
            }
            AppRow {
                title: root.ru ? "Версия" : "Version"
                trailing: RowValue { text: "1.5.1" }
            }
        }
    }

    NoticeHost {}

    AppDialog {
        id: dialog
        title: root.ru ? "Удалить подписку?" : "Delete subscription?"
        text: root.ru ? "Все её серверы будут удалены с этого устройства." : "All of its servers will be removed from this device."
        acceptLabel: root.ru ? "Удалить" : "Delete"
        rejectLabel: root.ru ? "Отмена" : "Cancel"
        destructive: true
    }

    // Once the scene is in its window.
    Timer {
        running: true
        interval: 1
        onTriggered: {
            dialog.open();
            NoticeCenter.show(root.ru ? "Подписка обновлена: 12 серверов" : "Subscription updated: 12 servers");
        }
    }
}
