pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Layouts
import Norv

// A setting with a few named choices: the current one as the row's value,
// and a sheet that lists them all with a check mark on the current one.
AppRow {
    id: root

    // The choices' names, in the order the sheet lists them.
    property var choices: []
    property string current: ""
    // The text shown for a choice's name.
    property var labelOf: name => name
    // objectNames: the sheet's, and each choice's prefix before its name.
    property string sheetName: ""
    property string choicePrefix: ""

    // Only when the choice differs from the current one; the sheet is closed by then.
    signal chosen(string name)

    function openPicker() {
        AppSheets.show(root, picker, {});
    }

    trailing: RowValue { text: root.labelOf(root.current) }
    handler: () => root.openPicker()

    Component {
        id: picker

        AppSheet {
            id: sheet
            objectName: root.sheetName
            title: root.title

            AppList {
                Layout.fillWidth: true

                Repeater {
                    model: root.choices

                    AppRow {
                        id: choice
                        required property string modelData
                        readonly property bool selected: root.current === modelData

                        objectName: root.choicePrefix + modelData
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
                            if (root.current !== name)
                                root.chosen(name);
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
