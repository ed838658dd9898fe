pragma ComponentBehavior: Bound
import QtQuick
import Norv

// This copy's version and the manual update check. Silent while there is
// no update channel.
AppRow {
    id: root

    readonly property UpdateController controller: UpdateScope.updateController
    readonly property bool active: controller !== null && controller.channel !== UpdateController.None
    readonly property bool checking: active && controller.phase === UpdateController.Checking
    readonly property bool offer: active && !controller.busy && controller.available
    property bool shown: true

    function tap() {
        if (!active || checking)
            return;
        const c = controller;
        if (c.channel === UpdateController.Store && !c.mandatory) {
            c.startUpdate();
            return;
        }
        c.checkTask(true).then(() => {
            if (!root.shown)
                return;
            if (c.available || c.mandatory) {
                UpdateSheets.show(root, c);
                return;
            }
            NoticeCenter.show(c.checkFailed ? L10n.s.versionCheckFailed : L10n.s.versionUpToDate);
        });
    }

    Component.onDestruction: shown = false

    objectName: "versionRow"
    title: L10n.s.versionTitle(controller ? controller.version : Qt.application.version)
    subtitle: {
        if (!active)
            return "";
        const c = controller;
        if (c.busy)
            return L10n.s.versionDownloading;
        if (c.available)
            return c.channel === UpdateController.Play ? L10n.s.updateAvailable : L10n.s.versionLatestAvailable(c.info.latest);
        if (c.channel === UpdateController.Store)
            return L10n.s.versionViaStore(c.storeName.length > 0 ? c.storeName : L10n.s.versionTheAppStore);
        if (checking)
            return L10n.s.versionChecking;
        return L10n.s.versionCheck;
    }
    subtitleColor: offer ? AppTheme.colors.accentText : AppTheme.colors.textMuted
    leading: IconCircle { iconData: AppIcons.refresh; diameter: 36 }
    chevron: false
    handler: active && !checking ? () => root.tap() : null
}
