import QtQuick
import Norv

// The interface language: the current choice, and a sheet to change it.
ChoiceRow {
    objectName: "languageRow"
    title: L10n.s.settingsLanguage
    leading: IconCircle { iconData: AppIcons.globe; diameter: 36 }
    choices: ["system", "ru", "en"]
    current: L10n.language
    labelOf: name => name === "ru" ? L10n.s.languageRussian : name === "en" ? L10n.s.languageEnglish
                                                                           : L10n.s.languageSystem
    sheetName: "languageSheet"
    choicePrefix: "language_"
    onChosen: name => L10n.setLanguage(name)
}
