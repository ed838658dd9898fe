pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Layouts
import Norv

// The interface language: the current choice, and a sheet to change it.
AppRow {
    id: root

    function labelOf(name) {
        return name === "ru" ? L10n.s.languageRussian : name === "en" ? L10n.s.languageEnglish : L10n.s.languageSystem;
    }

    function openPicker() {
        AppSheets.show(root, picker, {});
    }

    objectName: "languageRow"
    title: L10n.s.settingsLanguage
    leading: IconCircle { iconData: AppIcons.globe; diameter: 36 }
    trailing: RowValue { text: root.labelOf(L10n.language) }
    handler: () => root.openPicker()

    Component {
        id: picker

        AppSheet {
            id: sheet
            objectName: "languageSheet"
            title: L10n.s.settingsLanguage

            AppList {
                Layout.fillWidth: true

                Repeater {
                    model: ["system", "ru", "en"]

                    AppRow {
                        id: choice
                        required property string modelData
                        readonly property bool selected: L10n.language === modelData

                        objectName: "language_" + modelData
                        title: root.labelOf(modelData)
                        titleColor: selected ? AppTheme.colors.accentText : AppTheme.colors.textPrimary
                        chevron: false
                        trailing: Item {
                            implicitWidth: 22
                            implicitHeight: 22
                            CheckMark { visible: choice.selected }
                        }
                        handler: () => {
                            const name = modelData;
                            sheet.close();
                            if (L10n.language !== name)
                                L10n.setLanguage(name);
                        }
                        Accessible.role: Accessible.RadioButton
                        Accessible.checkable: true
                        Accessible.checked: selected
                    }
                }
            }
        }
    }
}
