pragma ComponentBehavior: Bound
import QtQuick
import Norv

// The mark of the selected row.
AppIcon {
    icon: AppIcons.check
    size: 22
    color: AppTheme.colors.accentText
    label: L10n.s.selectedLabel
}
