// Dormant in this edition: the update controller on the channel "none" never asks for this sheet.
pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Layouts
import QtQuick.Templates as T
import Norv

// The offer of a new version. Follows the controller as the update runs:
// texts, progress and the button change with its phase. A mandatory update
// cannot be dismissed and has no "Later".
AppSheet {
    id: root

    required property UpdateController controller

    objectName: "updateSheet"

    readonly property bool mandatory: controller.mandatory
    readonly property bool hasProgress: controller.progress !== undefined && controller.progress !== null
    readonly property int channel: controller.channel
    readonly property int phase: controller.phase

    readonly property string primaryLabel: {
        const s = L10n.s;
        if (controller.busy) {
            if (phase === UpdateController.Downloading)
                return hasProgress ? s.updateDownloadingPercent(Math.round(controller.progress * 100))
                                   : s.updateStartingDownload;
            if (phase === UpdateController.Installing)
                return s.updateInstalling;
        }
        switch (channel) {
        case UpdateController.Play:
            return s.updateButton;
        case UpdateController.Store:
            return s.updateOpenStore(controller.storeName.length > 0 ? controller.storeName : s.updateAppStore);
        case UpdateController.DesktopLink:
            return s.updateDownload;
        case UpdateController.Site:
            return phase === UpdateController.Installing ? s.updateInstall : s.updateButton;
        default:
            return s.updateButton;
        }
    }

    function later() {
        controller.dismiss();
        close();
    }

    // The frame refuses outside taps, drags and Escape while the update is mandatory.
    onPopupChanged: if (popup) popup.dismissible = Qt.binding(() => !root.mandatory)

    title: mandatory ? L10n.s.updateRequired
         : channel === UpdateController.Play || !controller.hasInfo ? L10n.s.updateAvailable
         : L10n.s.updateVersionAvailable(controller.info.latest)
    subtitle: L10n.s.updateYouHave(controller.version)
    closable: !mandatory

    AppText {
        objectName: "updateUnsupported"
        visible: root.mandatory
        Layout.fillWidth: true
        text: L10n.s.updateUnsupported
        wrapMode: Text.Wrap
        elide: Text.ElideNone
        color: AppTheme.colors.textSecondary
    }

    Flickable {
        objectName: "updateNotes"
        visible: root.controller.hasInfo && root.controller.info.notes.length > 0
                 && root.channel !== UpdateController.Play
        Layout.fillWidth: true
        Layout.preferredHeight: Math.min(260, notes.implicitHeight)
        contentWidth: width
        contentHeight: notes.implicitHeight
        boundsBehavior: Flickable.StopAtBounds
        clip: true
        T.ScrollBar.vertical: AppScrollBar {}

        AppText {
            id: notes
            width: parent.width
            text: root.controller.hasInfo ? root.controller.info.notes : ""
            wrapMode: Text.Wrap
            elide: Text.ElideNone
            color: AppTheme.colors.textSecondary
            font.pixelSize: 14
            lineHeight: 1.15
        }
    }

    AppProgressBar {
        objectName: "updateProgress"
        visible: root.phase === UpdateController.Downloading
        Layout.fillWidth: true
        Layout.topMargin: 4
        indeterminate: !root.hasProgress
        value: root.hasProgress ? root.controller.progress : 0
    }

    AppText {
        objectName: "updateConfirmInstall"
        visible: root.phase === UpdateController.Installing && root.channel === UpdateController.Site
        Layout.fillWidth: true
        text: L10n.s.updateConfirmInstall
        wrapMode: Text.Wrap
        elide: Text.ElideNone
        color: AppTheme.colors.textSecondary
    }

    AppText {
        objectName: "updatePermission"
        visible: root.phase === UpdateController.NeedsPermission
        Layout.fillWidth: true
        text: root.controller.settingsOpened ? L10n.s.updatePermissionOpened : L10n.s.updatePermissionManual
        wrapMode: Text.Wrap
        elide: Text.ElideNone
        color: AppTheme.colors.textSecondary
    }

    AppText {
        objectName: "updateWindowsNote"
        visible: root.channel === UpdateController.Windows && !root.controller.busy
        Layout.fillWidth: true
        text: L10n.s.updateWindowsNote
        wrapMode: Text.Wrap
        elide: Text.ElideNone
        color: AppTheme.colors.textMuted
        font.pixelSize: 14
    }

    AppText {
        objectName: "updateError"
        visible: root.controller.error.length > 0
        Layout.fillWidth: true
        text: L10n.s.updateFailed(root.controller.error)
        wrapMode: Text.Wrap
        elide: Text.ElideNone
        color: AppTheme.colors.negativeText
    }

    AppButton {
        objectName: "updatePrimary"
        Layout.fillWidth: true
        Layout.topMargin: 8
        fullWidth: true
        size: AppButton.Lg
        text: root.primaryLabel
        loading: root.controller.busy
        autofocus: true
        handler: () => root.controller.startUpdate()
    }

    AppButton {
        objectName: "updateLater"
        visible: !root.mandatory
        Layout.alignment: Qt.AlignHCenter
        variant: AppButton.Plain
        text: L10n.s.updateLater
        handler: () => root.later()
    }
}
