pragma ComponentBehavior: Bound
import QtQuick
import Norv

// The round button that opens a subscription's actions.
AppButton {
    variant: AppButton.Outline
    iconData: AppIcons.moreDots
    tooltip: L10n.s.subscriptionActions
}
