import QtQuick
import Norv

// Light, dark, or whatever the desktop prefers.
ChoiceRow {
    readonly property var modes: ({ "system": AppTheme.System, "light": AppTheme.Light, "dark": AppTheme.Dark })

    objectName: "colorSchemeRow"
    title: L10n.s.settingsColorScheme
    leading: IconCircle { iconData: AppIcons.moon; diameter: 36 }
    choices: ["system", "light", "dark"]
    current: AppTheme.mode === AppTheme.Light ? "light" : AppTheme.mode === AppTheme.Dark ? "dark" : "system"
    labelOf: name => name === "light" ? L10n.s.colorSchemeLight : name === "dark" ? L10n.s.colorSchemeDark
                                                                                : L10n.s.colorSchemeSystem
    sheetName: "colorSchemeSheet"
    choicePrefix: "colorScheme_"
    onChosen: name => AppTheme.chooseMode(modes[name])
}
